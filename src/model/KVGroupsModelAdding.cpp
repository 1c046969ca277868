/*
 * Adds devices and channels to the group tree, keeping database, in-memory lists and attached
 * views in step. addDeviceAtIndex finds the group behind the drop target and passes a real or a
 * virtual device to its own method, while addChannelAtIndex places one ready-made channel. In each
 * path the row is stored first, because the hash, the access grants and the model rows use the
 * stored object. Only then is the new row announced to the views. A channel that cannot be stored
 * or is already present is deleted here, so callers must not keep using it after a refusal.
 */
#include "KVGroupsModel.h"

#include "VexaLog.h"

#include "KVChannelRight.h"
#include "KVChannelRemoval.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceLimits.h"
#include "KVUser.h"
#include "KVVirtualChannel.h"
#include "KVDeviceFacts.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupChannelTable.h"
#include "KVGroupDevice.h"
#include "KVGroupDeviceTable.h"
#include "KVGroupTable.h"
#include "KVLocalRecordScheduleTable.h"
#include "KVLocalRecordStrategy.h"
#include "KVRegistryNotices.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {
constexpr int kGroupNotReadText = 4642;
}

// ---------------------------------------------------------------- adding devices and channels

void KVGroupsModel::grantChannelToCurrentUser(const KVGroupChannel *channel)
{
    // Only an administrator gets the grant; for other users, or with no user or rights object,
    // nothing happens. The grant is keyed by the channel's ID, so callers store the channel before
    // they call this.
    KVUser *user = Model_ServiceLocator::getCurrentUser();
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!user || !right || user->Type != KVUser::Administrator)
        return;
    auto *grant = new KVChannelRight(right);
    grant->grantAll(user->ID, channel->ID);
    right->channelRightList().append(grant);
}

// Gives a new channel its first status. Without a device the status is 2. For kind 3, and for kind
// 6 when kind6AsKind3 is set, a per-channel state is tried first; if none can be had, or for other
// kinds, the channel takes the status of the whole device.
void KVGroupsModel::initialChannelState(KVGroupChannel *channel, KVDevice *device,
                                        bool kind6AsKind3)
{
    if (!device) {
        channel->applyDeviceStatus(2);
        return;
    }
    const int kind = device->deviceKind();
    int state = 0;
    if ((kind == 3 || (kind6AsKind3 && kind == 6))
        && KVDeviceFacts::channelState(device, channel->NO, &state)) {
        // The per-channel scale differs from the status scale: state 2 becomes status 0, and any
        // other state becomes 1.
        channel->applyDeviceStatus(state == 2 ? 0 : 1);
        return;
    }
    channel->applyDeviceStatus(device->status());
}

// Channels built in this file are handed their group device at construction, so the link is cut
// before the delete.
void KVGroupsModel::discardChannel(KVGroupChannel *channel)
{
    channel->setParent(nullptr);
    delete channel;
}

// Two devices count as the same when address and port match, even if they are different objects. A
// null on either side gives false, so two missing devices are not the same.
static bool sameAddress(const KVDevice *a, const KVDevice *b)
{
    return a && b && a->Address == b->Address
           && a->Port == b->Port;
}

