#pragma once

#include "KVAlarmRecord.h"

#include <QHash>
#include <QList>

class KVDevice;

// The alarms each device told the client are on, kept across the device's drop-outs. A device
// that drops sends no end of its alarms, and tells the alarms still on when it returns (as it
// subscribes again). So the client keeps a device's open alarms through a drop; once the
// returned device has told its state, the open alarms it did not tell again end (an end record
// each), and a start of an alarm already held open starts nothing again. Devices are keys
// only, never read.
class KVOpenAlarms
{
public:
    struct Ended
    {
        int kind = 0;
        KVAlarmRecord record;   // the alarm's start record with its state word set to 0
    };

    // Whether a record the device told goes on to the alarm model: not a start of an alarm it
    // holds open (which confirms the alarm after a return). Records of other states pass.
    bool admit(const KVDevice *device, int kind, const KVAlarmRecord &record);
    // The device's session came back: its open alarms wait to be told again.
    void deviceReturned(const KVDevice *device);
    // The device has told its state since its return: the open alarms it did not tell again
    // are closed and returned as ends, oldest first.
    QList<Ended> settle(const KVDevice *device);
    // The device's session is gone for good (ended, logged out): every open alarm ends.
    QList<Ended> closeAll(const KVDevice *device);
    // The device was removed: its alarms are forgotten without ends.
    void forget(const KVDevice *device);
    int openCount(const KVDevice *device) const;

private:
    struct Open
    {
        int kind = 0;
        KVAlarmRecord start;
        bool confirmed = true;   // told (again) since the device's last return
    };
    static Ended endOf(const Open &open);

    QHash<const KVDevice *, QList<Open>> m_open;
};
