/*
 * Keeps the devices of one tree group in memory, in step with their database rows, and folds their
 * check states into one three-state value. Loading fills the list through the table class, then
 * parents and connects each device. From then on a device's check change makes the group recompute
 * its own state and pass the change upward, and a device's destroy request is forwarded as a group
 * signal. A flag for the device list, together with each device's own flag, tells whether a read
 * was complete, so a later call can fetch just what failed.
 */
#include "KVGroup.h"

#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupDeviceTable.h"

#include <algorithm>

KVGroup::KVGroup(QObject *parent)
    : KVModel_Base(GroupNode, parent)
{
}

KVGroup::KVGroup(const QString &name, quint16 orderNum, QObject *parent)
    : KVModel_Base(GroupNode, parent)
    , Name(name)
    , OrderNum(orderNum)
{
}

KVGroup::KVGroup(const KVGroup *other, QObject *parent)
    : KVModel_Base(GroupNode, parent)
    , ID(other ? other->ID : 0)
    , Name(other ? other->Name : QString())
{
}

KVGroup::~KVGroup()
{
    deleteChildNodes(m_groupDevices);
}

bool KVGroup::setCheckState(int state)
{
    for (KVGroupDevice *gd : std::as_const(m_groupDevices))
        gd->setCheckState(state);
    // Set after the loop because a connected device that signals its change makes
    // checkStateChangeResponse() recompute this value midway.
    m_checkState = qint8(state);
    emit checkStateChange();
    return true;
}

KVGroupDevice *KVGroup::groupDeviceAt(int row) const
{
    return row >= 0 && row < m_groupDevices.size() ? m_groupDevices.at(row) : nullptr;
}

KVGroupDevice *KVGroup::groupDeviceOf(qint64 deviceId) const
{
    for (KVGroupDevice *gd : m_groupDevices) {
        if (gd->DeviceID == deviceId)
            return gd;
    }
    return nullptr;
}

void KVGroup::connectGroupDevice(KVGroupDevice *groupDevice, bool withCheckState)
{
    // Unique connections let the same device be wired again without its signals arriving twice.
    connect(groupDevice, &KVModel_Base::destroyedRequest, this, &KVGroup::destroyedResponse,
            Qt::UniqueConnection);
    if (withCheckState)
        connect(groupDevice, &KVGroupDevice::checkStateChange, this,
                &KVGroup::checkStateChangeResponse, Qt::UniqueConnection);
}

bool KVGroup::loadGroupDevices(QString *error)
{
    // The earlier nodes go before the read, so no pointer to them may be kept across a reload,
    // even one that fails.
    deleteChildNodes(m_groupDevices);

    SqlRead<QList<KVGroupDevice *>> read = KVGroupDeviceTable().selectGroupDevices(this);
    m_devicesRead = read.ok();
    if (!read.ok() && error)
        *error = read.error();
    m_groupDevices = read.take();
    for (KVGroupDevice *gd : std::as_const(m_groupDevices)) {
        gd->setParent(this);
        QString channelsError;
        // loadChannels() stands first in the condition so that it runs even when `error` is null.
        // The first message wins, so `error` must come in empty for a channel failure to be
        // reported.
        if (!gd->loadChannels(&channelsError) && error && error->isEmpty())
            *error = channelsError;
        connectGroupDevice(gd);
    }
    return contentsRead();
}

// `added` must not be null, while `error` may be.
bool KVGroup::readMissing(QList<KVGroupChannel *> *added, QString *error)
{
    if (!m_devicesRead) {
        // A device list that failed holds no device, so nothing read is dropped.
        const bool ok = loadGroupDevices(error);
        for (KVGroupDevice *gd : std::as_const(m_groupDevices))
            added->append(gd->groupChannels());
        return ok;
    }
    bool ok = true;
    for (KVGroupDevice *gd : std::as_const(m_groupDevices)) {
        if (gd->channelsRead())
            continue;
        // Its channel list failed as a whole: it holds none to lose.
        QString channelsError;
        // A device that fails again doesn't stop the loop; the others still get their channels,
        // and the first failure's message is kept.
        if (gd->loadChannels(&channelsError)) {
            added->append(gd->groupChannels());
        } else if (ok) {
            ok = false;
            if (error)
                *error = channelsError;
        }
    }
    return ok;
}

