/*
 * Works out which part of a picture is shown and where it lands in the window. The camera's zoom
 * cuts a part out of the picture, the client's area cuts again inside that part, and the target is
 * the whole window or the largest centred fit of the final cut.
 */
#include "KVFrameGeometry.h"

#include <QtMath>

KVFrameGeometry KVFrameGeometry::compute(const QSize& picture, const QSize& window,
                                         const View& view)
{
    KVFrameGeometry g;
    // Both rectangles stay empty; decodeQueued() checks the target before it scales.
    if (picture.isEmpty() || window.isEmpty())
        return g;
    const double zoom = qBound(1.0, view.ptzZoom, 16.0);
    QRectF part(0, 0, picture.width() / zoom, picture.height() / zoom);
    part.moveCenter(QPointF(view.ptzCentre.x() * picture.width(),
                            view.ptzCentre.y() * picture.height()));
    // The camera cannot look past the edge of its scene.
    part.moveLeft(qBound(0.0, part.left(), picture.width() - part.width()));
    part.moveTop(qBound(0.0, part.top(), picture.height() - part.height()));

    if (!view.areaSize.isEmpty()) {
        const QRectF a = QRectF(view.area).normalized()
                             .intersected(QRectF(QPointF(0, 0), QSizeF(view.areaSize)));
        if (!a.isEmpty()) {
            // The area is relative to the zoomed part: 1920x1080 at zoom 2, centred, gives 960x540
            // at (480,270), and the left half of `areaSize` then leaves 480x540 at the same
            // corner.
            const double sx = part.width() / view.areaSize.width();
            const double sy = part.height() / view.areaSize.height();
            part = QRectF(part.left() + a.left() * sx, part.top() + a.top() * sy,
                          a.width() * sx, a.height() * sy);
        }
    }
    g.crop = QRect(qFloor(part.left()), qFloor(part.top()), qMax(2, qRound(part.width())),
                   qMax(2, qRound(part.height())))
                 .intersected(QRect(QPoint(0, 0), picture));
    g.target = QRect(QPoint(0, 0), window);
    if (view.keepAspect) {
        const QSize fitted = g.crop.size().scaled(window, Qt::KeepAspectRatio);
        g.target = QRect(QPoint((window.width() - fitted.width()) / 2,
                                (window.height() - fitted.height()) / 2),
                         fitted);
    }
    return g;
}
