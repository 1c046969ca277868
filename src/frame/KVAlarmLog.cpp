/*
 * Packs an alarm's code and its start or end into one Content number, reads the state back out of
 * it, and hands the row's fields to KVLogTables for inserting.
 */
#include "KVAlarmLog.h"

#include "KVLogTables.h"

#include <QSqlError>

uint32_t KVAlarmLog::contentOf(uint8_t code, int state)
{
    if (state == Started)
        return code | StartedBit;
    if (state == Ended)
        return code | EndedBit;
    return code;
}

int KVAlarmLog::stateOf(uint32_t content)
{
    // 0x105 reads as Started and 0x205 as Ended; 0x005 and 0x305, with neither bit or both, read
    // as StateUnknown.
    const uint32_t bits = content & (StartedBit | EndedBit);
    return bits == StartedBit ? Started : bits == EndedBit ? Ended : StateUnknown;
}

// Content starts as the bare code, so stateOf() gives StateUnknown until m_nContent is set from
// contentOf().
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
