#pragma once

#include "SqlRead.h"

#include <QList>

class KVDevice;
class KVVirtualChannel;

// Writer of TVirtualChannel on the calling thread's database connection. Failures go to the
// debug output with the database's error text.
class KVVirtualChannelTable
{
public:
    static bool insert(KVVirtualChannel *channel);
    static bool updateRowNo(const KVVirtualChannel *channel);
    static bool remove(const KVVirtualChannel *channel);
    static bool removeAllOfDevice(const KVDevice *device);
    // Renumbers the device's channels by position and inserts each; failed ones keep ID -1
    // and make the result false.
    static bool insertAllOfDevice(const KVDevice *device);
    // New channels of the device's rows in RowNo order, real device not bound; caller owns them.
    static SqlRead<QList<KVVirtualChannel *>> selectOfDevice(const KVDevice *device);
};
