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
    return KVLogTables::insertLocatedRow(false, m_nLevel, m_nUserID, m_nGroupID,
                                  m_nGroupDeviceID, m_nGroupChannelID, m_strHappenTime,
                                  m_nLogType, m_nContent, m_strComment);
}
