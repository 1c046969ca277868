#pragma once

#include <QTime>

// The arithmetic the time ruler and the record time bars share, so that a time stands at the
// same place on both.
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

// A time-of-day scale: the time at its left end, seconds per division, the width of a
// division and the x of its left end.
struct Scale
{
    QTime begin;
    int stepSecs = 0;
    int divisionPx = 0;
    int marginPx = 0;
};

// The time under x; the left end's time while the divisions have no width yet.
inline QTime timeAtX(const Scale &s, int x)
{
    if (s.divisionPx <= 0)
        return s.begin;
    const int a = x - s.marginPx;
    const double part = double(a % s.divisionPx) / s.divisionPx * s.stepSecs;
    return s.begin.addSecs(nearest(part + double(a / s.divisionPx) * s.stepSecs));
}

// The x of t, counted from the left end's time within the same day (a time before it lies
// left of the scale, never a day later).
inline int xForTime(const Scale &s, const QTime &t)
{
    if (s.stepSecs <= 0)
        return s.marginPx;
    const int a = secsOf(t) - secsOf(s.begin);
    return nearest(double(a % s.stepSecs) / s.stepSecs * s.divisionPx
                   + double(a / s.stepSecs) * s.divisionPx + s.marginPx);
}

// Whether t lies on the `divisions` divisions of a scale from `begin`, measured as xForTime
// measures it.
inline bool shows(const QTime &begin, int stepSecs, int divisions, const QTime &t)
{
    const int a = secsOf(t) - secsOf(begin);
    return a >= 0 && a < divisions * stepSecs;
}

// The left end that puts t at the middle of `divisions` divisions, held at midnight when the
// middle would put the left end on the evening before: then t still lies on the scale.
inline QTime beginToShow(const QTime &t, int stepSecs, int divisions)
{
    const int begin = secsOf(t) - divisions / 2 * stepSecs;
    return QTime(0, 0).addSecs(begin < 0 ? 0 : begin);
}

} // namespace LocalTimeMath
