#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cstdint>

// Builds one log record stamped with the current local time and hands it to KVLog. These take
// plain IDs; the makers that take group tree objects and the logged-in user are built on them in
// the model layer (KVLogEntries).
namespace KVLogRecordMakers {

// A user ID of 0 or less stores no user (the row belongs to nobody who is logged in).
void queueSystemLog(qint64 userId, uint8_t code, bool writeNow = false,
                    const QString &comment = QString());
// The names of the place go with the row for a place deleted before the row is written; a row
// of no place may name a device (the comment of a device deleted).
void queueOperationLog(qint64 userId, uint8_t type, uint32_t content, int level, qint64 groupId,
                       qint64 groupDeviceId, qint64 channelId, bool writeNow = false,
                       const QString &deviceName = QString(),
                       const QString &channelName = QString());
// An alarm's row may carry the time the alarm was taken at (a null time: now), so that a burst
// of alarms reads the local clock once per alarm, not twice.
// `state` is KVAlarmLog::Started, Ended or StateUnknown.
void queueAlarmLog(qint64 userId, uint8_t code, int level, qint64 groupId, qint64 groupDeviceId,
                   qint64 channelId, const QDateTime &when = QDateTime(),
                   const QString &deviceName = QString(), const QString &channelName = QString(),
                   int state = -1);

} // namespace KVLogRecordMakers
