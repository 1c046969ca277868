/*
 * Declares the access to TGroupDevice: changes take a node and report success, a read returns new
 * nodes for the caller to own.
 */
#pragma once

#include "SqlConnection.h"

#include <QList>

class KVGroup;
class KVGroupDevice;

// Writer of TGroupDevice on the calling thread's connection.
class KVGroupDeviceTable
{
public:
    bool insertGroupDevice(KVGroupDevice *groupDevice);
    bool updateGroupDevice(const KVGroupDevice *groupDevice);
    bool deleteGroupDevice(const KVGroupDevice *groupDevice);
    SqlRead<QList<KVGroupDevice *>> selectGroupDevices(const KVGroup *group);

private:
    SqlConnection m_conn;
};
