/*
 * Paints the bar in layers: the ground colour, the used part over it, the scale lines on top.
 */
#include "myProgressBar1.h"

#include "KVConfig.h"

#include <QPainter>

myProgressBar1::myProgressBar1(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("myProgressBar1"));
}

QList<int> myProgressBar1::scaleLines(int width)
{
    QList<int> lines;
    const int step = width / 10;
    if (step <= 0)
        return lines;
    // The step is rounded down and the last line is the first one at or past the width: 70 gives 7
    // to 70, while 75 also steps by 7 and ends at 77. A step of 0 would never get there, hence the
    // return above.
    for (int x = step;; x += step) {
        lines.append(x);
        if (x >= width)
            break;
    }
    return lines;
}

void myProgressBar1::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool orange = KVConfig::instance()->isSendra();
    painter.setBrush(orange ? QColor(255, 153, 0) : QColor(134, 183, 66));
    painter.drawRect(0, 0, w, h);
    const double range = m_maximum - m_minimum;
    // Guards the division. A width of 70 and a value of 50 out of 0 to 100 fill 35 px.
    if (range > 0) {
        painter.setBrush(QColor(248, 8, 9));
        painter.drawRect(QRectF(0, 0, w / range * m_value, h));
    }
    QPen pen(Qt::black);
    // Width 0 is a cosmetic pen, one pixel wide under any transformation.
    pen.setWidth(0);
    painter.setPen(pen);
    for (int x : scaleLines(w))
        painter.drawLine(x, 0, x, h);
}
