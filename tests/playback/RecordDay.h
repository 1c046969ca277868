#pragma once

// The day the playback tests put their simulated recordings on.

#include <QDate>
#include <QDateTime>
#include <QTime>

// Yesterday on the device clock (the fleet's devices run without an offset).
inline QDate recordDay()
{
    return QDateTime::currentDateTimeUtc().date().addDays(-1);
}

// A moment of a day in the fleet's microseconds.
inline qint64 usAt(const QDate &day, const QTime &t)
{
    return QDateTime(day, t, Qt::UTC).toMSecsSinceEpoch() * 1000;
}
