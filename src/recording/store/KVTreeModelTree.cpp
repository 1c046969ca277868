// The rows of the local record tree: group, device and channel for every channel that has
// record files, with the check boxes of the channels ticked for local playback.
#include "KVTreeModel.h"

#include "KVCurUserRight.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "RecordingLog.h"

#include <QDebug>

#include <climits>

namespace {
// A valid index carries its row's node, a group, a device or a channel, in the internal pointer.
// Null stands for the invisible root above the groups, and callers tell the kinds apart with
// qobject_cast.
KVModel_Base *nodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<KVModel_Base *>(index.internalPointer()) : nullptr;
}

// A language file without the place holder still names the row by its number.
QString withNumber(int textId, qint64 n)
{
    // With n = 7, the text "Row %1" gives "Row 7", and so does the text "Row" without the place
    // holder.
    const QString text = getText(textId);
    return text.contains(QLatin1String("%1")) ? text.arg(n)
                                             : text + QLatin1Char(' ') + QString::number(n);
}

// May be null, so the helpers below check it and then answer as if the group, device or channel
// were gone from the group tree.
KVGroupsModel *groupsModel()
{
    return KVGroupsModel::current();
}

KVGroupDevice *modelGroupDevice(qint64 id)
{
    KVGroupsModel *groups = groupsModel();
    return groups ? groups->groupDeviceById(int(id)) : nullptr;
}

// Accepts a null device and answers null for it, so the result of modelGroupDevice() can be passed
// straight in.
KVGroupChannel *modelChannel(const KVGroupDevice *groupDevice, qint64 id)
{
    KVGroupsModel *groups = groupsModel();
    return groups && groupDevice ? groups->channelOfGroupDevice(groupDevice, id) : nullptr;
}

// A group's place in the group tree's own order; after every group there, a group gone from it
// (the records of a deleted group).
int treeRank(const KVGroup *group)
{
    KVGroupsModel *groups = groupsModel();
    const QList<KVGroup *> order = groups ? groups->groups() : QList<KVGroup *>();
    // A null group or a negative ID, such as the -1 given by groupFor(), skips the search and
    // takes the last rank.
    for (int i = 0; group && group->ID >= 0 && i < order.size(); ++i) {
        if (order.at(i)->ID == group->ID)
            return i;
    }
    return INT_MAX;
}
} // namespace

QModelIndex KVTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks the row against rowCount(), which keeps the at() calls below within their
    // lists.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    KVModel_Base *node = nodeOf(parent);
    if (!node)
        return createIndex(row, column, m_groups.at(row));
    if (auto *group = qobject_cast<KVGroup *>(node))
        return createIndex(row, column, group->groupDevices().at(row));
    if (auto *device = qobject_cast<KVGroupDevice *>(node))
        return createIndex(row, column, device->groupChannels().at(row));
    return QModelIndex();
}

// The parent comes from the node's QObject parent, but counts only while that parent still lists
// the node. A node taken out by delRecordFileUpdateTree() has no parent left and gives an invalid
// index.
QModelIndex KVTreeModel::parent(const QModelIndex &child) const
{
    KVModel_Base *node = nodeOf(child);
    if (!node || qobject_cast<KVGroup *>(node))
        return QModelIndex();
    if (auto *device = qobject_cast<KVGroupDevice *>(node)) {
        auto *group = qobject_cast<KVGroup *>(device->parent());
        const int row = m_groups.indexOf(group);
        // A failed cast leaves group null, which is not in m_groups and gives row -1, so group is
        // dereferenced only after it was found.
        if (row < 0 || !group->groupDevices().contains(device))
            return QModelIndex();
        return createIndex(row, 0, group);
    }
    if (auto *channel = qobject_cast<KVGroupChannel *>(node)) {
        auto *device = qobject_cast<KVGroupDevice *>(channel->parent());
        if (!device || !device->groupChannels().contains(channel))
            return QModelIndex();
        return indexOfDevice(device);
    }
    return QModelIndex();
}

int KVTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    KVModel_Base *node = nodeOf(parent);
    if (!node)
        return int(m_groups.size());
    if (auto *group = qobject_cast<KVGroup *>(node))
        return int(group->groupDevices().size());
    if (auto *device = qobject_cast<KVGroupDevice *>(node))
        return int(device->groupChannels().size());
    return 0;
}

QVariant KVTreeModel::data(const QModelIndex &index, int role) const
{
    KVModel_Base *node = nodeOf(index);
    if (!node)
        return QVariant();
    auto *group = qobject_cast<KVGroup *>(node);
    auto *device = qobject_cast<KVGroupDevice *>(node);
    auto *channel = qobject_cast<KVGroupChannel *>(node);
    switch (role) {
    case Qt::DisplayRole:
    // A narrow tree cuts long names: the whole name shows when the pointer rests on it.
    case Qt::ToolTipRole:
        return group ? group->Name : device ? device->Name : channel ? channel->Name : QVariant();
    case kCheckRole:
        if (channel)
            return int(channel->checkState());
        return noCheckBoxText();
    case Qt::DecorationRole:
        return group ? m_groupIcon : device ? m_deviceIcon : channel ? m_channelIcon : QVariant();
    default:
        return QVariant();
    }
}

// A tick is held twice, in the channel's own check state and in m_checkedChannels, and both
// branches below change the two together. The playback right is asked for before unticking as well
// as before ticking.
bool KVTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != kCheckRole || index.column() != 0)
        return false;
    auto *channel = qobject_cast<KVGroupChannel *>(nodeOf(index));
    if (!channel)
        return true;
    const KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    if (!rights || !rights->canLocalPlayback(channel)) {
        KVRegistryNotices::showTextId(1482);
        return false;
    }
    const int state = value.toInt();
    if (state == Qt::Unchecked) {
        // A channel that is not in the list has nothing to untick: no state changes and no signal
        // goes out.
        if (!m_checkedChannels.removeOne(channel))
            return false;
        channel->setCheckState(Qt::Unchecked);
    } else if (state == Qt::Checked) {
        // With the list full the tick is dropped, yet the signals below still go out, so a view
        // reads the unchanged state again instead of keeping the tick it asked for.
        if (m_checkedChannels.size() < kMaxCheckedChannels) {
            m_checkedChannels.append(channel);
            channel->setCheckState(Qt::Checked);
        }
    }
    emit dataChanged(index, index, {kCheckRole});
    emit LocalRecordChannleCheckBoxChange();
    return true;
}

QVariant KVTreeModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::ItemFlags KVTreeModel::flags(const QModelIndex &) const
{
    // Groups and devices get the same flags as channels; it is setData() that decides which rows
    // take a tick.
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

// The row number is looked up in the device's present list, not stored, so it stays right after
// rows are removed. A channel detached from its device gives an invalid index.
QModelIndex KVTreeModel::indexForItem(KVGroupChannel *channel) const
{
    if (!channel)
        return QModelIndex();
    auto *device = qobject_cast<KVGroupDevice *>(channel->parent());
    const int row = device ? int(device->groupChannels().indexOf(channel)) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, channel);
}

// 0 for no row, 1 for a group, 2 for a device and 3 for what remains, the channels.
int KVTreeModel::nodeType(const QModelIndex &index) const
{
    KVModel_Base *node = nodeOf(index);
    if (!node)
        return 0;
    if (qobject_cast<KVGroup *>(node))
        return 1;
    return qobject_cast<KVGroupDevice *>(node) ? 2 : 3;
}

// Does not send LocalRecordChannleCheckBoxChange(); the caller sends it once its own work is done.
// The list is emptied after the loop, so a slot run by dataChanged still finds these channels
// through isChannelIdChecked().
void KVTreeModel::clearChecks()
{
    for (KVGroupChannel *channel : std::as_const(m_checkedChannels)) {
        // Straight to the value: the group model refreshes its own rows when asked.
        channel->KVModel_Base::setCheckState(Qt::Unchecked);
        // A ticked channel may have lost its row since, because delRecordFileUpdateTree() leaves
        // it in this list. Its state is reset all the same, but there is no row to announce.
        const QModelIndex index = indexForItem(channel);
        if (index.isValid())
            emit dataChanged(index, index, {kCheckRole});
    }
    m_checkedChannels.clear();
}

