#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// Where a picture goes in its window: which part of the picture is shown (the camera's own
// pan/tilt/zoom view, then the client's view area) and the rectangle it fills (all of the
// window, or the largest part with the picture's aspect ratio when the display scale asks
// to keep it).
struct KVFrameGeometry
{
    QRect crop;        // in picture pixels
    QRect target;      // in window pixels

    struct View
    {
        bool keepAspect = false;
        // Rectangle of the whole picture scaled to `areaSize`; an empty size shows it all.
        QRect area;
        QSize areaSize;
        // The camera's view: centre (0..1) and zoom (>= 1).
        QPointF ptzCentre = QPointF(0.5, 0.5);
        double ptzZoom = 1.0;
    };

    static KVFrameGeometry compute(const QSize& picture, const QSize& window, const View& view);
};
