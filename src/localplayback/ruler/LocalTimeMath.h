#pragma once

#include <QTime>

// The arithmetic the time ruler and the record time label share.
namespace LocalTimeMath {

// Rounded half away from zero.
inline int nearest(double v)
{
    return int(v < 0 ? v - 0.5 : v + 0.5);
}

// Seconds since midnight.
inline int secsOf(const QTime &t)
{
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

} // namespace LocalTimeMath
