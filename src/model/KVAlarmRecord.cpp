/*
 * Reads single words out of an alarm record's bytes, checking bounds first.
 */
#include "KVAlarmRecord.h"

#include <QtEndian>

quint32 KVAlarmRecord::word(int index) const
{
    // Word 1 needs at least 8 bytes; with 7 it reads as 0.
    if (index < 0 || qsizetype(index + 1) * 4 > m_bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(m_bytes.constData() + index * 4);
}
