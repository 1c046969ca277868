/*
 * Adds, renames, removes and sorts the nodes of a three-level tree of groups, group devices and
 * channels, keeping the database row, the node in memory and the rows announced to Qt views in
 * step. A typed name passes nameRefusal and is kept in the form NameRules::stored gives it. A
 * rename sets the node, writes the table and puts the old name back if the write fails. removeItem
 * deletes the table row first and touches the tree only once that has worked. The removals that
 * start from a device or a virtual channel hold scheduleMutex while nodes are freed;
 * destroyDevResponse and dropChannelRow take no lock themselves.
 */
#include "KVGroupsModel.h"

#include "VexaLog.h"

#include "KVChannelRight.h"
#include "KVChannelRemoval.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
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
#include "NameRules.h"
#include "SqlConnection.h"
#include "ValueInput.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

// ---------------------------------------------------------------- editing

QString KVGroupsModel::nameRefusal(const KVModel_Base *node, const QString &typed) const
{
    // An empty result means the name is accepted; otherwise it is the text to show. Both casts
    // give null for a null node, so the nullptr from addGroup falls through to the group rules,
    // just as a KVGroup node does.
    const auto *gd = qobject_cast<const KVGroupDevice *>(node);
    const auto *ch = qobject_cast<const KVGroupChannel *>(node);
    const int limit = gd ? NameRules::DeviceNameLimit
        : ch             ? NameRules::ChannelNameLimit
                         : NameRules::GroupNameLimit;
    // The checks run on the stored form, the same one the callers write afterwards, so a name
    // cannot pass here and then be kept in another shape.
    const QString name = NameRules::stored(typed);
    if (name.isEmpty())
        return getText(gd ? 958 : NameRules::EmptyText);
    if (const int bad = NameRules::refusal(name, limit))
        return ValueInput::nameReason(bad, limit);
    if (gd) {
        // A group device's name is its device's: free in its group and in the registry.
        if (const KVGroup *g = gd->group()) {
            // The node itself is passed over, so a device's present name is no clash within its
            // own group.
            for (const KVGroupDevice *other : g->groupDevices()) {
                if (other != gd && NameRules::sameName(other->Name, name))
                    return getText(488);
            }
        }
        // The registry is asked only for group devices that are not virtual, and only while a
        // devices model exists; otherwise the check within the group decides alone.
        const KVDevicesModel *devices = KVDevicesModel::current();
        if (!gd->m_isVirtual && devices
            && devices->isNameOrDeviceIdTaken(gd->DeviceID, name, true))
            return getText(959);
        return QString();
    }
    if (ch) {
        // A channel name has to be free among the channels of its own group device; the same name
        // under another group device is accepted. A channel without an owner has nothing to be
        // compared with.
        if (const KVGroupDevice *owner = ch->groupDevice()) {
            for (const KVGroupChannel *other : owner->groupChannels()) {
                if (other != ch && NameRules::sameName(other->Name, name))
                    return getText(586);
            }
        }
        return QString();
    }
    // A group's own name counts as taken, as another group's does.
    return groupNameExists(name) ? getText(475) : QString();
}

// Returns the new group, or null when the name is refused or the insert fails, and the reason has
// then been shown. The database row is written before the tree is touched, so a failed insert only
// has to delete an object that no view has seen.
KVGroup *KVGroupsModel::addGroup(const QString &typed)
{
    if (const QString refusal = nameRefusal(nullptr, typed); !refusal.isEmpty()) {
        KVRegistryNotices::showText(refusal);
        return nullptr;
    }
    const QString name = NameRules::stored(typed);
    // The second argument is the row the group is about to take: with three groups in rows 0 to 2
    // it is 3.
    auto *group = new KVGroup(name, quint16(m_groups.size()));
    KVGroupTable table;
    if (!table.insertGroup(group)) {
        delete group;
        KVRegistryNotices::showTextId(476);
        return nullptr;
    }
    KVRegistryNotices::groupAdded(group);
    connect(group, &KVGroup::checkStateChange, this, &KVGroupsModel::checkStateChangeResponce);
    // First and last row are both the current size because one group goes to the end. The size has
    // to be read before the append, while it is still the index of the new row.
    beginInsertRows(QModelIndex(), m_groups.size(), m_groups.size());
    group->setParent(this);
    m_groups.append(group);
    endInsertRows();
    return group;
}

