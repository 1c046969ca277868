/*
 * Builds a channel and copies another's data member by member; a field added to the class must be
 * added to assign() as well.
 */
#include "KVVirtualChannel.h"

KVVirtualChannel::KVVirtualChannel(QObject *parent)
    : QObject(parent)
{
}

void KVVirtualChannel::assign(const KVVirtualChannel &other)
{
    ID = other.ID;
    VirtualDeviceID = other.VirtualDeviceID;
    RealDeviceID = other.RealDeviceID;
    m_realDevice = other.m_realDevice;
    ChannelNo = other.ChannelNo;
    RowNo = other.RowNo;
    m_removeMark = other.m_removeMark;
    m_newMark = other.m_newMark;
}
