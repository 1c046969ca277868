/*
 * Keeps a list of open alarms for each device, where kind and channel number together identify an
 * alarm. A start adds an entry and an end removes it. After a reconnect the order is
 * deviceReturned, which clears the marks, then admit for each alarm told again, which sets them,
 * then settle, which ends the unmarked rest. New entries begin marked, so settle without
 * deviceReturned ends nothing.
 */
#include "KVOpenAlarms.h"

#include <QtEndian>

#include <algorithm>

bool KVOpenAlarms::admit(const KVDevice *device, int kind, const KVAlarmRecord &record)
{
    const int state = record.state();
    if (state != 0 && state != 1)
        return true;
    // This creates an entry for an unknown device, even for an end that matches nothing; the check
    // before the return removes it again if it stays empty.
    QList<Open> &open = m_open[device];
    const int channelNo = record.channelNo();
    auto same = std::find_if(open.begin(), open.end(), [&](const Open &o) {
        return o.kind == kind && o.start.channelNo() == channelNo;
    });
    bool pass = true;
    if (state == 1) {
        if (same != open.end()) {
            // The same alarm told again (after a return, or by a device repeating itself).
            same->confirmed = true;
            pass = false;
        } else {
            open.append(Open{kind, record, true});
        }
    } else if (same != open.end()) {
        open.erase(same);
    }
    if (open.isEmpty())
        m_open.remove(device);
    return pass;
}

void KVOpenAlarms::deviceReturned(const KVDevice *device)
{
    auto it = m_open.find(device);
    if (it == m_open.end())
        return;
    for (Open &o : *it)
        o.confirmed = false;
}

KVOpenAlarms::Ended KVOpenAlarms::endOf(const Open &open)
{
    QByteArray bytes = open.start.bytes();
    // The state is the little-endian word in bytes 4 to 7. A record shorter than 8 bytes has no
    // complete state word and is kept unchanged.
    if (bytes.size() >= 8)
        qToLittleEndian<quint32>(0u, bytes.data() + 4);
    return Ended{open.kind, KVAlarmRecord(bytes)};
}

QList<KVOpenAlarms::Ended> KVOpenAlarms::settle(const KVDevice *device)
{
    QList<Ended> ended;
    auto it = m_open.find(device);
    if (it == m_open.end())
        return ended;
    for (auto o = it->begin(); o != it->end();) {
        // If alarms A and B were open and only A was told again, A stays and B is returned as an
        // end.
        if (o->confirmed) {
            ++o;
            continue;
        }
        ended.append(endOf(*o));
        // erase gives the next position, so only the branch above steps forward.
        o = it->erase(o);
    }
    if (it->isEmpty())
        m_open.erase(it);
    return ended;
}

QList<KVOpenAlarms::Ended> KVOpenAlarms::closeAll(const KVDevice *device)
{
    QList<Ended> ended;
    // Takes the list out of the table in one step; an unknown device gives an empty list.
    const QList<Open> open = m_open.take(device);
    for (const Open &o : open)
        ended.append(endOf(o));
    return ended;
}

void KVOpenAlarms::forget(const KVDevice *device)
{
    m_open.remove(device);
}

int KVOpenAlarms::openCount(const KVDevice *device) const
{
    return int(m_open.value(device).size());
}