// Returns 0 when done, -1 when the name is refused or a write fails, -2 when the index has no node
// and -3 when the node is none of the three kinds. The name is set in the node before the write
// because the table classes are handed the node itself.
int KVGroupsModel::renameItem(const QModelIndex &index, const QString &typed)
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node) {
        KVRegistryNotices::showTextId(486);
        return -2;
    }
    auto *g = qobject_cast<KVGroup *>(node);
    auto *gd = qobject_cast<KVGroupDevice *>(node);
    auto *ch = qobject_cast<KVGroupChannel *>(node);
    if (!g && !gd && !ch)
        return -3;
    // Every name of the tree by the rule of its kind of name, kept as the rule stores it.
    if (const QString refusal = nameRefusal(node, typed); !refusal.isEmpty()) {
        KVRegistryNotices::showText(refusal);
        return -1;
    }
    const QString name = NameRules::stored(typed);
    if (g) {
        const QString old = g->Name;
        g->Name = name;
        KVGroupTable table;
        if (!table.updateGroup(g)) {
            // The tree keeps showing what the database holds.
            g->Name = old;
            refreshNode(g);
            KVRegistryNotices::showTextId(487);
            return -1;
        }
        refreshNode(g);
        emit modifyItemRequest(OBJECT_GROUP, g->ID, name);
        KVRegistryNotices::groupModified(g);
        return 0;
    }
    if (gd) {
        if (gd->m_isVirtual) {
            // The sweep passes over group devices of virtual devices, which would leave the
            // operator's new name unapplied; such a node is renamed on its own.
            return storeGroupDeviceName(gd, name) ? 0 : -1;
        }
        // A device can stand in several groups, so renaming one of its nodes renames the others as
        // well, together with its channels inside virtual group devices.
        return renameSweep(gd->DeviceID, name);
    }
    const QString old = ch->Name;
    ch->Name = name;
    KVGroupChannelTable table;
    if (!table.updateChannel(ch)) {
        ch->Name = old;
        refreshNode(ch);
        return -1;
    }
    refreshNode(ch);
    KVRegistryNotices::channelModified(ch);
    emit modifyItemRequest(OBJECT_CHANNEL, ch->ID, name);
    return 0;
}

// A null device name selects the form with one place marker, for the number. Any other name, even
// an empty one that is not null, fills two markers, name first and number second, so textId has to
// fit the form asked for.
QString KVGroupsModel::channelName(int textId, const QString &deviceName, int number) const
{
    if (deviceName.isNull())
        return getText(textId).arg(number);
    return getText(textId).arg(deviceName).arg(number);
}

// Names a group device in memory and in the database; a refused write keeps the old name in
// both.
bool KVGroupsModel::storeGroupDeviceName(KVGroupDevice *gd, const QString &name)
{
    const QString old = gd->Name;
    gd->Name = name;
    KVGroupDeviceTable table;
    if (!table.updateGroupDevice(gd)) {
        gd->Name = old;
        refreshNode(gd);
        KVRegistryNotices::showTextId(489);
        return false;
    }
    // Signal and notice go out only after the write has succeeded, so listeners never hear of a
    // name that was put back.
    refreshNode(gd);
    emit modifyItemRequest(OBJECT_GROUP_DEVICE, gd->ID, name);
    KVRegistryNotices::groupDeviceModified(gd);
    return true;
}

// Carries a device's new name through the whole tree. An ordinary group device takes the name
// itself; in a virtual one, the channels that come from the device get a name built from it. A
// channel that cannot be written is skipped with its old name, while a failed group device ends
// the sweep with -1 and the nodes already handled stay renamed.
int KVGroupsModel::renameSweep(qint64 deviceId, const QString &name)
{
    KVGroupChannelTable channelTable;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            if (gd->m_isVirtual) {
                for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                    if (!ch->m_device || ch->m_device->ID != deviceId)
                        continue;
                    const QString old = ch->Name;
                    // NO counts from zero and the shown number from one: the name Gate and NO 2
                    // give text 1489 followed by (Gate_3). Whatever name the channel had before is
                    // replaced.
                    ch->Name = QStringLiteral("%1(%2_%3)")
                                   .arg(getText(1489), name)
                                   .arg(int(ch->NO) + 1);
                    if (!channelTable.updateChannel(ch)) {
                        ch->Name = old;
                        continue;
                    }
                    refreshNode(ch);
                    KVRegistryNotices::channelModified(ch);
                    emit modifyItemRequest(OBJECT_CHANNEL, ch->ID, name);
                }
                continue;
            }
            if (gd->DeviceID != deviceId)
                continue;
            if (!storeGroupDeviceName(gd, name))
                return -1;
        }
    }
    return 0;
}

