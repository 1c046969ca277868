/*
 * Tests a local moment against the week rows by its half-hour bit: 13:45 gives bit 27, and one
 * matching row is enough.
 */
#include "ScheduleState.h"

#include <QDateTime>

int scheduleStateIn(const QList<ScheduleWeekMask> &masks, const QDateTime &at)
{
    const int today = at.date().dayOfWeek();
    const int half = 2 * at.time().hour() + (at.time().minute() >= 30 ? 1 : 0);
    for (const ScheduleWeekMask &m : masks) {
        // Row 0 is every day's.
        if ((m.weekDay == 0 || m.weekDay == today) && ((m.normal >> half) & 1))
            return 0;
    }
    return -1;
}
