#include "KVAlarmLog.h"

#include "KVLogTables.h"

#include <QSqlError>

KVAlarmLog::KVAlarmLog(uint8_t code, int level)
    : m_nContent(code), m_nLogType(code), m_nLevel(level)
{
}

KVAlarmLog::KVAlarmLog(QObject *parent) : KVLogStruct(parent)
{
}

QSqlError KVAlarmLog::write()
{
    // The maker's name fields carry the place's names for a place deleted meanwhile.
    return KVLogTables::insertLocatedRowOrUnplaced(true, m_nLevel, m_nUserID, m_nGroupID,
                                                   m_nGroupDeviceID, m_nGroupChannelID,
                                                   m_strHappenTime, m_nLogType, m_nContent,
                                                   m_strComment, m_strGroupDeviceName,
                                                   m_strChannelName);
}