// The name is taken as given, without the nameRefusal check that renameItem makes, so the caller
// answers for it. An id of zero or less is turned down with -1 before the sweep.
int KVGroupsModel::renameDeviceNodes(qint64 deviceId, const QString &name)
{
    if (deviceId <= 0)
        return -1;
    return renameSweep(deviceId, name);
}

// Stops at the first virtual group device that points at this device, comparing pointers and not
// ids. The result is also 0 when the tree holds no such node, since there is nothing to rename
// then.
int KVGroupsModel::renameVirtualDeviceNode(KVDevice *virtualDevice, const QString &name)
{
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            if (!gd->m_isVirtual || gd->m_device != virtualDevice)
                continue;
            return storeGroupDeviceName(gd, name) ? 0 : -1;
        }
    }
    return 0;
}

// Does nothing while there is no current user right object, so the removal code can call it
// without asking first.
static void forgetChannelRights(const QList<int> &ids)
{
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!right)
        return;
    for (int id : ids)
        right->forgetGroupChannelId(id);
}

// A failed table delete returns a negative code with the tree untouched. Once the delete has
// worked the branch runs to its end: rows are announced, whatever depends on the channels is told,
// and the node is unlinked and deleted between the begin and end calls.
int KVGroupsModel::removeItem(const QModelIndex &index)
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node) {
        KVRegistryNotices::showTextId(486);
        return -2;
    }
    const int kind = nodeKind(index);
    if (kind == 1) {
        auto *g = static_cast<KVGroup *>(node);
        KVGroupTable table;
        if (!table.deleteGroup(g))
            return -1;
        const int row = groupRow(g);
        beginRemoveRows(QModelIndex(), row, row);
        // The ids are gathered while the channels still exist, because the loop below destroys
        // them and both the signal and the rights need the ids.
        const QList<int> ids = channelIdsOfGroup(g);
        emit deleteItemForhotSpotDeleted(ids);
        forgetChannelRights(ids);
        // Backwards, because each pass shortens the list: taking index 2 of three devices leaves 1
        // and 0 where they were.
        for (int i = g->groupDevices().size() - 1; i >= 0; --i) {
            KVGroupDevice *gd = g->groupDevices().at(i);
            m_groupDeviceHash.remove(int(gd->ID));
            if (!gd->groupChannels().isEmpty())
                gd->removeAllChannels();
            gd->setAlarmForwarding(false);
            g->removeGroupDevice(gd);
        }
        m_groups.removeAt(row);
        // Cutting the connection before the delete keeps anything the group emits while it is
        // destroyed from reaching a model that no longer lists it.
        g->disconnect(this);
        g->setParent(nullptr);
        delete g;
        endRemoveRows();
        return 0;
    }
    if (kind == 2) {
        auto *gd = static_cast<KVGroupDevice *>(node);
        KVGroupDeviceTable table;
        if (!table.deleteGroupDevice(gd))
            return -2;
        KVGroup *g = gd->group();
        // The hash is keyed by the node's id, so its entry has to go while gd can still be read;
        // left behind, it would outlive the node.
        m_groupDeviceHash.remove(int(gd->ID));
        gd->setAlarmForwarding(false);
        const int row = g->groupDevices().indexOf(gd);
        beginRemoveRows(indexOfGroup(g), row, row);
        const QList<int> ids = channelIdsOfGroupDevice(gd);
        emit deleteItemForhotSpotDeleted(ids);
        forgetChannelRights(ids);
        if (!gd->groupChannels().isEmpty())
            gd->removeAllChannels();
        g->groupDevices().removeAt(row);
        gd->disconnect(g);
        gd->setParent(nullptr);
        delete gd;
        endRemoveRows();
        return 0;
    }
    if (kind == 3) {
        auto *ch = static_cast<KVGroupChannel *>(node);
        KVGroupDevice *gd = ch->groupDevice();
        KVGroupChannelTable table;
        if (!gd || !table.deleteChannel(ch))
            return -1;
        dropChannelRow(gd, ch);
        return 0;
    }
    return -1;
}

