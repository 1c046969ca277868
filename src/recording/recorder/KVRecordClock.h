#pragma once

#include <QDateTime>

#include <functional>

// The local date and time local recording goes by: schedules, file lengths, the day change,
// the index's save times and the retention age. Tests set a clock of their own.
namespace KVRecordClock {
QDateTime now();
// An empty function brings the system clock back.
void setSource(std::function<QDateTime()> source);
} // namespace KVRecordClock