// Takes ownership of the channel: on return it is either attached to the tree or deleted. Returns
// 0 when added and 1 when the target or the database fails. Negative values mean a duplicate or a
// channel of another device, with a different number for each kind of target.
int KVGroupsModel::addChannelAtIndex(KVGroupChannel *channel, const QModelIndex &target)
{
    if (!channel)
        return 1;
    KVModel_Base *t = nodeFromIndex(target);
    if (!t) {
        discardChannel(channel);
        return 1;
    }
    KVDevice *dev = channel->m_device;
    // NO counts from zero and n from one, for use in the name. With ChannelNum 17 and a zero
    // channel, NO 16 gives n = 17, so the channel gets ZeroChannelNo and is named with 0; NO 3 is
    // simply named with 4.
    int n = channel->NO + 1;
    if (dev && KVDeviceFacts::hasZeroChannel(dev)
        && quint32(n) == dev->ChannelNum) {
        channel->NO = KVGroupChannel::ZeroChannelNo;
        n = 0;
    }
    if (channel->m_isVirtual && dev)
        channel->Name = channelName(478, dev->Name, n);
    else
        channel->Name = channelName(477, QString(), n);
    channel->StreamType = 0;
    channel->StreamContent = 0;
    channel->StreamProtocol = 0;
    initialChannelState(channel, dev, false);

    // Virtual channels are matched by the virtual device object, since their real devices may
    // differ from channel to channel. Others are matched by address and port.
    auto sameDevice = [channel](const KVGroupDevice *gd) {
        if (channel->m_isVirtual)
            return gd->m_device && gd->m_device == channel->m_virtualDevice;
        return sameAddress(gd->m_device, channel->m_device);
    };
    auto duplicate = [channel](const KVGroupDevice *gd) {
        return gd->findDuplicateChannel(channel, channel->m_isVirtual ? 4 : 2) != 0;
    };
    // Stores the channel under a group device and shows it at a row.
    auto attach = [this, channel](KVGroupDevice *gd, int row) {
        // Runs only for a channel already stored. The list changes between beginInsertRows and
        // endInsertRows, as Qt requires, and the row passed must be the position used for the list
        // insert.
        grantChannelToCurrentUser(channel);
        beginInsertRows(indexOfGroupDevice(gd), row, row);
        channel->setParent(gd);
        gd->groupChannels().insert(row, channel);
        endInsertRows();
        KVRegistryNotices::channelAdded(channel);
        gd->connectChannel(channel);
    };
    KVGroupChannelTable channelTable;
    // Stores the channel as the last of a group device that already exists.
    auto appendTo = [&](KVGroupDevice *gd) {
        // The group device's ID and the order number go into the row, so both are set before the
        // insert. The current size as order number puts the channel last.
        channel->GroupDeviceID = gd->ID;
        channel->OrderNum = quint16(gd->groupChannels().size());
        if (!channelTable.insertChannel(channel)) {
            KVRegistryNotices::showTextId(484);
            discardChannel(channel);
            return 1;
        }
        attach(gd, gd->groupChannels().size());
        return 0;
    };
    const int kind = nodeKind(target);

    // The kinds match the casts below: 1 is a group, 2 a group device, 3 a channel. Any other kind
    // falls through to the end, where the channel is discarded.
    if (kind == 1) {
        auto *g = static_cast<KVGroup *>(t);
        KVGroupDevice *found = nullptr;
        for (KVGroupDevice *gd : g->groupDevices()) {
            if (sameDevice(gd)) {
                found = gd;
                break;
            }
        }
        if (found) {
            if (duplicate(found)) {
                discardChannel(channel);
                KVRegistryNotices::showTextId(483);
                return -2;
            }
            return appendTo(found);
        }
        // The group has no entry for this device yet, so one is stored and shown first, then the
        // channel becomes its first child.
        auto *gd = new KVGroupDevice;
        gd->GroupID = g->ID;
        gd->OrderNum = 0;
        if (channel->m_isVirtual && channel->m_virtualDevice) {
            KVDevice *vd = channel->m_virtualDevice;
            gd->DeviceID = vd->ID;
            gd->Name = QStringLiteral("%1").arg(vd->Name);
            gd->m_device = vd;
            gd->m_isVirtual = true;
        } else if (dev) {
            gd->DeviceID = dev->ID;
            gd->Name = QStringLiteral("%1").arg(dev->Name);
            gd->m_device = dev;
        }
        KVGroupDeviceTable deviceTable;
        if (!deviceTable.insertGroupDevice(gd)) {
            delete gd;
            discardChannel(channel);
            return 1;
        }
        m_groupDeviceHash.insert(int(gd->ID), gd);
        KVRegistryNotices::groupDeviceAdded(gd);
        const int row = g->groupDevices().size();
        // The group device is shown while still empty. It must have its place in the group before
        // attach asks for its index as the parent of the channel row.
        beginInsertRows(indexOfGroup(g), row, row);
        gd->setParent(g);
        g->groupDevices().append(gd);
        endInsertRows();
        // Passes the device's destroyedRequest on as the group device's own. With gd as the
        // context object, Qt drops the connection when gd is destroyed, so the lambda never runs
        // with a dangling pointer.
        if (gd->m_device)
            connect(gd->m_device, &KVModel_Base::destroyedRequest, gd,
                    [gd]() { emit gd->destroyedRequest(gd); });
        g->connectGroupDevice(gd, false);
        channel->GroupDeviceID = gd->ID;
        channel->OrderNum = 0;
        if (!channelTable.insertChannel(channel)) {
            discardChannel(channel);
            return 1;
        }
        attach(gd, 0);
        return 0;
    }
    if (kind == 2) {
        auto *gd = static_cast<KVGroupDevice *>(t);
        if (!sameDevice(gd)) {
            KVRegistryNotices::showTextId(485);
            discardChannel(channel);
            return -2;
        }
        if (duplicate(gd)) {
            KVRegistryNotices::showTextId(483);
            discardChannel(channel);
            return -4;
        }
        return appendTo(gd);
    }
    if (kind == 3) {
        auto *c = static_cast<KVGroupChannel *>(t);
        KVGroupDevice *gd = c->groupDevice();
        const bool same =
            channel->m_isVirtual
                ? c->m_virtualDevice && c->m_virtualDevice == channel->m_virtualDevice
                : sameAddress(c->m_device, channel->m_device);
        if (!same) {
            KVRegistryNotices::showTextId(485);
            discardChannel(channel);
            return -3;
        }
        if (!gd || duplicate(gd)) {
            KVRegistryNotices::showTextId(483);
            discardChannel(channel);
            return -5;
        }
        // The new channel takes the target channel's row and pushes the target down by one, so
        // dropping on row 2 inserts at row 2.
        const int row = gd->groupChannels().indexOf(c);
        channel->GroupDeviceID = gd->ID;
        channel->OrderNum = quint16(row);
        if (!gd->group() || !channelTable.insertChannel(channel)) {
            discardChannel(channel);
            return 1;
        }
        attach(gd, row);
        return 0;
    }
    discardChannel(channel);
    return 1;
}

