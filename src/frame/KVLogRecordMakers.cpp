/*
 * Builds log records from plain IDs and codes and sends each one off through the writeLog signal
 * of KVLog. Every queue function follows the same path: create the record without a parent, fill
 * in all its fields, emit it as the last step. Nothing may touch the record after the emit,
 * because it then belongs to the receiver, which may already be working on it or have deleted it.
 */
#include "KVLogRecordMakers.h"

#include "KVAlarmLog.h"
#include "KVLog.h"
#include "KVLogTables.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"

#include <QDateTime>

namespace KVLogRecordMakers {

namespace {
QString now()
{
    return KVLogStruct::happenTimeText(QDateTime::currentDateTime());
}
} // namespace

void queueSystemLog(qint64 userId, uint8_t code, bool writeNow, const QString &comment)
{
    auto *r = new KVSystemLog(code);
    r->m_nUserID = userId;
    r->m_strComment = comment;
    r->m_strHappenTime = now();
    r->m_bWriteNow = writeNow;
    emit KVLog::instance()->writeLog(r);
}

void queueOperationLog(qint64 userId, uint8_t type, uint32_t content, int level, qint64 groupId,
                       qint64 groupDeviceId, qint64 channelId, bool writeNow,
                       const QString &deviceName, const QString &channelName)
{
    auto *r = new KVOperationLog(type, content, level);
    r->m_strGroupDeviceName = deviceName;
    r->m_strChannelName = channelName;
    // A level 1 row stores no place IDs, so the names travel in its comment; the log query splits
    // them out again when it reads the row.
    if (level == 1)
        r->m_strComment = KVLogTables::placeComment(deviceName, channelName);
    r->m_nUserID = userId;
    r->m_nGroupID = groupId;
    r->m_nGroupDeviceID = groupDeviceId;
    r->m_nGroupChannelID = channelId;
    r->m_strHappenTime = now();
    r->m_bWriteNow = writeNow;
    emit KVLog::instance()->writeLog(r);
}

void queueAlarmLog(qint64 userId, uint8_t code, int level, qint64 groupId, qint64 groupDeviceId,
                   qint64 channelId, const QDateTime &when, const QString &deviceName,
                   const QString &channelName, int state)
{
    auto *r = new KVAlarmLog(code, level);
    r->m_nContent = KVAlarmLog::contentOf(code, state);
    r->m_strGroupDeviceName = deviceName;
    r->m_strChannelName = channelName;
    r->m_nUserID = userId;
    r->m_nGroupID = groupId;
    r->m_nGroupDeviceID = groupDeviceId;
    r->m_nGroupChannelID = channelId;
    r->m_strHappenTime = when.isValid() ? KVLogStruct::happenTimeText(when) : now();
    emit KVLog::instance()->writeLog(r);
}

} // namespace KVLogRecordMakers
