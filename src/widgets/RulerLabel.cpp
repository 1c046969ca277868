#include "RulerLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace RulerLabel {

QRect boxFor(const QPainter &painter, const QString &text, int x, int top, int bottom)
{
    const int width = QFontMetrics(painter.font()).horizontalAdvance(text) + 6;
    return QRect(x - width / 2, top, width, bottom - top + 1);
}

QRect keptWithin(const QRect &box, int left, int right)
{
    QRect kept = box;
    if (kept.right() > right)
        kept.moveRight(right);
    if (kept.left() < left)
        kept.moveLeft(left);
    return kept;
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
          const QColor &textColour, const QColor &background)
{
    draw(painter, text, boxFor(painter, text, x, top, bottom), textColour, background);
}

} // namespace RulerLabel
