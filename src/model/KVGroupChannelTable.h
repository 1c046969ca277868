#pragma once

#include "SqlConnection.h"

#include <QList>

class KVGroupChannel;
class KVGroupDevice;

// Writer of TGroupChannel on the calling thread's connection.
class KVGroupChannelTable
{
public:
    bool insertChannel(KVGroupChannel *channel);
    bool updateChannel(const KVGroupChannel *channel);
    // Only when a device's first login shows that its last channel is an ordinary one.
    bool updateChannelNo(const KVGroupChannel *channel);
    bool deleteChannel(const KVGroupChannel *channel);
    SqlRead<QList<KVGroupChannel *>> selectChannels(const KVGroupDevice *groupDevice);

private:
    SqlConnection m_conn;
};