// Both ids must match: the same channel id under another device does not count.
bool KVTreeModel::isChannelIdChecked(qint64 groupDeviceId, qint64 channelId) const
{
    for (const KVGroupChannel *channel : m_checkedChannels) {
        if (channel->ID == channelId && channel->GroupDeviceID == groupDeviceId)
            return true;
    }
    return false;
}

// Deleting a group deletes the devices and channels below it as its QObject children. The detached
// nodes have no parent to free them and are deleted on their own. No model signal is sent and
// m_checkedChannels is not touched, so a caller has to deal with both before the pointers die.
void KVTreeModel::clearTree()
{
    qDeleteAll(m_groups);
    m_groups.clear();
    qDeleteAll(m_detachedNodes);
    m_detachedNodes.clear();
}

// Key -1 finds the row that groupFor() makes for records without a known group.
KVGroup *KVTreeModel::findGroup(int key) const
{
    for (KVGroup *group : m_groups) {
        if (group->ID == qint64(key))
            return group;
    }
    return nullptr;
}

// Looks through all the groups, so a device's row is found whichever group it stands under.
KVGroupDevice *KVTreeModel::findDevice(int key) const
{
    for (KVGroup *group : m_groups) {
        for (KVGroupDevice *device : group->groupDevices()) {
            if (device->ID == qint64(key))
                return device;
        }
    }
    return nullptr;
}

KVGroupChannel *KVTreeModel::findChannel(const KVGroupDevice *device, int key)
{
    for (KVGroupChannel *channel : device->groupChannels()) {
        if (channel->ID == qint64(key))
            return channel;
    }
    return nullptr;
}

QModelIndex KVTreeModel::indexOfGroup(KVGroup *group) const
{
    const int row = int(m_groups.indexOf(group));
    return row < 0 ? QModelIndex() : createIndex(row, 0, group);
}

QModelIndex KVTreeModel::indexOfDevice(KVGroupDevice *device) const
{
    auto *group = qobject_cast<KVGroup *>(device->parent());
    const int row = group ? int(group->groupDevices().indexOf(device)) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, device);
}

void KVTreeModel::appendGroupRow(KVGroup *group)
{
    // Compares pointers, not IDs; callers look for a row with the same ID before they make a new
    // group.
    if (m_groups.contains(group))
        return;
    // In the order every other page shows the groups in, whatever record came first.
    const int rank = treeRank(group);
    int row = int(m_groups.size());
    // The new row goes before the first group of a higher rank. With ranks 0, 3 and INT_MAX in the
    // tree, a group of rank 2 lands in row 1. Equal ranks do not count as higher, so a further
    // unknown group goes to the end.
    for (int i = 0; i < m_groups.size(); ++i) {
        if (treeRank(m_groups.at(i)) > rank) {
            row = i;
            break;
        }
    }
    beginInsertRows(QModelIndex(), row, row);
    m_groups.insert(row, group);
    endInsertRows();
}

KVGroupDevice *KVTreeModel::appendDevice(KVGroup *group, const QString &name, qint64 id)
{
    auto *device = new KVGroupDevice(name, id, group);
    const int row = int(group->groupDevices().size());
    // The group must already be in m_groups: otherwise its index is invalid and the new row would
    // be announced at the top level.
    beginInsertRows(indexOfGroup(group), row, row);
    group->groupDevices().append(device);
    endInsertRows();
    return device;
}

