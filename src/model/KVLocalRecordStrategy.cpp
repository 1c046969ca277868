/*
 * Links strategies with their channels and registers each strategy from construction to
 * destruction, so that a departing channel can be taken out of all of them in one pass. Channels
 * are held through QPointer, which turns null when the channel is destroyed, so a stale entry is
 * skipped or dropped instead of followed.
 */
#include "KVLocalRecordStrategy.h"

#include "VexaLog.h"

#include "KVGroupChannel.h"
#include "KVTreeServices.h"

#include <QDebug>
#include <QMutexLocker>

namespace {
// Every strategy alive; guarded by the recorder's mutex, which the recorder thread holds while
// it walks strategies.
QList<KVLocalRecordStrategy *> &liveStrategies()
{
    static QList<KVLocalRecordStrategy *> list;
    return list;
}
} // namespace

KVLocalRecordStrategy::KVLocalRecordStrategy(QObject *parent)
    : QObject(parent)
{
    QMutexLocker locker(&KVTreeServices::recorderMutex());
    liveStrategies().append(this);
}

KVLocalRecordStrategy::~KVLocalRecordStrategy()
{
    QMutexLocker locker(&KVTreeServices::recorderMutex());
    liveStrategies().removeAll(this);
    // Channels point back at their strategy: none may keep a pointer to one that is gone.
    for (const QPointer<KVGroupChannel> &ch : std::as_const(m_channels)) {
        // A channel that has since been given another strategy keeps that one; only a pointer to
        // this object is cleared.
        if (ch && ch->m_recordStrategy == this)
            ch->m_recordStrategy = nullptr;
    }
}

void KVLocalRecordStrategy::addChannel(KVGroupChannel *channel)
{
    if (!channel)
        return;
    // A channel is listed once at most, so adding it again changes nothing.
    for (const QPointer<KVGroupChannel> &ch : std::as_const(m_channels)) {
        if (ch == channel)
            return;
    }
    m_channels.append(channel);
}

void KVLocalRecordStrategy::removeChannel(KVGroupChannel *channel)
{
    m_channels.removeIf([channel](const QPointer<KVGroupChannel> &ch) {
        // Entries whose channel is already destroyed are swept out in the same pass.
        return ch.isNull() || ch == channel;
    });
}

QList<KVGroupChannel *> KVLocalRecordStrategy::channels() const
{
    QList<KVGroupChannel *> result;
    for (const QPointer<KVGroupChannel> &ch : m_channels) {
        if (ch)
            result.append(ch);
        else
            qCDebug(lcModel) << "strategy" << ID << "skips a channel that is gone";
    }
    return result;
}

void KVLocalRecordStrategy::forgetChannelEverywhere(KVGroupChannel *channel)
{
    QMutexLocker locker(&KVTreeServices::recorderMutex());
    for (KVLocalRecordStrategy *s : std::as_const(liveStrategies()))
        s->removeChannel(channel);
}

QList<KVLocalRecordStrategy *> KVLocalRecordStrategy::allStrategies()
{
    QMutexLocker locker(&KVTreeServices::recorderMutex());
    // The caller gets a copy of the list, but the strategies in it are not kept alive by it.
    return liveStrategies();
}
