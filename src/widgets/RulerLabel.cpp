#include "RulerLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace RulerLabel {

QRect boxFor(const QPainter &painter, const QString &text, int x, int top, int bottom)
{
    const int width = QFontMetrics(painter.font()).horizontalAdvance(text) + 6;
    return QRect(x - width / 2, top, width, bottom - top + 1);
}

void draw(QPainter &painter, const QString &text, int x, int top, int bottom,
          const QColor &textColour, const QColor &background)
{
    const QRect box = boxFor(painter, text, x, top, bottom);
    painter.fillRect(box, background);
    painter.save();
    // Nothing of the words reaches out of the box onto the band below.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(QPen(textColour, 1));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace RulerLabel