void KVTreeModel::appendChannel(KVGroupDevice *device, const QString &name, qint64 id,
                                const KVGroupChannel *modelChannel)
{
    // The device becomes the QObject parent, which parent(), indexForItem() and the freeing in
    // clearTree() all depend on.
    auto *channel = new KVGroupChannel(name, id, device);
    // Playback names its snapshots and clips and words its toasts by the channel's number and
    // device, so the row carries them from the group tree's channel.
    if (modelChannel) {
        channel->NO = modelChannel->NO;
        channel->GroupDeviceID = modelChannel->GroupDeviceID;
        channel->m_device = modelChannel->m_device;
    }
    const int row = int(device->groupChannels().size());
    beginInsertRows(indexOfDevice(device), row, row);
    device->groupChannels().append(channel);
    endInsertRows();
}

// Finds or makes the tree's own group object for a group of the group tree; the two trees do not
// share nodes. Records whose group is unknown all pass null and meet under the one row with ID -1.
KVGroup *KVTreeModel::groupFor(const KVGroup *modelGroup)
{
    const int key = modelGroup ? int(modelGroup->ID) : -1;
    if (KVGroup *group = findGroup(key))
        return group;
    KVGroup *group = nullptr;
    if (modelGroup) {
        group = new KVGroup(modelGroup, nullptr);
    } else {
        group = new KVGroup;
        group->ID = -1;
        group->Name = deletedGroupName();
    }
    appendGroupRow(group);
    return group;
}

// Used when the tree is filled from the index of record files. A device or channel missing from
// the group tree still gets a row, named by its number, so its recordings stay reachable.
void KVTreeModel::addRecordFileToTree(const KVLocalRecordFileInfo *file)
{
    const KVGroupDevice *groupDevice = modelGroupDevice(file->GroupDevId);
    KVGroup *group = groupFor(groupDevice ? groupDevice->group() : nullptr);
    KVGroupDevice *device = findDevice(int(file->GroupDevId));
    if (!device) {
        const QString name = groupDevice ? groupDevice->Name
                                         : withNumber(541, file->GroupDevId);
        device = appendDevice(group, name, file->GroupDevId);
    }
    QString name = withNumber(542, file->ChannelId);
    const KVGroupChannel *channel = modelChannel(groupDevice, file->ChannelId);
    if (channel)
        name = channel->Name;
    // One row serves all the files of a channel: the second file of the same device and channel
    // finds both rows and adds nothing.
    if (!findChannel(device, int(file->ChannelId)))
        appendChannel(device, name, file->ChannelId, channel);
}

// Adds the rows for one record file to a standing tree. Unlike addRecordFileToTree(), it does
// nothing for a device gone from the group tree, makes no numbered names, and appends the channel
// without looking for a row it may already have.
void KVTreeModel::addRecordFileUpdateTree(const KVLocalRecordFileInfo *file)
{
    const KVGroupDevice *groupDevice = modelGroupDevice(file->GroupDevId);
    if (!groupDevice)
        return;
    const KVGroupChannel *modelCh = modelChannel(groupDevice, file->ChannelId);
    for (KVGroup *group : std::as_const(m_groups)) {
        for (KVGroupDevice *device : group->groupDevices()) {
            if (device->ID != file->GroupDevId)
                continue;
            if (modelCh) {
                qCDebug(lcRecording) << "addRecordFileUpdateTree" << file->ChannelId;
                appendChannel(device, modelCh->Name, file->ChannelId, modelCh);
            }
            // The device has its row already, so the search ends here even when no channel was
            // added; going on would make a second device row.
            return;
        }
    }
    KVGroup *modelGroup = groupDevice->group();
    if (!modelGroup)
        return;
    KVGroup *group = nullptr;
    for (KVGroup *g : std::as_const(m_groups)) {
        if (g->ID == modelGroup->ID) {
            group = g;
            break;
        }
    }
    if (!group) {
        group = new KVGroup(modelGroup, nullptr);
        appendGroupRow(group);
    }
    KVGroupDevice *device = appendDevice(group, groupDevice->Name, file->GroupDevId);
    if (modelCh)
        appendChannel(device, modelCh->Name, file->ChannelId, modelCh);
}

