/*
 * Moves a node of the group tree to a place above or below a target node. moveItem picks the
 * method by the kind of the source; that method turns the target into a row, asks beginMoveRows,
 * and changes the lists only if Qt agrees. Groups and channels are reordered within their own
 * list, and no table is written for them. A group device may also change groups, and then its
 * database row is written before the tree changes. Success is 1 and failure is negative.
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
#include "SqlConnection.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

// ---------------------------------------------------------------- moves

int KVGroupsModel::moveItem(const QModelIndex &source, const QModelIndex &target, bool above)
{
    // The source index has to agree with where its node stands now; one that does not is refused
    // with -1 before a row number is taken from it. A target that yields no node gives -2.
    KVModel_Base *node = nodeFromIndex(source);
    if (!node || indexForNode(node) != source.siblingAtColumn(0))
        return -1;
    if (!nodeFromIndex(target))
        return -2;
    switch (nodeKind(source)) {
    case 1: return moveGroup(static_cast<KVGroup *>(node), target, above);
    case 2: return moveGroupDevice(static_cast<KVGroupDevice *>(node), target, above);
    case 3: return moveChannel(static_cast<KVGroupChannel *>(node), target, above);
    default: return -1;
    }
}

int KVGroupsModel::moveGroup(KVGroup *group, const QModelIndex &target, bool above)
{
    KVModel_Base *t = nodeFromIndex(target);
    // pos is the row to insert before, counted as the list stands before the move. For a target
    // group at row 2 it is 2 above and 3 below. A device or channel as target means the place
    // behind its group, whatever above says.
    int pos = 0;
    const int kind = nodeKind(target);
    if (kind == 1) {
        pos = groupRow(static_cast<KVGroup *>(t)) + (above ? 0 : 1);
    } else if (kind == 2) {
        pos = qMin(groupRow(static_cast<KVGroupDevice *>(t)->group()) + 1, int(m_groups.size()));
    } else {
        KVGroupDevice *gd = static_cast<KVGroupChannel *>(t)->groupDevice();
        pos = qMin(groupRow(gd ? gd->group() : nullptr) + 1, int(m_groups.size()));
    }
    const int from = groupRow(group);
    // Qt refuses a move that changes nothing: for a group at row 1, pos 1 and pos 2 both mean its
    // present place. The result is then -1 and m_groups has to stay as it is.
    if (pos < 0 || !beginMoveRows(QModelIndex(), from, from, QModelIndex(), pos)) {
        qCDebug(lcModel) << "beginMoveRows fail";
        return -1;
    }
    // beginMoveRows counts rows before the move, QList::move wants the final one. From 1 to pos 3
    // the group lands at 2, as its own departure shifts the rest up; from 3 to pos 1 it lands at
    // 1.
    m_groups.move(from, from < pos ? pos - 1 : pos);
    endMoveRows();
    return 1;
}

int KVGroupsModel::moveGroupDevice(KVGroupDevice *groupDevice, const QModelIndex &target,
                                   bool above)
{
    KVGroup *source = groupDevice->group();
    KVModel_Base *t = nodeFromIndex(target);
    KVGroup *dest = nullptr;
    int row = 0;
    const char *failText = "";
    // Set only when the target is a device of the same group. Such a move is plain reordering and
    // skips the database write below.
    bool withinSource = false;
    switch (nodeKind(target)) {
    case 1: {
        auto *tg = static_cast<KVGroup *>(t);
        // The place above a group is the end of the group before it, and without such a group the
        // move is refused. Below the group's line is the first row inside it.
        if (above) {
            dest = previousGroup(tg);
            if (!dest)
                return -1;
            row = dest->groupDevices().size();
        } else {
            dest = tg;
            row = 0;
        }
        failText = "dest is group ,move fail";
        break;
    }
    case 2: {
        auto *g = static_cast<KVGroupDevice *>(t);
        dest = g->group();
        const int r = dest->groupDevices().indexOf(g);
        row = above ? r : qMin(r + 1, int(dest->groupDevices().size()));
        withinSource = dest == source;
        failText = "dest is device ,move fail";
        break;
    }
    case 3: {
        KVGroupDevice *g = static_cast<KVGroupChannel *>(t)->groupDevice();
        dest = g ? g->group() : nullptr;
        if (!dest)
            return -1;
        // A group device cannot stand among channels, so it goes right behind the one that owns
        // the target channel.
        row = qMin(int(dest->groupDevices().indexOf(g)) + 1, int(dest->groupDevices().size()));
        failText = "dest channel move fail";
        break;
    }
    default:
        return -1;
    }
    // This comes before any write or row change, so a refusal leaves nothing to undo.
    if (dest->findDuplicate(groupDevice, 0) != 0) {
        KVRegistryNotices::showTextId(492);
        return -1;
    }
    const int from = source->groupDevices().indexOf(groupDevice);
    const QModelIndex srcParent = indexOfGroup(source);
    const QModelIndex dstParent = indexOfGroup(dest);

    if (!withinSource) {
        // The row is written first; the tree changes only once the database agrees.
        const qint64 oldGroupId = groupDevice->GroupID;
        groupDevice->GroupID = dest->ID;
        KVGroupDeviceTable table;
        if (!table.updateGroupDevice(groupDevice)) {
            groupDevice->GroupID = oldGroupId;
            qCWarning(lcModel) << "moving a group device failed: its row could not be written";
            return -1;
        }
        if (!beginMoveRows(srcParent, from, from, dstParent, row)) {
            qCDebug(lcModel) << failText;
            // The new group id is already in the database, so a refused move has to write the old
            // one back. Within one group the id never changed.
            if (dest != source) {
                groupDevice->GroupID = oldGroupId;
                table.updateGroupDevice(groupDevice);
            }
            return -1;
        }
        source->groupDevices().removeAt(from);
        // Taking the device out first shifts later rows of the same list: from 0 to row 2 it has
        // to go in at 1. In another group's list nothing has shifted and row holds.
        int insertAt = row;
        if (dest == source && from < row)
            --insertAt;
        dest->groupDevices().insert(insertAt, groupDevice);
        if (dest != source) {
            // The connections and the parent follow the new group; otherwise the old one would go
            // on receiving signals from a device it no longer lists.
            groupDevice->disconnect(source);
            groupDevice->setParent(dest);
            dest->connectGroupDevice(groupDevice);
        }
        endMoveRows();
    } else {
        if (!beginMoveRows(srcParent, from, from, dstParent, row)) {
            qCDebug(lcModel) << failText;
            return -1;
        }
        source->groupDevices().move(from, from < row ? row - 1 : row);
        endMoveRows();
    }
    KVRegistryNotices::groupDeviceModified(groupDevice);
    return 1;
}

int KVGroupsModel::moveChannel(KVGroupChannel *channel, const QModelIndex &target, bool above)
{
    KVGroupDevice *owner = channel->groupDevice();
    if (!owner)
        return -1;
    KVModel_Base *t = nodeFromIndex(target);
    const int from = owner->groupChannels().indexOf(channel);
    const int count = owner->groupChannels().size();
    const QModelIndex parentIndex = indexOfGroupDevice(owner);
    int row = -1;
    const char *failText = "";
    switch (nodeKind(target)) {
    case 3: {
        auto *other = static_cast<KVGroupChannel *>(t);
        // A channel stays under its own group device, so a target channel of another one is
        // refused.
        if (other->groupDevice() != owner)
            return -1;
        const int o = owner->groupChannels().indexOf(other);
        row = above ? o : qMin(o + 1, count);
        failText = "dest is channel move fail";
        break;
    }
    case 2: {
        auto *e = static_cast<KVGroupDevice *>(t);
        if (e == owner) {
            if (above)
                return -1;
            // Below the owner's own line is the place of its first channel.
            row = 0;
            failText = "dest is device move fail!";
        } else {
            if (!above)
                return -1;
            KVGroup *eg = e->group();
            const int ownerRow = eg ? eg->groupDevices().indexOf(owner) : -1;
            const int eRow = eg ? eg->groupDevices().indexOf(e) : -1;
            if (eRow != ownerRow + 1)
                return -1;
            row = count;
            failText = "dest is next device move fail!";
        }
        break;
    }
    case 1: {
        auto *tg = static_cast<KVGroup *>(t);
        KVGroup *og = owner->group();
        // The place above a group's line is also the end of the channel list just before it. With
        // og at row 2, tg has to be at row 3 and owner has to be the last device of og.
        if (!above || !og || groupRow(tg) != groupRow(og) + 1 || lastGroupDevice(og) != owner)
            return -1;
        row = count;
        failText = "dest is next device move fail!";
        break;
    }
    default:
        return -1;
    }
    if (!beginMoveRows(parentIndex, from, from, parentIndex, row)) {
        qCDebug(lcModel) << failText;
        return -1;
    }
    // The same shift as in moveGroup: with four channels, moving row 0 to the end has row 4 and
    // lands at 3.
    owner->groupChannels().move(from, from < row ? row - 1 : row);
    endMoveRows();
    return 1;
}
