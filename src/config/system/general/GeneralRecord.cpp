/*
 * Holds one settings record in whichever of two byte layouts the device answered with. The answer
 * lands in m_new, and takeAnswer() must run after it, since that picks the layout and copies the
 * time and network-time blocks out for editing. Values outside those blocks are read and written
 * directly in the record of the layout in use. Edits to the two blocks reach the outgoing bytes
 * only through encode().
 */
#include "GeneralRecord.h"

namespace {

// Old layout offsets of the values that moved.
enum { OldRegion = 64, OldVideo = 65, NewRegion = 72, NewVideo = 73 };

} // namespace

GeneralRecord::GeneralRecord()
{
    clear();
}

void GeneralRecord::clear()
{
    m_new.clear();
    m_oldRecord.clear();
    m_time.clear();
    m_network.clear();
    m_old = false;
}

void GeneralRecord::takeAnswer()
{
    // Any size word other than 72, zero included, selects the new layout.
    m_old = m_new.u32(0) == OldSize;
    if (m_old) {
        m_oldRecord.assign(m_new.raw(0, OldSize));
        m_oldRecord.setU32(0, OldSize);
        m_time.assign(m_oldRecord.raw(TimeBlockOffset, TimeBlockSize));
        // The old block fills only 12 of this copy's 20 bytes, so the copy is cleared first.
        m_network.clear();
        m_network.assign(m_oldRecord.raw(NetworkTimeOffset, OldNetworkTimeSize));
        m_time.setU32(0, TimeBlockSize);
        m_network.setU32(0, OldNetworkTimeSize);
    } else {
        m_time.assign(m_new.raw(TimeBlockOffset, TimeBlockSize));
        m_network.assign(m_new.raw(NetworkTimeOffset, NewNetworkTimeSize));
    }
}

quint32 GeneralRecord::sizeWord() const
{
    return m_old ? m_oldRecord.u32(0) : m_new.u32(0);
}

// The new layout's network-time block is 8 bytes longer, so this value sits at byte 72 there
// instead of 64.
quint8 GeneralRecord::regionValue() const
{
    return m_old ? m_oldRecord.u8(OldRegion) : m_new.u8(NewRegion);
}

quint8 GeneralRecord::videoValue() const
{
    return m_old ? m_oldRecord.u8(OldVideo) : m_new.u8(NewVideo);
}

quint8 GeneralRecord::choice135() const
{
    return m_old ? m_oldRecord.u8(OldChoice135) : m_new.u8(NewChoice135);
}

void GeneralRecord::setChoice135(quint8 value)
{
    if (m_old)
        m_oldRecord.setU8(OldChoice135, value);
    else
        m_new.setU8(NewChoice135, value);
}

quint8 GeneralRecord::choice154() const
{
    return m_old ? m_oldRecord.u8(OldChoice154) : m_new.u8(NewChoice154);
}

void GeneralRecord::setChoice154(quint8 value)
{
    if (m_old)
        m_oldRecord.setU8(OldChoice154, value);
    else
        m_new.setU8(NewChoice154, value);
}

// Byte 80 lies beyond the old layout's 72 bytes, so that layout reads as 0 and the setter ignores
// writes.
quint8 GeneralRecord::choice1821() const
{
    return m_old ? 0 : m_new.u8(NewChoice1821);
}

void GeneralRecord::setChoice1821(quint8 value)
{
    if (!m_old)
        m_new.setU8(NewChoice1821, value);
}

quint8 GeneralRecord::timeFormat(bool nvrOrHybrid) const
{
    return formatsInTail(nvrOrHybrid) ? m_new.u8(NewTimeFormat) : m_time.u8(TTimeFormat);
}

quint8 GeneralRecord::dateFormat(bool nvrOrHybrid) const
{
    return formatsInTail(nvrOrHybrid) ? m_new.u8(NewDateFormat) : m_time.u8(TDateFormat);
}

void GeneralRecord::setTimeFormat(bool nvrOrHybrid, quint8 value)
{
    if (formatsInTail(nvrOrHybrid))
        m_new.setU8(NewTimeFormat, value);
    else
        m_time.setU8(TTimeFormat, value);
}

void GeneralRecord::setDateFormat(bool nvrOrHybrid, quint8 value)
{
    if (formatsInTail(nvrOrHybrid))
        m_new.setU8(NewDateFormat, value);
    else
        m_time.setU8(TDateFormat, value);
}

ByteRecord GeneralRecord::encode() const
{
    if (m_old) {
        ByteRecord time = m_time;
        time.setU32(0, TimeBlockSize);
        ByteRecord network = m_network;
        network.setU32(0, OldNetworkTimeSize);
        QByteArray bytes = m_oldRecord.bytes();
        bytes.replace(TimeBlockOffset, TimeBlockSize, time.bytes());
        // Only the first 12 bytes go in: replace() resizes the array when lengths differ, and all
        // 20 would grow the record to 80 bytes and push byte 64 to 72.
        bytes.replace(NetworkTimeOffset, OldNetworkTimeSize,
                      network.raw(0, OldNetworkTimeSize));
        return ByteRecord::fromBytes(bytes);
    }
    QByteArray bytes = m_new.bytes();
    bytes.replace(TimeBlockOffset, TimeBlockSize, m_time.bytes());
    bytes.replace(NetworkTimeOffset, NewNetworkTimeSize, m_network.bytes());
    return ByteRecord::fromBytes(bytes);
}
