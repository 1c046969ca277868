#pragma once

#include <QList>
#include <QtGlobal>

class QDateTime;

// One week row of a recording strategy: the day (0 every day, 1 Monday ... 7 Sunday) and its
// 48 half hours, bit n for the half hour that begins at n * 30 minutes.
struct ScheduleWeekMask
{
    int weekDay = 0;
    quint64 normal = 0;
};

// Whether a moment (local time) lies in the week rows: 0 inside, -1 outside. The one rule the
// recorder records by and the recording state table shows.
int scheduleStateIn(const QList<ScheduleWeekMask> &masks, const QDateTime &at);
