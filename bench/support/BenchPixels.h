#pragma once

// A painting benchmark's proof that it drew: the pixels of a frame that differ from the colour
// it was filled with.

#include <QColor>
#include <QImage>

namespace BenchPixels {

inline int changedFrom(const QImage &frame, const QColor &fill)
{
    const QRgb plain = fill.rgb();
    int changed = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            changed += frame.pixel(x, y) != plain ? 1 : 0;
    }
    return changed;
}

} // namespace BenchPixels
