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
    // How many times the layer was painted again; tests see that an edit reaches it.
    int rebuilds() const { return m_rebuilds; }

private:
    QImage m_layer;
    QByteArray m_key;
    int m_rebuilds = 0;
};
