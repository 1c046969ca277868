#pragma once

#include <QDateTime>
#include <QString>

// Every date and time the operator reads goes out through text(): a device without a clock, a
// record with no time or a reply not yet come gives zeros or the first second of 1970, and
// those are no time, so they show as nothing. A time is judged by the fields it would show,
// whatever its time spec, so the rule holds in every zone.
namespace ShownTime {

// The fields a device sent (its wall clock), as they stand: null when they make no date.
QDateTime fromFields(int year, int month, int day, int hour, int minute, int second);
// An adapter time (microseconds since 1970 of the fields taken as UTC), null when it is none.
QDateTime fromAdapter(qint64 microseconds);

// Whether the time shows: valid and at least one second past the start of 1970.
bool isTime(const QDateTime &time);

// The time in `format`, or empty when it is no time.
QString text(const QDateTime &time, const QString &format);
QString text(qint64 adapterMicroseconds, const QString &format);

} // namespace ShownTime
