/*
 * Fills and writes one operation-log row: a constructor sets or leaves at 0 the type, content and
 * level, the caller fills the public ID and text fields, and write() passes them all to
 * KVLogTables in a single call.
 */
#include "KVOperationLog.h"

#include "KVLogTables.h"

#include <QSqlError>

KVOperationLog::KVOperationLog(uint8_t type, uint32_t content, int level)
    : m_nContent(content), m_nLogType(type), m_nLevel(level)
{
}

KVOperationLog::KVOperationLog(QObject *parent) : KVLogStruct(parent)
{
}

QSqlError KVOperationLog::write()
{
    // The maker's name fields carry the place's names for a place deleted meanwhile.
    return KVLogTables::insertLocatedRowOrUnplaced(false, m_nLevel, m_nUserID, m_nGroupID,
                                                   m_nGroupDeviceID, m_nGroupChannelID,
                                                   m_strHappenTime, m_nLogType, m_nContent,
                                                   m_strComment, m_strGroupDeviceName,
                                                   m_strChannelName);
}