// Orders the groups by name with case counting, so Zoo comes before attic, and groups with equal
// names keep their order. Each group then sorts its own devices. No table is written here.
void KVGroupsModel::sortGroups()
{
    // Views keep persistent indexes (selection, expansion): they follow their nodes.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // A persistent index holds a row number that the sort makes stale. Each one is therefore
    // traded for its node, which stays the same object, and looked up again afterwards.
    QList<KVModel_Base *> nodes;
    for (const QModelIndex &idx : before)
        nodes.append(nodeFromIndex(idx));
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const KVGroup *a, const KVGroup *b) {
        return QString::compare(a->Name, b->Name, Qt::CaseSensitive) < 0;
    });
    for (KVGroup *g : std::as_const(m_groups))
        g->sortGroupDevices();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        // The looked-up index is moved back to the column the old one had. A node that is not
        // found still adds an invalid index, because changePersistentIndexList pairs the two lists
        // by position and a gap would shift the rest.
        const QModelIndex moved = indexForNode(nodes.at(i));
        after.append(moved.isValid() ? moved.siblingAtColumn(before.at(i).column()) : moved);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Takes one group device and its channels out of the tree. A null node, or one that its group or
// the model does not list, is logged and left alone. The caller is responsible for locking, as
// removeDeviceNodes shows.
void KVGroupsModel::destroyDevResponse(KVGroupDevice *groupDevice)
{
    KVGroup *g = groupDevice ? groupDevice->group() : nullptr;
    if (!g || groupRow(g) < 0) {
        qCDebug(lcModel) << "invalid group";
        return;
    }
    const int row = g->groupDevices().indexOf(groupDevice);
    if (row < 0) {
        qCDebug(lcModel) << "invalid device";
        return;
    }
    m_groupDeviceHash.remove(int(groupDevice->ID));
    beginRemoveRows(indexOfGroup(g), row, row);
    if (!groupDevice->groupChannels().isEmpty()) {
        const QList<int> ids = channelIdsOfGroupDevice(groupDevice);
        emit deleteItemForhotSpotDeleted(ids);
        forgetChannelRights(ids);
        groupDevice->removeAllChannels();
    }
    if (!g->removeGroupDevice(groupDevice)) {
        // The row may already be gone with its device; the node must go all the same so that
        // nothing keeps pointing at the device.
        g->groupDevices().removeAll(groupDevice);
        groupDevice->setAlarmForwarding(false);
        groupDevice->disconnect(g);
        groupDevice->setParent(nullptr);
        delete groupDevice;
    }
    endRemoveRows();
}

// Walks a list gathered beforehand, because destroyDevResponse takes nodes out of the groups' own
// lists on the way. The lock covers the whole loop, as these channels too may be named by
// recording strategies.
void KVGroupsModel::removeDeviceNodes(KVDevice *device)
{
    if (!device)
        return;
    QMutexLocker locker(&KVTreeServices::scheduleMutex());
    const QList<KVGroupDevice *> list = groupDevicesOfDevice(device);
    for (KVGroupDevice *gd : list)
        destroyDevResponse(gd);
}

void KVGroupsModel::removeChannelsBeyondCount(KVDevice *device)
{
    if (!device)
        return;
    // The recorder thread walks strategies naming these channels: schedule manager first,
    // recorder second, as everywhere.
    QMutexLocker locker(&KVTreeServices::scheduleMutex());
    SqlTransaction transaction;
    KVGroupChannelTable table;
    const qint64 id = device->ID;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            if (!gd->m_device || gd->m_device->ID != id)
                continue;
            const quint32 channelNum = gd->m_device->ChannelNum;
            // Backwards, as dropChannelRow removes the entry at i and moves up those behind it.
            for (int i = gd->groupChannels().size() - 1; i >= 0; --i) {
                KVGroupChannel *ch = gd->groupChannels().at(i);
                // NO counts from zero: with a ChannelNum of 4, channels 0 to 3 stay and those from
                // 4 upwards go.
                if (ch->NO < channelNum)
                    continue;
                // When the delete fails the node stays, so the tree still shows what the table
                // holds.
                if (!table.deleteChannel(ch))
                    continue;
                dropChannelRow(gd, ch);
            }
        }
    }
}