// A group that was never loaded and has no devices counts as read, since the flag starts true.
bool KVGroup::contentsRead() const
{
    if (!m_devicesRead)
        return false;
    for (const KVGroupDevice *gd : m_groupDevices) {
        if (!gd->channelsRead())
            return false;
    }
    return true;
}

bool KVGroup::removeGroupDeviceAt(int row)
{
    if (row < 0 || row >= m_groupDevices.size())
        return false;
    KVGroupDevice *gd = m_groupDevices.at(row);
    KVGroupDeviceTable table;
    // The row is deleted first: if that fails, the device stays listed and connected as before.
    if (!table.deleteGroupDevice(gd))
        return false;
    gd->setParent(nullptr);
    gd->setAlarmForwarding(false);
    m_groupDevices.removeAt(row);
    // Cut before the delete so that nothing emitted during destruction reaches this group.
    gd->disconnect(this);
    delete gd;
    return true;
}

// On success the device is deleted, so the caller's pointer is dead afterwards.
bool KVGroup::removeGroupDevice(KVGroupDevice *groupDevice)
{
    const int row = m_groupDevices.indexOf(groupDevice);
    if (row < 0)
        return false;
    return removeGroupDeviceAt(row);
}

// Mode 0 compares address and port and returns 1 on a match; mode 1 compares names and returns 2.
// Other modes return 0. The device itself is skipped, so one already listed can be checked too.
int KVGroup::findDuplicate(const KVGroupDevice *groupDevice, int mode) const
{
    if (!groupDevice)
        return 0;
    for (const KVGroupDevice *other : m_groupDevices) {
        if (other == groupDevice)
            continue;
        if (mode == 0) {
            KVDevice *a = other->m_device;
            KVDevice *b = groupDevice->m_device;
            // Entries without a registered device behind them never match by address.
            if (a && b && a->Address == b->Address
                && a->Port == b->Port)
                return 1;
        } else if (mode == 1 && other->Name == groupDevice->Name) {
            return 2;
        }
    }
    return 0;
}

void KVGroup::sortGroupDevices()
{
    std::stable_sort(m_groupDevices.begin(), m_groupDevices.end(),
                     [](const KVGroupDevice *a, const KVGroupDevice *b) {
                         // Case-sensitive order puts "B" before "a"; equal names keep their
                         // present order.
                         return QString::compare(a->Name, b->Name, Qt::CaseSensitive) < 0;
                     });
}

void KVGroup::destroyedResponse(QObject *node)
{
    emit dostroyDev(qobject_cast<KVGroupDevice *>(node));
}

void KVGroup::checkStateChangeResponse()
{
    const int n = m_groupDevices.size();
    int k = 0;
    int p = 0;
    int e = 0;
    for (const KVGroupDevice *gd : std::as_const(m_groupDevices)) {
        if (gd->groupChannels().isEmpty())
            ++e;
        if (gd->m_checkState == Qt::Checked)
            ++k;
        else if (gd->m_checkState == Qt::PartiallyChecked)
            ++p;
    }
    if (n == 0) {
        m_checkState = Qt::Unchecked;
    } else {
        // With three devices, one of them without channels, n - e is 2: one checked gives partly
        // checked, two give checked.
        if (k > 0 && k < n - e)
            m_checkState = Qt::PartiallyChecked;
        else if (k == 0 && p == 0)
            m_checkState = Qt::Unchecked;
        if (k == n - e)
            m_checkState = Qt::Checked;
        // Tested after the full count on purpose: an emptied group device counts as checked,
        // and a partly checked neighbour must still show the group as partly checked.
        if (p > 0)
            m_checkState = Qt::PartiallyChecked;
    }
    emit checkStateChange();
}
