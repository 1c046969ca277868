/*
 * Presents groups, group devices and channels as a three-level Qt item model whose indexes carry
 * the node pointers. The tree is read at construction; after a failed read m_retry probes the
 * tables and readAgain fills in what is missing. Custom roles give the pages that share the tree
 * their own check boxes and icons. The channels checked for selection are held in
 * m_checkedChannels, with m_checkedCount kept in step. flush saves order numbers and assignments
 * in one transaction, and the destructor calls it through writeBack before the nodes are deleted.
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
#include "NameRules.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <functional>

// data() returns this text instead of a number for rows that have no box under the selection and
// local playback roles.
const char *const KVGroupsModel::NoCheckBox = "UnShowCheckBox";

namespace {
KVGroupsModel *g_currentGroupsModel = nullptr;
constexpr int kTreeNotReadText = 4641;
constexpr int kTreeNotSavedText = 4643;
constexpr int kTreeReadAgainText = 4809;

// Whether the tables of the tree can be read now: on the asking (recorder's) thread, where it
// may wait the busy timeout for another program's lock.
KVReadRetry::HandOver probeTree(KVGroupsModel *model, QString *error)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    // One unreadable table is enough to fail the probe. The names are put into the text because
    // SQL placeholders can stand for values but not for tables.
    for (const char *table : {"TGroup", "TGroupDevice", "TGroupChannel"}) {
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            || !q.next()) {
            *error = sqlErrorText(q);
            return {};
        }
    }
    // The probe leaves the model alone and only returns the step that will read the tree.
    return [model] { model->readAgain(); };
}
}

KVGroupsModel *KVGroupsModel::current()
{
    if (KVGroupsModel *m = Model_ServiceLocator::getGroupsModel())
        return m;
    // Serves callers while the service locator does not have the model, for instance during its
    // construction.
    return g_currentGroupsModel;
}

KVGroupsModel::KVGroupsModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_retry(this, [this](QString *error, const KVReadRetry::Stop &) {
        return probeTree(this, error);
    })
{
    // Makes the type known to Qt by name, as queued signals that carry it require.
    qRegisterMetaType<OBJECT_TYPE_E>("OBJECT_TYPE_E");
    // Set before load(), because loading the channels can lead back to current().
    g_currentGroupsModel = this;
    load();
}

KVGroupsModel::~KVGroupsModel()
{
    writeBack();
    // Another model may have registered itself since; its pointer must stay.
    if (g_currentGroupsModel == this)
        g_currentGroupsModel = nullptr;
}

// Whatever could be read is shown even after a failure. The user is then told the first error, and
// the retry is started for the rest.
void KVGroupsModel::load()
{
    m_checkedCount = 0;
    SqlRead<QList<KVGroup *>> read = KVGroupTable().selectGroups();
    QString failure = read.error();
    m_groupsRead = read.ok();
    takeGroups(read.take(), &failure, nullptr);
    buildIcons();
    rebuildHash();
    if (!failure.isEmpty()) {
        qCWarning(lcModel) << "the group tree could not be read whole:" << failure;
        KVRegistryNotices::showText(getText(kTreeNotReadText).arg(failure));
        m_retry.start();
    }
}

// Makes the groups children of the model and loads what is under them. `failure` keeps the first
// error, so one already set by the caller is not replaced. `added` may be null; readAgain passes a
// list to learn which channels are new.
void KVGroupsModel::takeGroups(const QList<KVGroup *> &groups, QString *failure,
                               QList<KVGroupChannel *> *added)
{
    m_groups = groups;
    for (KVGroup *g : std::as_const(m_groups)) {
        g->setParent(this);
        connect(g, &KVGroup::checkStateChange, this, &KVGroupsModel::checkStateChangeResponce);
        QString error;
        if (!g->loadGroupDevices(&error) && failure->isEmpty())
            *failure = error;
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            if (added)
                added->append(gd->groupChannels());
        }
    }
}

// The tree counts as read only when the group list and the contents of every group in it were
// read.
bool KVGroupsModel::treeRead() const
{
    if (!m_groupsRead)
        return false;
    for (const KVGroup *g : m_groups) {
        if (!g->contentsRead())
            return false;
    }
    return true;
}

void KVGroupsModel::readAgain()
{
    // A further call after a complete read ends here, before the reset that would make the views
    // lose their state.
    if (treeRead())
        return;
    // The recorder's thread found the tables readable a moment ago; a lock taken since refuses
    // this read at once instead of holding the window, and the next ask tries again.
    SqlConnection::NoLockWait noWait;
    QString failure;
    QList<KVGroupChannel *> added;
    // Rows may appear on all three levels, so the views are told to start over instead of being
    // given single insertions.
    beginResetModel();
    // If the group list itself was missing, the whole tree is read. Otherwise the groups stay as
    // they are, with the pointers others hold to them, and are only asked to complete their
    // contents.
    if (!m_groupsRead) {
        SqlRead<QList<KVGroup *>> read = KVGroupTable().selectGroups();
        if (read.ok()) {
            m_groupsRead = true;
            takeGroups(read.take(), &failure, &added);
        } else {
            failure = read.error();
        }
    } else {
        for (KVGroup *g : std::as_const(m_groups)) {
            QString error;
            if (!g->readMissing(&added, &error) && failure.isEmpty())
                failure = error;
        }
    }
    // Done before the reset ends, because views may query the model from within endResetModel.
    rebuildHash();
    endResetModel();
    // Sent after the reset, when receivers can ask for the indexes of the new channels.
    if (!added.isEmpty())
        emit channelsReadAgain(added);
    if (!failure.isEmpty()) {
        qCDebug(lcModel) << "the group tree is still not read whole:" << failure;
        m_retry.start();
        return;
    }
    qCInfo(lcModel) << "the group tree is read now:" << added.size() << "channels more";
    KVRegistryNotices::showTextId(kTreeReadAgainText);
}

void KVGroupsModel::buildIcons()
{
    // The order must match the icon constants. channelIcon adds a state from 0 to 3 to a base
    // constant, so the four plain channel icons and the four marked ones must each stay in one
    // run.
    static const char *const names[IconCount] = {
        "addgroup", "device", "device-logout", "device-offline", "channel-disconnect", "channel",
        "channel-preview", "channel-offline-on-preview", "channle-alarm", "channle-alarm",
        "channle-alarm", "channle-alarm"};
    for (int i = 0; i < IconCount; ++i)
        m_icons[i] = iconNamed(QString::fromLatin1(names[i]));
}

void KVGroupsModel::rebuildHash()
{
    m_groupDeviceHash.clear();
    for (KVGroup *g : std::as_const(m_groups)) {
        // The key is the ID as an int, the type in which groupDeviceById is asked.
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            m_groupDeviceHash.insert(int(gd->ID), gd);
    }
}

// Writes the assignments and the order numbers back before the nodes go.
bool KVGroupsModel::flush()
{
    // Nothing changed, nothing to wait for: a close under another program's lock costs no wait.
    if (!hasUnsavedChanges())
        return true;
    // The table classes write on the calling thread's connection too, so the transaction opened
    // here covers their updates.
    SqlConnection conn;
    bool ok = conn.beginTransaction();
    AssignmentWrites writes;
    if (ok) {
        QList<std::function<void()>> undo;
        ok = writeRecordScheduleAssignments(&writes);
        // `ok` stands last so that the write runs even if an earlier one failed; the other way
        // round, one refusal would skip the rest.
        ok = writeAlarmAssignments(&writes, false) && ok;
        ok = writeOrderNumbers(&undo) && ok;
        // A refused row does not stop the commit: the rows that were written are kept, and the
        // refused ones still count as unsaved for the next flush.
        if (conn.commit()) {
            // Only a commit makes the assignments stored. Noting them earlier would let
            // hasUnsavedChanges miss them after a rollback.
            assignmentsStored(writes);
        } else {
            ok = false;
            conn.rollback();
            // The rows have their old numbers again, so the nodes get theirs back too. A node is
            // renumbered at most once in a flush, so the order of the steps does not matter.
            for (const std::function<void()> &step : std::as_const(undo))
                step();
        }
    }
    if (!ok) {
        qCWarning(lcModel) << "the group tree's order and assignments were not all saved:"
                           << sqlErrorText(conn.query());
        KVRegistryNotices::showText(getText(kTreeNotSavedText));
    }
    return ok;
}

// A node's place in its list is the order wanted and OrderNum the one stored, so a difference
// means a move. Assignments are compared with the values last stored; a channel without an entry
// in m_storedAlarm counts as -1, the default of m_alarmConfigID.
bool KVGroupsModel::hasUnsavedChanges() const
{
    for (int i = 0; i < m_groups.size(); ++i) {
        const KVGroup *g = m_groups.at(i);
        if (g->OrderNum != i)
            return true;
        for (int j = 0; j < g->groupDevices().size(); ++j) {
            const KVGroupDevice *gd = g->groupDevices().at(j);
            if (gd->OrderNum != j)
                return true;
            for (int k = 0; k < gd->groupChannels().size(); ++k) {
                const KVGroupChannel *ch = gd->groupChannels().at(k);
                if (ch->OrderNum != k || recordAssignmentOf(ch) != m_storedRecord.value(ch->ID)
                    || ch->m_alarmConfigID != m_storedAlarm.value(ch->ID, -1))
                    return true;
            }
        }
    }
    return false;
}

// Brings the OrderNum of all three levels in line with the list positions and writes only what
// differs. After C moves to the front of A, B, C, the stored 2, 0, 1 become 0, 1, 2 with three
// updates; swapping two neighbours costs two.
bool KVGroupsModel::writeOrderNumbers(QList<std::function<void()>> *undo)
{
    KVGroupTable groupTable;
    KVGroupDeviceTable deviceTable;
    KVGroupChannelTable channelTable;
    bool ok = true;
    // A number stays changed in memory only once its row holds it, so a refused write is
    // tried again by the next flush; `undo` puts the numbers back if the transaction fails.
    const auto renumber = [&ok, undo](auto *node, int to, auto write) {
        if (node->OrderNum == to)
            return;
        const quint16 was = node->OrderNum;
        // Changed before the write, because the update statements take the number from the node.
        node->OrderNum = quint16(to);
        if (!write(node)) {
            node->OrderNum = was;
            ok = false;
            return;
        }
        // Remembers the old number for a commit that fails after this row was accepted.
        undo->append([node, was] { node->OrderNum = was; });
    };
    for (int i = 0; i < m_groups.size(); ++i) {
        KVGroup *g = m_groups.at(i);
        renumber(g, i, [&](KVGroup *n) { return groupTable.updateGroup(n); });
        for (int j = 0; j < g->groupDevices().size(); ++j) {
            KVGroupDevice *gd = g->groupDevices().at(j);
            renumber(gd, j, [&](KVGroupDevice *n) { return deviceTable.updateGroupDevice(n); });
            for (int k = 0; k < gd->groupChannels().size(); ++k) {
                renumber(gd->groupChannels().at(k), k,
                         [&](KVGroupChannel *n) { return channelTable.updateChannel(n); });
            }
        }
    }
    return ok;
}

// Ends the life of the tree. The order matters: saving needs the nodes and their assignments, the
// strategies may go only when no channel points at them, and the checked list is emptied before
// its channels are deleted.
void KVGroupsModel::writeBack()
{
    flush();
    // The strategies die with the schedule manager; no channel may keep a pointer to one.
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                ch->m_recordStrategy = nullptr;
    KVTreeServices::deleteStrategies();

    m_checkedChannels.clear();
    for (int i = m_groups.size() - 1; i >= 0; --i) {
        KVGroup *g = m_groups.at(i);
        // Keeps a signal from a group that is being deleted from reaching
        // checkStateChangeResponce, which would walk the list it is still in.
        g->disconnect(this);
        g->setParent(nullptr);
        delete g;
    }
    m_groups.clear();
    m_groupDeviceHash.clear();
}

// ---------------------------------------------------------------- structure

QModelIndex KVGroupsModel::index(int row, int column, const QModelIndex &parent) const
{
    // Checks row and column against rowCount and columnCount, so the list accesses below stay in
    // range.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, m_groups.at(row));
    KVModel_Base *node = nodeFromIndex(parent);
    if (auto *g = qobject_cast<KVGroup *>(node)) {
        KVGroupDevice *gd = g->groupDeviceAt(row);
        return gd ? createIndex(row, column, gd) : QModelIndex();
    }
    if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        if (row < gd->groupChannels().size())
            return createIndex(row, column, gd->groupChannels().at(row));
    }
    return QModelIndex();
}

int KVGroupsModel::groupRow(const KVGroup *group) const
{
    return m_groups.indexOf(const_cast<KVGroup *>(group));
}

// The row of a parent index is the parent's place in its own list: a channel in the second device
// of a group gets a parent at row 1, whatever its own row. Groups have no parent.
QModelIndex KVGroupsModel::parent(const QModelIndex &index) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node)
        return QModelIndex();
    if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        KVGroup *g = gd->group();
        const int row = groupRow(g);
        // A node that is no longer in its list gets an invalid parent, since an index with row -1
        // must not be handed out.
        return row < 0 ? QModelIndex() : createIndex(row, 0, g);
    }
    if (auto *ch = qobject_cast<KVGroupChannel *>(node)) {
        KVGroupDevice *gd = ch->groupDevice();
        KVGroup *g = gd ? gd->group() : nullptr;
        if (!g)
            return QModelIndex();
        const int row = g->groupDevices().indexOf(gd);
        return row < 0 ? QModelIndex() : createIndex(row, 0, gd);
    }
    return QModelIndex();
}

int KVGroupsModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return m_groups.size();
    KVModel_Base *node = nodeFromIndex(parent);
    if (auto *g = qobject_cast<KVGroup *>(node))
        return g->groupDevices().size();
    if (auto *gd = qobject_cast<KVGroupDevice *>(node))
        return gd->groupChannels().size();
    return 0;
}

int KVGroupsModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant KVGroupsModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::DropActions KVGroupsModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::ItemFlags KVGroupsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // All rows get the same flags, including the box. Whether one is drawn is up to the view,
    // which learns of rows without one from NoCheckBox.
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
           | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------- data

QVariant KVGroupsModel::deviceIcon(const KVGroupDevice *groupDevice) const
{
    switch (groupDevice->deviceStatus()) {
    case 0: return m_icons[IconDevice];
    case 1: return m_icons[IconDeviceLogout];
    case 2: return m_icons[IconDeviceOffline];
    default: return QVariant();
    }
}

QVariant KVGroupsModel::channelIcon(int state, bool marked) const
{
    if (state < 0 || state > 3)
        return QVariant();
    // An unmarked channel in state 2 gets the third icon of the plain run, a marked one the third
    // of the marked run.
    return m_icons[(marked ? IconMarked0 : IconChannelDisconnect) + state];
}

QVariant KVGroupsModel::data(const QModelIndex &index, int role) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node)
        return QVariant();
    // At most one of the three casts succeeds, so the branches below can test them in turn.
    auto *g = qobject_cast<KVGroup *>(node);
    auto *gd = qobject_cast<KVGroupDevice *>(node);
    auto *ch = qobject_cast<KVGroupChannel *>(node);
    const QString noBox = QString::fromLatin1(NoCheckBox);

    switch (role) {
    case Qt::DisplayRole:
        return g ? g->Name : gd ? gd->Name : ch ? ch->Name : QVariant();
    case Qt::DecorationRole:
        if (g)
            return m_icons[IconGroup];
        if (gd)
            return deviceIcon(gd);
        // The ordinary icon shows the playback state; pages for live view ask with LiveIconRole
        // and get the preview state.
        return ch ? channelIcon(ch->m_playbackState, false) : QVariant();
    case Qt::ToolTipRole:
        if (ch)
            return QStringLiteral("%1(%3)").arg(ch->Name).arg(int(ch->NO) + 1);
        return g ? g->Name : gd ? gd->Name : QVariant();
    case SelectionCheckRole:
        if (ch)
            return int(ch->m_checkState);
        return noBox;
    case LiveIconRole:
        if (g)
            return m_icons[IconGroup];
        if (gd)
            return deviceIcon(gd);
        return ch ? channelIcon(ch->m_previewState, false) : QVariant();
    // Only the row under the drag gets a value, telling whether the line belongs above it; the
    // others return an empty one.
    case DropIndicatorRole:
        if (m_dropIndex.isValid() && m_dropIndex == index)
            return m_dropAbove;
        return QVariant();
    // Group devices have no icon under this role. A channel with m_isHotSpot set takes the marked
    // run.
    case MapIconRole:
        if (g)
            return m_icons[IconGroup];
        if (ch)
            return channelIcon(ch->m_previewState, ch->m_isHotSpot);
        return QVariant();
    case RecordScheduleCheckRole:
        if (g)
            return g->m_recordCheckState;
        if (gd)
            return gd->m_recordCheckState;
        // Checked means that the channel has the schedule now being edited. The first test keeps a
        // channel without a schedule unchecked when none is being edited either, as two null
        // pointers would be equal.
        if (ch)
            return shownRecordStrategy(ch) && shownRecordStrategy(ch) == m_currentRecordSchedule
                       ? 2
                       : 0;
        return QVariant();
    // Three answers for a channel: 2 when it is checked, 1 when it is not but has record files, 0
    // when it has none.
    case LocalPlaybackCheckRole:
        if (!ch)
            return noBox;
        if (KVLocalPlaybackLookup::isChannelChecked(ch))
            return 2;
        return KVLocalPlaybackLookup::hasRecordFiles(int(ch->ID)) ? 1 : 0;
    case AlarmConfigCheckRole:
        if (g)
            return int(g->m_alarmConfigCheckState);
        if (gd)
            return int(gd->m_alarmConfigCheckState);
        // -1 stands for no configuration and must not match a current value of -1.
        if (ch)
            return shownAlarmConfig(ch) != -1 && shownAlarmConfig(ch) == m_currentAlarmConfig
                       ? 2
                       : 0;
        return QVariant();
    default:
        return QVariant();
    }
}

// Other columns are accepted and ignored. Under the selection role only 0 and 2 change a channel;
// other values, and the local playback role, just announce modelCheckBoxChange.
bool KVGroupsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node)
        return false;
    const int v = value.toInt();
    if (role == SelectionCheckRole || role == LocalPlaybackCheckRole) {
        if (index.column() != 0)
            return true;
        auto *ch = qobject_cast<KVGroupChannel *>(node);
        if (!ch)
            return true;
        if (role == SelectionCheckRole && (v == 0 || v == 2))
            return setSelectionCheck(ch, v);
        emit modelCheckBoxChange();
        return true;
    }
    if (role == RecordScheduleCheckRole)
        return index.column() != 0 ? true : setRecordCheck(index, v);
    if (role == AlarmConfigCheckRole)
        return index.column() != 0 ? true : setAlarmCheck(index, v);
    return false;
}

// Keeps the list, the count and the channel's own state together. Unchecking a channel that is not
// in the list returns false and sends no signal.
bool KVGroupsModel::setSelectionCheck(KVGroupChannel *channel, int value)
{
    if (value == 0) {
        if (!m_checkedChannels.contains(channel))
            return false;
        m_checkedChannels.removeAll(channel);
        --m_checkedCount;
        channel->setCheckState(Qt::Unchecked);
        emit modelCheckBoxChange();
        return true;
    }
    // The limit is tested before the device rule below, so a full list refuses the channel even if
    // that rule would have made room. The refusal still returns true and sends the signal, with no
    // state changed.
    if (m_checkedCount >= MaxCheckedChannels) {
        KVRegistryNotices::showText(
            QStringLiteral("Only support 4 channel payback at the same time"));
        emit modelCheckBoxChange();
        return true;
    }
    QByteArray info;
    // Such a device divides its channels at the number in byte 245, and checked channels must all
    // lie on one side. With a split at 16, checking NO 20 unchecks NO 3 of the same device and
    // leaves NO 17. The size test covers both bytes read.
    if (channel->m_device && KVDeviceFacts::readDeviceInfo(channel->m_device, &info)
        && info.size() > 245 && (quint8(info.at(244)) & 0x0f) == 1) {
        const int split = quint8(info.at(245));
        const bool lowRange = channel->NO < split;
        // Runs from the end, so a removal does not shift the entries still to be visited.
        for (int i = m_checkedChannels.size() - 1; i >= 0; --i) {
            KVGroupChannel *other = m_checkedChannels.at(i);
            if (other->m_device != channel->m_device || (other->NO < split) == lowRange)
                continue;
            --m_checkedCount;
            other->setCheckState(Qt::Unchecked);
            m_checkedChannels.removeAt(i);
        }
    }
    ++m_checkedCount;
    m_checkedChannels.append(channel);
    channel->setCheckState(Qt::Checked);
    emit modelCheckBoxChange();
    return true;
}

// ---------------------------------------------------------------- checked channels

QList<KVGroupChannel *> KVGroupsModel::takeCheckedChannels()
{
    // The states are written directly, without a signal from every channel; the groups are
    // refreshed once afterwards instead.
    for (KVGroupChannel *ch : std::as_const(m_checkedChannels))
        ch->m_checkState = Qt::Unchecked;
    for (KVGroup *g : std::as_const(m_groups))
        refreshGroupSubtree(g);
    m_checkedCount = 0;
    // Copied before the list is emptied. The caller gets pointers only, the tree still owns the
    // channels.
    QList<KVGroupChannel *> taken = m_checkedChannels;
    m_checkedChannels.clear();
    return taken;
}

// Takes the device's channels off the list and lowers the count; the check states of the channels
// are not touched.
void KVGroupsModel::uncheckChannelsOfDevice(const KVDevice *device)
{
    if (!device)
        return;
    const qint64 id = device->ID;
    for (int i = m_checkedChannels.size() - 1; i >= 0; --i) {
        KVGroupChannel *ch = m_checkedChannels.at(i);
        // A virtual channel belongs to its virtual device here. Passing the source device does not
        // remove it.
        KVDevice *d = ch->m_isVirtual ? ch->m_virtualDevice : ch->m_device;
        if (d && d->ID == id) {
            m_checkedChannels.removeAt(i);
            --m_checkedCount;
        }
    }
}

void KVGroupsModel::uncheckVirtualChannel(qint64 virtualChId)
{
    // -1 stands for no channel. Converted to quint64 it would become the largest ID, so it is
    // turned away first.
    if (virtualChId == -1)
        return;
    for (int i = m_checkedChannels.size() - 1; i >= 0; --i) {
        KVGroupChannel *ch = m_checkedChannels.at(i);
        if (ch->m_isVirtual && ch->VirtualChID == quint64(virtualChId)) {
            m_checkedChannels.removeAt(i);
            --m_checkedCount;
        }
    }
}

// The list holds plain pointers, so a checked channel has to leave it before it is deleted. One
// decrement is right because a channel is meant to be listed once.
void KVGroupsModel::forgetCheckedChannel(KVGroupChannel *channel)
{
    if (m_checkedChannels.removeAll(channel) > 0)
        --m_checkedCount;
}

// ---------------------------------------------------------------- lookups and refreshes

KVModel_Base *KVGroupsModel::nodeFromIndex(const QModelIndex &index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    // The pointer went into the index as a node of its own type and comes back through void*, so
    // KVModel_Base must stay the first base of the node classes. An index kept beyond its node's
    // life must not be passed in.
    return static_cast<KVModel_Base *>(index.internalPointer());
}

KVGroupDevice *KVGroupsModel::lastGroupDevice(const KVGroup *group)
{
    if (!group || group->groupDevices().isEmpty())
        return nullptr;
    return group->groupDevices().last();
}

// Returns 1 for a group, 2 for a group device, 3 for a channel and 0 for none of these. Groups and
// devices must also be found in the tree; for a channel the type is enough.
int KVGroupsModel::nodeKind(const QModelIndex &index) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node)
        return 0;
    // Told apart by the node's own type: a cast to a type the node does not have is undefined
    // even when it only serves a pointer comparison.
    if (auto *group = dynamic_cast<KVGroup *>(node))
        return m_groups.contains(group) ? 1 : 0;
    if (auto *groupDevice = dynamic_cast<KVGroupDevice *>(node)) {
        for (KVGroup *g : m_groups) {
            if (g->groupDevices().contains(groupDevice))
                return 2;
        }
        return 0;
    }
    return dynamic_cast<KVGroupChannel *>(node) ? 3 : 0;
}

// Finds the row by searching the lists, so a node that is not in the tree gets an invalid index.
// For a channel this may go through all devices, while refreshChannelRow, which is given the
// device, searches only one.
QModelIndex KVGroupsModel::indexForNode(KVModel_Base *node) const
{
    if (!node)
        return QModelIndex();
    if (auto *group = dynamic_cast<KVGroup *>(node)) {
        const int gRow = m_groups.indexOf(group);
        return gRow >= 0 ? createIndex(gRow, 0, node) : QModelIndex();
    }
    if (auto *groupDevice = dynamic_cast<KVGroupDevice *>(node)) {
        for (KVGroup *g : m_groups) {
            const int r = g->groupDevices().indexOf(groupDevice);
            if (r >= 0)
                return createIndex(r, 0, node);
        }
        return QModelIndex();
    }
    if (auto *channel = dynamic_cast<KVGroupChannel *>(node)) {
        for (KVGroup *g : m_groups) {
            for (KVGroupDevice *gd : g->groupDevices()) {
                const int r = gd->groupChannels().indexOf(channel);
                if (r >= 0)
                    return createIndex(r, 0, node);
            }
        }
    }
    return QModelIndex();
}

QModelIndex KVGroupsModel::indexOfGroup(const KVGroup *group) const
{
    const int row = group ? groupRow(group) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<KVGroup *>(group));
}

QModelIndex KVGroupsModel::indexOfGroupDevice(const KVGroupDevice *groupDevice) const
{
    if (!groupDevice || !groupDevice->group())
        return QModelIndex();
    // The device's own group is asked directly, which saves the search through all groups in
    // indexForNode.
    const int row = groupDevice->group()->groupDevices().indexOf(
        const_cast<KVGroupDevice *>(groupDevice));
    return row < 0 ? QModelIndex()
                   : createIndex(row, 0, const_cast<KVGroupDevice *>(groupDevice));
}

void KVGroupsModel::refreshNode(KVModel_Base *node)
{
    const QModelIndex idx = indexForNode(node);
    if (idx.isValid())
        emit dataChanged(idx, idx);
}

void KVGroupsModel::refreshNodes(const QList<KVModel_Base *> &nodes)
{
    for (KVModel_Base *n : nodes)
        refreshNode(n);
}

void KVGroupsModel::refreshChannelRow(KVGroupDevice *groupDevice, KVGroupChannel *channel)
{
    if (!groupDevice)
        return;
    const int row = groupDevice->groupChannels().indexOf(channel);
    if (row < 0)
        return;
    const QModelIndex idx = createIndex(row, 0, channel);
    // A channel's states show only as its icons: saying so spares the views and headers that
    // size themselves on text a measure of the row at every change.
    emit dataChanged(idx, idx, {Qt::DecorationRole, LiveIconRole, MapIconRole});
}

void KVGroupsModel::refreshGroupDeviceRows(KVGroup *, KVGroupDevice *groupDevice)
{
    const QModelIndex idx = indexOfGroupDevice(groupDevice);
    if (!idx.isValid())
        return;
    emit dataChanged(idx, idx);
    const int n = groupDevice->groupChannels().size();
    // One signal can cover all channels because they share a parent, as dataChanged requires of
    // its two corners.
    if (n > 0)
        emit dataChanged(createIndex(0, 0, groupDevice->groupChannels().first()),
                         createIndex(n - 1, 0, groupDevice->groupChannels().last()));
}

void KVGroupsModel::refreshGroupSubtree(KVGroup *group)
{
    const QModelIndex top = indexOfGroup(group);
    if (!top.isValid())
        return;
    QModelIndex bottom = top;
    if (KVGroupDevice *gd = lastGroupDevice(group)) {
        if (!gd->groupChannels().isEmpty())
            bottom = createIndex(gd->groupChannels().size() - 1, 0, gd->groupChannels().last());
        else
            bottom = createIndex(group->groupDevices().size() - 1, 0, gd);
    }
    emit dataChanged(top, bottom);
}

KVGroupDevice *KVGroupsModel::groupDeviceById(int id) const
{
    return m_groupDeviceHash.value(id, nullptr);
}

KVGroupChannel *KVGroupsModel::channelOfGroupDevice(const KVGroupDevice *groupDevice,
                                                    qint64 id) const
{
    if (!groupDevice)
        return nullptr;
    for (KVGroupChannel *ch : groupDevice->groupChannels()) {
        if (ch->ID == id)
            return ch;
    }
    return nullptr;
}

// The names must match exactly, unlike in groupNameExists. A group or device that matches but
// lacks the channel does not end the search, so a later one of the same name is tried too.
KVGroupChannel *KVGroupsModel::findChannelByNames(const QString &group,
                                                  const QString &groupDevice,
                                                  const QString &channel) const
{
    for (KVGroup *g : m_groups) {
        if (g->Name != group)
            continue;
        for (KVGroupDevice *gd : g->groupDevices()) {
            if (gd->Name != groupDevice)
                continue;
            for (KVGroupChannel *ch : gd->groupChannels()) {
                if (ch->Name == channel)
                    return ch;
            }
        }
    }
    return nullptr;
}

QModelIndexList KVGroupsModel::groupIndexes() const
{
    QModelIndexList list;
    for (int i = 0; i < m_groups.size(); ++i)
        list.append(createIndex(i, 0, m_groups.at(i)));
    return list;
}

QModelIndexList KVGroupsModel::groupDeviceIndexes() const
{
    QModelIndexList list;
    for (KVGroup *g : m_groups) {
        // The rows start again at 0 in every group, so the list can hold several indexes with the
        // same row.
        for (int i = 0; i < g->groupDevices().size(); ++i)
            list.append(createIndex(i, 0, g->groupDevices().at(i)));
    }
    return list;
}

QModelIndexList KVGroupsModel::groupDeviceIndexesOf(const QModelIndex &groupIndex) const
{
    QModelIndexList list;
    auto *g = qobject_cast<KVGroup *>(nodeFromIndex(groupIndex));
    // An invalid index, or one of a device or channel, gives an empty list.
    if (!g)
        return list;
    for (int i = 0; i < g->groupDevices().size(); ++i)
        list.append(createIndex(i, 0, g->groupDevices().at(i)));
    return list;
}

QModelIndex KVGroupsModel::firstGroupIndex() const
{
    return m_groups.isEmpty() ? QModelIndex() : createIndex(0, 0, m_groups.first());
}

KVGroup *KVGroupsModel::previousGroup(const KVGroup *group) const
{
    const int row = groupRow(group);
    // The first group and one that is not in the list both give null.
    return row > 0 ? m_groups.at(row - 1) : nullptr;
}

QModelIndex KVGroupsModel::childIndex(const QModelIndex &index, int row) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (auto *g = qobject_cast<KVGroup *>(node)) {
        // groupDeviceAt answers null for a row it does not have, which ends in an invalid index;
        // the channel branch checks the range itself.
        if (KVGroupDevice *gd = g->groupDeviceAt(row))
            return createIndex(row, 0, gd);
    } else if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        if (row >= 0 && row < gd->groupChannels().size())
            return createIndex(row, 0, gd->groupChannels().at(row));
    }
    return QModelIndex();
}

bool KVGroupsModel::groupNameExists(const QString &name) const
{
    // Names the operator cannot tell apart are one name.
    return std::any_of(m_groups.begin(), m_groups.end(), [&name](const KVGroup *g) {
        return NameRules::sameName(g->Name, name);
    });
}

void KVGroupsModel::refreshAllGroups()
{
    for (KVGroup *g : std::as_const(m_groups))
        refreshGroupSubtree(g);
}

QList<KVGroupDevice *> KVGroupsModel::groupDevicesOfDevice(const KVDevice *device) const
{
    QList<KVGroupDevice *> list;
    for (KVGroup *g : m_groups)
        for (KVGroupDevice *gd : g->groupDevices())
            if (gd->m_device == device)
                list.append(gd);
    return list;
}

void KVGroupsModel::setDropIndicator(const QModelIndex &index, bool above)
{
    // Held as a persistent index, so it follows its row when others are inserted or removed during
    // the drag.
    m_dropIndex = index;
    m_dropAbove = above;
}

void KVGroupsModel::clearDropIndicator()
{
    m_dropIndex = QPersistentModelIndex();
}

void KVGroupsModel::checkStateChangeResponce()
{
    // sender() is set only while a signal is being delivered; a direct call refreshes nothing.
    if (auto *g = qobject_cast<KVGroup *>(sender()))
        refreshGroupSubtree(g);
}

void KVGroupsModel::localRecordScheduleStateChangeRes(QModelIndex index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

QList<int> KVGroupsModel::channelIdsOfGroup(const KVGroup *group) const
{
    QList<int> ids;
    if (!group)
        return ids;
    // The IDs come in tree order, device after device, and a null group gives an empty list.
    for (const KVGroupDevice *gd : group->groupDevices())
        ids += channelIdsOfGroupDevice(gd);
    return ids;
}

QList<int> KVGroupsModel::channelIdsOfGroupDevice(const KVGroupDevice *groupDevice) const
{
    QList<int> ids;
    if (!groupDevice)
        return ids;
    for (const KVGroupChannel *ch : groupDevice->groupChannels())
        ids.append(int(ch->ID));
    return ids;
}
