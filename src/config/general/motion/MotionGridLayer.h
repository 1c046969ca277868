#pragma once

#include <QByteArray>
#include <QImage>

class QPainter;

// The motion page's cell grid kept as one translucent layer. The grid and its chosen cells
// change only when the operator edits them, yet they are drawn over every video frame: the
// layer is painted again when the size, the grid or the cells change, and each frame in between
// blends it in one call.
class MotionGridLayer
{
public:
    void paint(QPainter &painter, int width, int height, int left, int top, int rows,
               int columns, const quint8 *mask);

private:
    QImage m_layer;
    QByteArray m_key;
};
