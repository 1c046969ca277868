#pragma once

#include <QDateTime>

#include <functional>

// The clocks local recording goes by. The wall clock (local date and time) places things in
// time: schedules, the day change, the index's save times and the retention age. Lengths of
// time (a file's length, the wait before a refused file is tried again) are measured on the
// monotonic clock, which the operator or the time service setting the wall clock does not move.
// Tests set clocks of their own.
namespace KVRecordClock {
QDateTime now();
// An empty function brings the system clock back.
void setSource(std::function<QDateTime()> source);

// Milliseconds on the monotonic clock (from an arbitrary start).
qint64 elapsedMs();
// An empty function brings the system's monotonic clock back.
void setElapsedSource(std::function<qint64()> source);
} // namespace KVRecordClock
