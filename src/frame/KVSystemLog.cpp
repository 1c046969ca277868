/*
 * Writes one system-log row through KVLogTables; the code constructor uses its single code as both
 * type and content.
 */
#include "KVSystemLog.h"

#include "KVLogTables.h"

#include <QSqlError>

KVSystemLog::KVSystemLog(uint8_t code) : m_nContent(code), m_nLogType(code)
{
}

KVSystemLog::KVSystemLog(QObject *parent) : KVLogStruct(parent)
{
}

QSqlError KVSystemLog::write()
{
    return KVLogTables::insertSystemRow(m_nUserID, m_strHappenTime, m_nLogType, m_nContent,
                                 m_strComment);
}