void KVTreeModel::delRecordFileUpdateTree(const KVLocalRecordFileInfo *file)
{
    KVGroupDevice *device = findDevice(int(file->GroupDevId));
    if (!device)
        return;
    // A device does not stay without channels: its row leaves together with its last one. The
    // group's row stays, even when it has no devices left.
    if (device->groupChannels().size() == 1) {
        auto *group = qobject_cast<KVGroup *>(device->parent());
        const int row = int(group->groupDevices().indexOf(device));
        beginRemoveRows(indexOfGroup(group), row, row);
        group->groupDevices().removeAt(row);
        KVGroupChannel *channel = device->groupChannels().takeFirst();
        // Without a parent the nodes no longer die with their group. They wait in m_detachedNodes
        // until clearTree(), because m_checkedChannels may still point to the channel.
        channel->setParent(nullptr);
        device->setParent(nullptr);
        m_detachedNodes << channel << device;
        endRemoveRows();
        return;
    }
    const QList<KVGroupChannel *> &channels = device->groupChannels();
    for (int row = int(channels.size()) - 1; row >= 0; --row) {
        KVGroupChannel *channel = channels.at(row);
        // The id is narrowed to int just as findChannel() does it, so both match the same rows.
        if (channel->ID != qint64(int(file->ChannelId)))
            continue;
        beginRemoveRows(indexOfDevice(device), row, row);
        device->groupChannels().removeAt(row);
        channel->setParent(nullptr);
        m_detachedNodes << channel;
        endRemoveRows();
        return;
    }
}

// Only the row's name changes; a renamed group keeps its place. An id that has no row here is
// ignored.
void KVTreeModel::modifyItemResponse(OBJECT_TYPE_E type, qint64 id, QString name)
{
    const int key = int(id);
    if (type == OBJECT_GROUP) {
        if (KVGroup *group = findGroup(key)) {
            group->Name = name;
            const QModelIndex index = indexOfGroup(group);
            emit dataChanged(index, index);
        }
    } else if (type == OBJECT_GROUP_DEVICE) {
        if (KVGroupDevice *device = findDevice(key)) {
            device->Name = name;
            const QModelIndex index = indexOfDevice(device);
            emit dataChanged(index, index);
        }
    } else if (type == OBJECT_CHANNEL) {
        // The rename brings no device id, so the search does not stop at the first hit: every row
        // with this channel id takes the name.
        for (KVGroup *group : std::as_const(m_groups)) {
            for (KVGroupDevice *device : group->groupDevices()) {
                for (KVGroupChannel *channel : device->groupChannels()) {
                    if (channel->ID != qint64(key))
                        continue;
                    channel->Name = name;
                    const QModelIndex index = indexForItem(channel);
                    emit dataChanged(index, index);
                }
            }
        }
    }
}

void KVTreeModel::recordVideoFilePathChange()
{
    // Collected before clearChecks() empties the list. These are the group tree's own nodes, not
    // this tree's rows, and a channel gone from the group tree is left out.
    QList<KVModel_Base *> refreshed;
    for (const KVGroupChannel *channel : std::as_const(m_checkedChannels)) {
        if (KVGroupChannel *own = modelChannel(modelGroupDevice(channel->GroupDeviceID),
                                               channel->ID))
            refreshed << own;
    }
    // The boxes are cleared with the list: a box left ticked could never be unticked.
    clearChecks();
    if (KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current()) {
        // Rows already in the tree are kept, since addRecordFileToTree() adds only what is
        // missing. Nothing is removed here.
        const QList<KVLocalRecordFileInfo *> records = index->records();
        for (const KVLocalRecordFileInfo *r : records)
            addRecordFileToTree(r);
    }
    if (KVGroupsModel *groups = groupsModel())
        groups->refreshNodes(refreshed);
    // Sent last, when the ticks are cleared and the rows are in place, so a listener that reads
    // the tree finds it finished.
    emit LocalRecordChannleCheckBoxChange();
}
