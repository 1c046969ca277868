/*
 * Tells a window once that something it shows is going away. watch() connects each object's
 * removal notice and its destruction to report(), which lets the first through as removing() and
 * drops the rest.
 */
#include "KVRemovalWatch.h"

#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"

KVRemovalWatch::KVRemovalWatch(QObject *parent)
    : QObject(parent)
{
}

// The devices are looked up once, here; a device the channel gets later is not watched until this
// is called again.
void KVRemovalWatch::watchChannel(KVGroupChannel *channel)
{
    if (!channel)
        return;
    watch(channel);
    watch(channel->groupDevice());
    // A virtual channel shows its source device's stream: either device going takes it along.
    watch(channel->m_device.data());
    watch(channel->m_virtualDevice.data());
}

void KVRemovalWatch::watchDevice(KVDevice *device)
{
    watch(device);
}

void KVRemovalWatch::watch(QObject *node)
{
    if (!node)
        return;
    if (auto *base = qobject_cast<KVModel_Base *>(node)) {
        connect(base, &KVModel_Base::aboutToBeRemoved, this, &KVRemovalWatch::report,
                Qt::UniqueConnection);
    }
    // Qt::UniqueConnection lets the same object be watched repeatedly, as when two channels share
    // a device, without doubling connections.
    connect(node, &QObject::destroyed, this, &KVRemovalWatch::report, Qt::UniqueConnection);
}

void KVRemovalWatch::report()
{
    if (m_removed)
        return;
    // Set before the signal, so a removal set off by a listener does not report again. It is not
    // reset: a watch serves for one report.
    m_removed = true;
    emit removing();
}
