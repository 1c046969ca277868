#include "RulerLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace RulerLabel {

QRect keptWithin(const QRect &box, int left, int right)
{
    QRect kept = box;
    if (kept.right() > right)
        kept.moveRight(right);
    if (kept.left() < left)
        kept.moveLeft(left);
    return kept;
}

QRect boxFor(const QPainter &painter, const QString &text, int x, int top, int bottom,
             const QRect &within)
{
    const int width = QFontMetrics(painter.font()).horizontalAdvance(text) + 6;
    const QRect box(x - width / 2, top, width, bottom - top + 1);
    return within.isValid() ? keptWithin(box, within.left(), within.right()) : box;
}

void draw(QPainter &painter, const QString &text, const QRect &box, const QColor &textColour,
          const QColor &background)
{
    painter.fillRect(box, background);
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
