#pragma once

#include "KVDeviceListFile.h"

#include <QList>
#include <QString>

class KVDevice;
class KVDevicesModel;

// The entries of a device list judged one by one by the rules of the add-device dialog
// (KVDeviceInput): name, address or device ID, port, user and password, and the duplicate
// checks against the registry and against the entries of the list taken before them. A list
// is the operator's typing by other means: what the dialog refuses is refused here with the
// dialog's reason, what it takes is stored in the form the dialog stores.
class DeviceListJudge
{
public:
    struct Refused
    {
        int entry = 0;      // its place in the list, from 1
        QString shown;      // its name (or, without one, its address) as it may be shown
        QString reason;     // the dialog's words
    };

    // A new device (the caller owns it) for every entry the rules take, in the list's order;
    // the others in `refused`. Without a registry only the list's own duplicates are refused.
    // `entryOf`, when given, gets each device's place in the list (from 1).
    static QList<KVDevice *> judge(const QList<KVDeviceListFile::Entry> &entries,
                                   const KVDevicesModel *registry, QList<Refused> *refused,
                                   QList<int> *entryOf = nullptr);
    // What the operator is told of the refused entries of a list of `total`: how many, and
    // for each (the first `MaxLines`) which and why; empty when none was refused.
    static QString report(const QList<Refused> &refused, int total);
    // A name from a file as a line of a report may hold it: no control, invisible or direction
    // character, nor half a character (each shown as U+FFFD), at most `limit` characters.
    static QString shownName(const QString &name, int limit = 40);

    static constexpr int MaxLines = 12;
};
