#include "RulerLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// The box moved sideways into an area as wide as it or wider.
QRect keptWithin(const QRect &box, const QRect &area)
{
    if (box.right() > area.right())
        return box.translated(area.right() - box.right(), 0);
    if (box.left() < area.left())
        return box.translated(area.left() - box.left(), 0);
    return box;
}
} // namespace

namespace RulerLabel {

QRect boxFor(const QPainter &painter, const QString &text, int x, int top, int bottom,
             const QRect &within)
{
    const int width = QFontMetrics(painter.font()).horizontalAdvance(text) + 6;
    const QRect box(x - width / 2, top, width, bottom - top + 1);
    return within.isValid() ? keptWithin(box, within) : box;
}

void draw(QPainter &painter, const QString &text, int x, int top, int bottom,
          const QColor &textColour, const QColor &background, const QRect &within)
{
    const QRect box = boxFor(painter, text, x, top, bottom, within);
    painter.fillRect(box, background);
    painter.save();
    // Nothing of the words reaches out of the box onto the band below.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(QPen(textColour, 1));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace RulerLabel
