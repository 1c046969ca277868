/*
 * Turns device clock fields or adapter microseconds into a QDateTime, and formats a QDateTime only
 * when it counts as a time. Both converters answer a null QDateTime for no time; text() asks
 * isTime() first and gives an empty string for it.
 */
#include "ShownTime.h"

#include "MediaFileNames.h"

namespace ShownTime {

QDateTime fromFields(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QDateTime fromAdapter(qint64 microseconds)
{
    // Below half a second the time rounds to the first second of 1970.
    if (microseconds < 1000000 - 500000)
        return QDateTime();
    // The cast keeps the value: negative ones have returned above.
    return MediaFileNames::microsecondsToDateTime(uint64_t(microseconds));
}

bool isTime(const QDateTime &time)
{
    if (!time.isValid())
        return false;
    static const QDateTime firstSecond(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC);
    // Relabels the shown fields as UTC without converting them, so midnight of 1 January 1970 is
    // refused in whatever zone it came.
    return QDateTime(time.date(), time.time(), Qt::UTC) >= firstSecond;
}

QString text(const QDateTime &time, const QString &format)
{
    return isTime(time) ? time.toString(format) : QString();
}

QString text(qint64 adapterMicroseconds, const QString &format)
{
    return text(fromAdapter(adapterMicroseconds), format);
}

} // namespace ShownTime
