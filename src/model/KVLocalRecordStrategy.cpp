#include "KVLocalRecordStrategy.h"

KVLocalRecordStrategy::KVLocalRecordStrategy(QObject *parent)
    : QObject(parent)
{
}

void KVLocalRecordStrategy::addChannel(KVGroupChannel *channel)
{
    if (channel && !m_channels.contains(channel))
        m_channels.append(channel);
}

void KVLocalRecordStrategy::removeChannel(KVGroupChannel *channel)
{
    m_channels.removeAll(channel);
}