// The channel has to be in gd's list, since its row is looked up there, and the caller must not
// use ch afterwards. Release comes first, while the channel is still listed and linked to its
// parent.
void KVGroupsModel::dropChannelRow(KVGroupDevice *gd, KVGroupChannel *ch)
{
    // A channel whose row is already deleted lets go of everything a removed one does.
    KVChannelRemoval::release(ch, false);
    const int row = gd->groupChannels().indexOf(ch);
    beginRemoveRows(indexOfGroupDevice(gd), row, row);
    emit deleteItemForhotSpotDeleted(QList<int>{int(ch->ID)});
    gd->groupChannels().removeAt(row);
    ch->disconnect(gd);
    ch->setParent(nullptr);
    delete ch;
    endRemoveRows();
}

// For a device without a zero channel, turns a node numbered ZeroChannelNo into an ordinary
// channel or removes it. With a storedChannelNum of 8 the node becomes NO 7, provided no channel
// holds 7 yet. With 0 the sum gives -1, which is no channel, so the node goes.
void KVGroupsModel::reconcileZeroChannel(KVDevice *device, quint32 storedChannelNum)
{
    if (!device || device->hasZeroChannel())
        return;
    QMutexLocker locker(&KVTreeServices::scheduleMutex());
    KVGroupChannelTable table;
    const QString zeroName = channelName(477, QString(), 0);
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            if (gd->m_isVirtual || gd->m_device != device)
                continue;
            KVGroupChannel *ch = gd->channelByNo(KVGroupChannel::ZeroChannelNo);
            if (!ch)
                continue;
            const int no = int(storedChannelNum) - 1;
            const int row = gd->groupChannels().indexOf(ch);
            if (no >= 0 && no < KVGroupChannel::ZeroChannelNo && !gd->channelByNo(no)) {
                const QString oldName = ch->Name;
                ch->NO = quint16(no);
                // Only the default name of a zero channel is replaced, by the default for the new
                // number, which is 8 for NO 7. A name given by hand stays.
                if (ch->Name == zeroName)
                    ch->Name = channelName(477, QString(), no + 1);
                // Number and name go back together, so after a failed write the node is still a
                // zero channel that a later call can find.
                if (!table.updateChannelNo(ch)) {
                    ch->NO = KVGroupChannel::ZeroChannelNo;
                    ch->Name = oldName;
                    continue;
                }
                // The row looked up earlier still holds, because renumbering does not move the
                // channel within the list.
                const QModelIndex idx = index(row, 0, indexOfGroupDevice(gd));
                emit dataChanged(idx, idx);
                continue;
            }
            // No ordinary channel is free for it: a phantom either way, so it goes.
            if (!table.deleteChannel(ch))
                continue;
            dropChannelRow(gd, ch);
        }
    }
}

// An id of -1 means none and ends the call before the lock is taken. Only virtual group devices on
// the given device are searched, and their channels with another VirtualChID stay.
void KVGroupsModel::removeVirtualChannel(qint64 virtualDeviceId, qint64 virtualChId)
{
    if (virtualDeviceId == -1 || virtualChId == -1)
        return;
    QMutexLocker locker(&KVTreeServices::scheduleMutex());
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            if (!gd->m_isVirtual || !gd->m_device
                || gd->m_device->ID != virtualDeviceId)
                continue;
            const int row = gd->indexOfVirtualChannel(quint64(virtualChId));
            if (row < 0)
                continue;
            emit deleteItemForhotSpotDeleted(QList<int>{int(gd->groupChannels().at(row)->ID)});
            // Every channel showing that virtual channel goes; rows are announced one by one.
            for (int i = gd->groupChannels().size() - 1; i >= 0; --i) {
                KVGroupChannel *ch = gd->groupChannels().at(i);
                if (!ch->m_isVirtual || ch->VirtualChID != quint64(virtualChId))
                    continue;
                beginRemoveRows(indexOfGroupDevice(gd), i, i);
                // No table is called directly here, and release gets true, where dropChannelRow
                // passes false for a row that is already deleted.
                KVChannelRemoval::release(ch, true);
                gd->groupChannels().removeAt(i);
                ch->disconnect(gd);
                ch->setParent(nullptr);
                delete ch;
                endRemoveRows();
            }
        }
    }
}
