/*
 * Places texts along a ruler and paints them on a filled background. tickLabels lays out a whole
 * row of ticks and drops those without room, while boxFor makes the box for a single text. Both
 * centre a box on its x, and keptWithin shifts it back between the ends.
 */
#include "RulerLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace RulerLabel {

QRect keptWithin(const QRect &box, int left, int right)
{
    QRect kept = box;
    if (kept.right() > right)
        kept.moveRight(right);
    // The left end is applied last and wins: with 0 to 99, a box 120 wide ends up from 0 to 119.
    if (kept.left() < left)
        kept.moveLeft(left);
    return kept;
}

QList<TickLabel> tickLabels(const QFontMetrics &metrics, const QList<int> &xs,
                            const QStringList &texts, int top, int bottom, int left, int right)
{
    QList<TickLabel> labels;
    // Stops at the shorter list, so a position without a text is left out.
    for (int i = 0; i < xs.size() && i < texts.size(); ++i) {
        const int x = xs.at(i);
        if (x < left || x > right)
            continue;
        const int width = metrics.horizontalAdvance(texts.at(i)) + 2;
        // QRect edges are inclusive, hence the + 1: top 10 and bottom 29 give a height of 20.
        const QRect box = keptWithin(QRect(x - width / 2, top, width, bottom - top + 1), left,
                                     right);
        // After the shift this holds only for a text wider than the whole range.
        if (box.left() < left || box.right() > right)
            continue;
        // Only the last kept label is compared, so xs must ascend. If that one ends at 59, the
        // next must start at 62 or later.
        if (!labels.isEmpty() && labels.constLast().box.right() + 2 >= box.left())
            continue;
        labels << TickLabel{texts.at(i), x, box};
    }
    return labels;
}

QRect boxFor(const QPainter &painter, const QString &text, int x, int top, int bottom,
             const QRect &within)
{
    // Measured in the painter's current font, so the font must be set before this call.
    const int width = QFontMetrics(painter.font()).horizontalAdvance(text) + 6;
    const QRect box(x - width / 2, top, width, bottom - top + 1);
    // An invalid rectangle means no limits, and the box stays centred on x.
    return within.isValid() ? keptWithin(box, within.left(), within.right()) : box;
}

void draw(QPainter &painter, const QString &text, const QRect &box, const QColor &textColour,
          const QColor &background)
{
    painter.fillRect(box, background);
    // Saved so that the caller gets back its own pen and clip.
    painter.save();
    // Nothing of the words reaches out of the box onto the band below.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(QPen(textColour, 1));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void draw(QPainter &painter, const QString &text, int x, int top, int bottom,
          const QColor &textColour, const QColor &background, const QRect &within)
{
    draw(painter, text, boxFor(painter, text, x, top, bottom, within), textColour, background);
}

} // namespace RulerLabel
