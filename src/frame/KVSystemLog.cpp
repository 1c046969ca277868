#include "KVSystemLog.h"

#include "KVLogTables.h"

KVSystemLog::KVSystemLog(uint8_t code) : m_nContent(code), m_nLogType(code)
{
}

KVSystemLog::KVSystemLog(QObject *parent) : KVLogStruct(parent)
{
}

void KVSystemLog::write()
{
    KVLogTables::insertSystemRow(m_nUserID, m_strHappenTime, m_nLogType, m_nContent,
                                 m_strComment);
}
