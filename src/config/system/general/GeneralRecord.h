#pragma once

#include "ByteRecord.h"

// The device's clock and general settings (parameter 524) in its two layouts: the page asks
// for 152 bytes, and a device whose answer starts with the size word 72 speaks the older,
// shorter layout until the next query. The time block (44 bytes) and the network-time block
// are edited as working copies; encode() puts them back into the layout in use, so every byte
// no field names goes back as the device sent it.
class GeneralRecord
{
public:
    enum {
        ParamId = 524,
        NewSize = 152,
        OldSize = 72,
        TimeBlockOffset = 4,
        TimeBlockSize = 44,
        NetworkTimeOffset = 48,
        NewNetworkTimeSize = 20,
        OldNetworkTimeSize = 12
    };

    // Time block offsets.
    enum {
        TYear = 4, TMonth = 6, TDay = 7, THour = 8, TMinute = 9, TSecond = 10,
        TTimeFormat = 12, TDateFormat = 13, TDst = 14, TDstChoice = 15, TDstRule = 16,
        TWeekRule = 17, TStartYear = 28, TStartMonth = 29, TStartDay = 30, TStartHour = 32,
        TEndYear = 36, TEndMonth = 37, TEndDay = 38, TEndHour = 40
    };
    // Network-time block offsets.
    enum { NServer = 4, NEnabled = 8, NZone = 9 };
    // Record offsets of the values outside the two blocks, by layout.
    enum { OldChoice135 = 66, OldChoice154 = 71, NewChoice135 = 74, NewDateFormat = 76,
           NewTimeFormat = 77, NewChoice154 = 79, NewChoice1821 = 80 };

    GeneralRecord();

    // Zeroes both layouts and the working copies; the new layout is in use.
    void clear();
    // The buffer the device answers into (152 bytes).
    ByteRecord &answer() { return m_new; }
    // Decides the layout from the answer's size word and fills the working copies.
    void takeAnswer();

    bool oldLayout() const { return m_old; }
    quint32 sizeWord() const;

    ByteRecord &timeBlock() { return m_time; }
    const ByteRecord &timeBlock() const { return m_time; }
    ByteRecord &networkTime() { return m_network; }
    const ByteRecord &networkTime() const { return m_network; }

    quint8 regionValue() const;   // label 133, read only
    quint8 videoValue() const;    // label 134, read only
    quint8 choice135() const;
    void setChoice135(quint8 value);
    quint8 choice154() const;
    void setChoice154(quint8 value);
    quint8 choice1821() const;
    void setChoice1821(quint8 value);

    // Where the clock formats live: recorders of the IP-channel kind keep them in the new
    // layout's bytes 76/77, every other device (and any device speaking the old layout) in the
    // time block's bytes 12/13. One rule for reading and writing.
    bool formatsInTail(bool nvrOrHybrid) const { return nvrOrHybrid && !m_old; }
    quint8 timeFormat(bool nvrOrHybrid) const;
    quint8 dateFormat(bool nvrOrHybrid) const;
    void setTimeFormat(bool nvrOrHybrid, quint8 value);
    void setDateFormat(bool nvrOrHybrid, quint8 value);

    // The record to send: the old layout's 72 bytes (block size words 44 and 12) or the new
    // layout's 152 bytes with the device's size words kept.
    ByteRecord encode() const;

private:
    ByteRecord m_new{NewSize};
    ByteRecord m_oldRecord{OldSize};
    ByteRecord m_time{TimeBlockSize};
    ByteRecord m_network{NewNetworkTimeSize};
    bool m_old = false;
};