// Returns 0 when nothing was added and 2 when the target is a channel, which cannot take a device.
// Otherwise the result comes from the method for the device's type.
int KVGroupsModel::addDeviceAtIndex(KVDevice *device, const QModelIndex &target)
{
    // Declared first so that it lives until the return and spans the group device and channel
    // inserts made by the called methods.
    SqlTransaction transaction;
    KVModel_Base *t = nodeFromIndex(target);
    if (!t || !device)
        return 0;
    KVGroup *group = nullptr;
    switch (nodeKind(target)) {
    case 3:
        KVRegistryNotices::showTextId(479);
        return 2;
    case 2:
        group = static_cast<KVGroupDevice *>(t)->group();
        break;
    case 1:
        group = static_cast<KVGroup *>(t);
        break;
    default:
        return 0;
    }
    if (device->IsVirtualDevice)
        return addVirtualDeviceToGroup(device, target, group);
    return addDeviceToGroup(device, target, group);
}

// Builds a channel from the zero-based index m without storing it; the caller must place or
// discard it. For 17 channels including a zero channel, m = 0 gives NO 0 named with 1, while m =
// 16 gives ZeroChannelNo named with 0.
KVGroupChannel *KVGroupsModel::makeDeviceChannel(KVDevice *device, KVGroupDevice *groupDevice,
                                                 int m, quint16 orderNum)
{
    const bool zero = KVDeviceFacts::hasZeroChannel(device)
                      && quint32(m + 1) == device->ChannelNum;
    auto *ch = new KVGroupChannel(channelName(477, QString(), zero ? 0 : m + 1),
                                  zero ? KVGroupChannel::ZeroChannelNo : quint16(m),
                                  groupDevice->ID, orderNum, groupDevice);
    return ch;
}

