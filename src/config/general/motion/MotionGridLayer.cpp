/*
 * Draws the grid from a cached image, which MotionOverlay::paintGrid() renders again only when the
 * key built from geometry and mask differs.
 */
#include "MotionGridLayer.h"

#include "MotionOverlay.h"

#include <QPainter>

void MotionGridLayer::paint(QPainter &painter, int width, int height, int left, int top,
                            int rows, int columns, const quint8 *mask)
{
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || rows <= 0 || columns <= 0
        || rows * columns > 1600 || !mask) {
        return;
    }
    const int geometry[] = {width, height, left, top, rows, columns};
    QByteArray key(reinterpret_cast<const char *>(geometry), sizeof geometry);
    // The mask is compared by content, so cells edited in place are noticed. Only bytes in use
    // count: 12 x 15 = 180 cells take (180 + 7) / 8 = 23.
    key.append(reinterpret_cast<const char *>(mask), (rows * columns + 7) / 8);
    if (key != m_key || m_layer.isNull()) {
        // The lines reach the far edge inclusive, one pixel past the video area.
        m_layer = QImage(width + 1, height + 1, QImage::Format_ARGB32_Premultiplied);
        m_layer.fill(Qt::transparent);
        QPainter layerPainter(&m_layer);
        MotionOverlay::paintGrid(layerPainter, width, height, left, top, rows, columns, mask);
        m_key = key;
    }
    painter.drawImage(0, 0, m_layer);
}
