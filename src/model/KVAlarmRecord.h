#pragma once

#include <QByteArray>
#include <QtGlobal>

// One alarm as the distributor caches it for the alarm model: the bytes of the device's
// notification (or of one channel's slice of a per-channel message). Word 0 is the channel
// number counted from 1, word 1 the state (1 start, 0 end); later words are the device's.
// The drain hands it to KVGroupDevice::forwardAlarm and on to the alarm model as a
// `const KVAlarmRecord *` behind the `const void *`; it lives only for that call.
class KVAlarmRecord
{
public:
    KVAlarmRecord() = default;
    explicit KVAlarmRecord(const QByteArray &bytes) : m_bytes(bytes) {}

    const QByteArray &bytes() const { return m_bytes; }
    int size() const { return int(m_bytes.size()); }

    // 32-bit little-endian word at that index, 0 when the record is too short to hold it.
    quint32 word(int index) const;
    int channelNo() const { return int(word(0)); }
    int state() const { return int(word(1)); }

private:
    QByteArray m_bytes;
};