// Stores a new group device of a group and shows it before the target group device, or last;
// a group device the database refused is deleted.
bool KVGroupsModel::insertNewGroupDevice(KVGroupDevice *gd, KVGroup *group,
                                         const QModelIndex &target)
{
    KVGroupDeviceTable deviceTable;
    if (!deviceTable.insertGroupDevice(gd)) {
        gd->setParent(nullptr);
        delete gd;
        return false;
    }
    m_groupDeviceHash.insert(int(gd->ID), gd);
    KVRegistryNotices::groupDeviceAdded(gd);
    int row = group->groupDevices().size();
    // Only a target group device found in this same group sets the row. If the target is the group
    // itself, indexOf is not reached and the new entry goes last.
    if (auto *tgd = qobject_cast<KVGroupDevice *>(nodeFromIndex(target))) {
        const int r = group->groupDevices().indexOf(tgd);
        if (r >= 0)
            row = r;
    }
    beginInsertRows(indexOfGroup(group), row, row);
    group->groupDevices().insert(row, gd);
    endInsertRows();
    group->connectGroupDevice(gd);
    gd->setAlarmForwarding(true);
    return true;
}

// Shows a stored channel as the last row of its group device.
void KVGroupsModel::appendChannelRow(KVGroupDevice *gd, KVGroupChannel *ch)
{
    const int row = gd->groupChannels().size();
    // The channel arrives with its parent already set, so the parent is taken off and set again
    // inside the announced insert.
    ch->setParent(nullptr);
    beginInsertRows(indexOfGroupDevice(gd), row, row);
    ch->setParent(gd);
    gd->groupChannels().append(ch);
    endInsertRows();
    gd->connectChannel(ch);
}

// An existing entry for a device is looked for in the group's own list, which says nothing
// reliable until the contents have been read.
bool KVGroupsModel::refuseUnreadGroup(const KVGroup *group)
{
    if (group->contentsRead())
        return false;
    KVRegistryNotices::showTextId(kGroupNotReadText);
    return true;
}

// Adds a device, or tops up one the group already holds. Returns 1 on success, 0 when nothing was
// added, and -3 for a new device without channels.
int KVGroupsModel::addDeviceToGroup(KVDevice *device, const QModelIndex &target, KVGroup *group)
{
    if (!device || !group)
        return 0;
    if (refuseUnreadGroup(group))
        return 0;
    const qint64 deviceId = device->ID;
    // A count a device announced before its first login (the LAN search) may be anything.
    if (device->ChannelNum != 0 && !KVDeviceLimits::channelCountAccepted(device->ChannelNum)) {
        KVDeviceLimits::refuseChannelCount(device->Name, device->ChannelNum);
        return 0;
    }
    const int channelNum = int(device->ChannelNum);
    KVGroupChannelTable channelTable;
    KVGroupDevice *existing = group->groupDeviceOf(deviceId);
    auto place = [&](KVGroupDevice *gd, KVGroupChannel *ch, bool kind6AsKind3) {
        if (!channelTable.insertChannel(ch)) {
            discardChannel(ch);
            return false;
        }
        grantChannelToCurrentUser(ch);
        KVRegistryNotices::channelAdded(ch);
        // The device is linked before the status is worked out and the row appears, so views first
        // see the channel complete.
        ch->m_device = device;
        initialChannelState(ch, device, kind6AsKind3);
        appendChannelRow(gd, ch);
        return true;
    };
    if (existing) {
        int added = 0;
        for (int m = 0; m < channelNum; ++m) {
            KVGroupChannel *ch = makeDeviceChannel(device, existing, m, quint16(m));
            // Only missing numbers are added. If the device has 4 channels and the group holds NO
            // 0 and 2, then m = 1 and m = 3 are placed and the other two discarded.
            if (existing->channelByNo(ch->NO)) {
                discardChannel(ch);
                continue;
            }
            if (place(existing, ch, false))
                ++added;
        }
        if (added == 0) {
            KVRegistryNotices::showTextId(480);
            return 0;
        }
        return 1;
    }
    if (channelNum == 0) {
        KVRegistryNotices::showTextId(481);
        return -3;
    }
    auto *gd = new KVGroupDevice(device, quint16(group->groupDevices().size()), group);
    gd->Name = QStringLiteral("%1").arg(device->Name);
    if (!insertNewGroupDevice(gd, group, target))
        return 0;
    // A channel the database refuses is dropped by place, and the loop goes on with the rest.
    for (int m = 0; m < channelNum; ++m)
        place(gd, makeDeviceChannel(device, gd, m, quint16(m)), true);
    return 1;
}

// Counterpart of addDeviceToGroup for a virtual device, whose channels each point to a channel of
// some real device.
int KVGroupsModel::addVirtualDeviceToGroup(KVDevice *device, const QModelIndex &target,
                                           KVGroup *group)
{
    if (!device || !group)
        return 0;
    if (refuseUnreadGroup(group))
        return 0;
    const int channelNum = int(device->ChannelNum);
    if (channelNum == 0) {
        KVRegistryNotices::showTextId(481);
        return 0;
    }
    const QList<KVVirtualChannel *> vcs = device->virtualChannels();
    // The announced count and the list may disagree, and the smaller one keeps vcs.at(m) in range:
    // 8 announced with 5 listed gives 5.
    const int count = qMin(channelNum, int(vcs.size()));
    // A virtual device never logs in, so its zero-channel flag keeps the value of a new device
    // object; taking it at its word would turn the last virtual channel into channel 200 of
    // the real device. Its channels are always the real devices' own numbers.
    const bool zeroFlag = false;
    KVGroupChannelTable channelTable;

    auto build = [&](KVGroupDevice *gd, int m, quint16 orderNum) {
        KVVirtualChannel *v = vcs.at(m);
        // The real device may be missing. The channel is still built, with an empty device name,
        // and initialChannelState later gives it status 2.
        KVDevice *real = v->realDevice();
        const QString realName = real ? real->Name : QString(QLatin1String(""));
        const bool zero = zeroFlag && m + 1 == channelNum;
        auto *ch = new KVGroupChannel(
            channelName(478, realName, zero ? 0 : int(v->ChannelNo) + 1),
            zero ? KVGroupChannel::ZeroChannelNo : quint16(v->ChannelNo), gd->ID, orderNum, gd);
        // Set before the insert so that the row carries it; it is also the key of the duplicate
        // check below.
        ch->VirtualChID = quint64(v->ID);
        return std::make_pair(ch, real);
    };
    auto place = [&](KVGroupDevice *gd, KVGroupChannel *ch, KVDevice *real) {
        if (!channelTable.insertChannel(ch)) {
            discardChannel(ch);
            return false;
        }
        grantChannelToCurrentUser(ch);
        KVRegistryNotices::channelAdded(ch);
        ch->m_device = real;
        ch->m_virtualDevice = device;
        ch->m_isVirtual = true;
        initialChannelState(ch, real, false);
        appendChannelRow(gd, ch);
        return true;
    };

    KVGroupDevice *existing = group->groupDeviceOf(device->ID);
    if (existing) {
        int added = 0;
        for (int m = 0; m < count; ++m) {
            // The order number is the current size, which grows only when a channel is placed.
            // With 3 channels present and 2 new ones, the new ones get 3 and 4.
            auto [ch, real] = build(existing, m, quint16(existing->groupChannels().size()));
            // NO would not do as a key here, since channels of different real devices can share a
            // number.
            if (existing->indexOfVirtualChannel(ch->VirtualChID) >= 0) {
                discardChannel(ch);
                continue;
            }
            if (place(existing, ch, real))
                ++added;
        }
        if (added == 0) {
            KVRegistryNotices::showTextId(480);
            return 0;
        }
        return 1;
    }
    auto *gd = new KVGroupDevice(device, quint16(group->groupDevices().size()), group);
    gd->m_isVirtual = true;
    if (!insertNewGroupDevice(gd, group, target))
        return 0;
    for (int m = 0; m < count; ++m) {
        auto [ch, real] = build(gd, m, quint16(m));
        place(gd, ch, real);
    }
    return 1;
}
