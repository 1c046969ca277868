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

const char *const KVGroupsModel::NoCheckBox = "UnShowCheckBox";

namespace {
KVGroupsModel *g_current = nullptr;
}

KVGroupsModel *KVGroupsModel::current()
{
    if (KVGroupsModel *m = Model_ServiceLocator::getGroupsModel())
        return m;
    return g_current;
}

KVGroupsModel::KVGroupsModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    qRegisterMetaType<OBJECT_TYPE_E>("OBJECT_TYPE_E");
    g_current = this;
    load();
}

KVGroupsModel::~KVGroupsModel()
{
    writeBack();
    if (g_current == this)
        g_current = nullptr;
}

void KVGroupsModel::load()
{
    m_checkedCount = 0;
    KVGroupTable table;
    m_groups = table.selectGroups();
    for (KVGroup *g : std::as_const(m_groups)) {
        g->setParent(this);
        connect(g, &KVGroup::checkStateChange, this, &KVGroupsModel::checkStateChangeResponce);
        g->loadGroupDevices();
    }
    buildIcons();
    rebuildHash();
}

void KVGroupsModel::buildIcons()
{
    static const char *const names[IconCount] = {
        "addgroup", "device", "device-logout", "device-offline", "channel-disconnect", "channel",
        "channel-preview", "channel-offline-on-preview", "channle-alarm", "channle-alarm",
        "channle-alarm", "channle-alarm"};
    for (int i = 0; i < IconCount; ++i)
        m_icons[i] = QIcon(iconPath(QString::fromLatin1(names[i])));
}

void KVGroupsModel::rebuildHash()
{
    m_groupDeviceHash.clear();
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            m_groupDeviceHash.insert(int(gd->ID), gd);
    }
}

// Writes the assignments and the order numbers back before the nodes go.
void KVGroupsModel::flush()
{
    SqlTransaction transaction;
    writeRecordScheduleAssignments();
    writeAlarmConfigAssignments();
    KVGroupTable groupTable;
    KVGroupDeviceTable deviceTable;
    KVGroupChannelTable channelTable;
    for (int i = 0; i < m_groups.size(); ++i) {
        KVGroup *g = m_groups.at(i);
        if (g->OrderNum != i) {
            g->OrderNum = quint16(i);
            groupTable.updateGroup(g);
        }
        for (int j = 0; j < g->groupDevices().size(); ++j) {
            KVGroupDevice *gd = g->groupDevices().at(j);
            if (gd->OrderNum != j) {
                gd->OrderNum = quint16(j);
                deviceTable.updateGroupDevice(gd);
            }
            for (int k = 0; k < gd->groupChannels().size(); ++k) {
                KVGroupChannel *ch = gd->groupChannels().at(k);
                if (ch->OrderNum != k) {
                    ch->OrderNum = quint16(k);
                    channelTable.updateChannel(ch);
                }
            }
        }
    }
}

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

QModelIndex KVGroupsModel::parent(const QModelIndex &index) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node)
        return QModelIndex();
    if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        KVGroup *g = gd->group();
        const int row = groupRow(g);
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
    return m_icons[(marked ? IconMarked0 : IconChannelDisconnect) + state];
}

QVariant KVGroupsModel::data(const QModelIndex &index, int role) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node)
        return QVariant();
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
    case DropIndicatorRole:
        if (m_dropIndex.isValid() && m_dropIndex == index)
            return m_dropAbove;
        return QVariant();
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
        if (ch)
            return ch->m_recordStrategy && ch->m_recordStrategy == m_currentRecordSchedule ? 2 : 0;
        return QVariant();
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
        if (ch)
            return ch->m_alarmConfigID != -1 && ch->m_alarmConfigID == m_currentAlarmConfig ? 2
                                                                                          : 0;
        return QVariant();
    default:
        return QVariant();
    }
}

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
    if (m_checkedCount >= MaxCheckedChannels) {
        KVRegistryNotices::showText(
            QStringLiteral("Only support 4 channel payback at the same time"));
        emit modelCheckBoxChange();
        return true;
    }
    QByteArray info;
    if (channel->m_device && KVDeviceFacts::readDeviceInfo(channel->m_device, &info)
        && info.size() > 245 && (quint8(info.at(244)) & 0x0f) == 1) {
        const int split = quint8(info.at(245));
        const bool lowRange = channel->NO < split;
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

// ---------------------------------------------------------------- record schedule and alarms

void KVGroupsModel::assignRecord(KVGroupChannel *channel)
{
    if (channel->m_recordStrategy) {
        KVTreeServices::stopChannel(channel);
        channel->m_recordStrategy->removeChannel(channel);
    }
    KVTreeServices::reportStatus(channel, 2);
    channel->m_recordStrategy = m_currentRecordSchedule;
    m_currentRecordSchedule->addChannel(channel);
}

void KVGroupsModel::clearRecord(KVGroupChannel *channel)
{
    if (channel->m_recordStrategy) {
        KVTreeServices::stopChannelAndClear(channel);
        channel->m_recordStrategy->removeChannel(channel);
    }
    channel->m_recordStrategy = nullptr;
}

void KVGroupsModel::assignAlarm(KVGroupChannel *channel)
{
    channel->m_alarmConfigID = m_currentAlarmConfig;
    channel->m_alarmConfigMark = 1;
}

void KVGroupsModel::clearAlarm(KVGroupChannel *channel)
{
    channel->m_alarmConfigID = -1;
    channel->m_alarmConfigMark = -1;
    if (channel->m_device)
        KVDeviceFacts::clearAlarmSoundKinds(channel->m_device, channel->NO);
}

static KVCurUserRight *curRight()
{
    return Model_ServiceLocator::getCurUserRight();
}

bool KVGroupsModel::setRecordCheck(const QModelIndex &index, int v)
{
    if (!m_currentRecordSchedule)
        return false;
    KVCurUserRight *right = curRight();
    if (!right || !right->canScheduleLocalRecord()) {
        KVRegistryNotices::showTextId(1482);
        return false;
    }
    applyCheck(index, v, true);
    return true;
}

bool KVGroupsModel::setAlarmCheck(const QModelIndex &index, int v)
{
    KVCurUserRight *right = curRight();
    if (!right || !right->canConfigureAlarms()) {
        KVRegistryNotices::showTextId(1482);
        return false;
    }
    applyCheck(index, v, false);
    return true;
}

void KVGroupsModel::applyCheck(const QModelIndex &index, int v, bool recordMode)
{
    const auto assign = [this, recordMode](KVGroupChannel *ch) {
        if (recordMode)
            assignRecord(ch);
        else
            assignAlarm(ch);
    };
    const auto clear = [this, recordMode](KVGroupChannel *ch) {
        if (recordMode)
            clearRecord(ch);
        else
            clearAlarm(ch);
    };
    const auto setState = [recordMode](auto *node, int state) {
        if (recordMode)
            node->m_recordCheckState = state;
        else
            node->setAlarmConfigCheckState(state);
    };
    KVModel_Base *node = nodeFromIndex(index);
    if (auto *g = qobject_cast<KVGroup *>(node)) {
        setState(g, v);
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            refreshNode(gd);
            setState(gd, v);
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                // Putting a channel on the schedule it already follows would stop its
                // recording; a partial group value leaves alarm assignments alone.
                if (v == 2) {
                    if (!recordMode || ch->m_recordStrategy != m_currentRecordSchedule)
                        assign(ch);
                } else if (recordMode || v == 0) {
                    clear(ch);
                }
                refreshNode(ch);
            }
        }
        refreshNode(g);
    } else if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        setState(gd, v == 2 ? 2 : 0);
        refreshNode(gd);
        for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
            if (v == 2)
                assign(ch);
            else
                clear(ch);
            refreshNode(ch);
        }
        aggregateGroup(gd->group(), recordMode);
    } else if (auto *ch = qobject_cast<KVGroupChannel *>(node)) {
        if (v == 2)
            assign(ch);
        else if (v == 0)
            clear(ch);
        refreshNode(ch);
        if (KVGroupDevice *gd = ch->groupDevice())
            aggregateGroupDevice(gd, recordMode);
    }
}

void KVGroupsModel::aggregateGroupDevice(KVGroupDevice *groupDevice, bool recordMode)
{
    int m = 0;
    for (const KVGroupChannel *ch : std::as_const(groupDevice->groupChannels())) {
        if (recordMode ? ch->m_recordStrategy == m_currentRecordSchedule
                       : ch->m_alarmConfigID == m_currentAlarmConfig)
            ++m;
    }
    const int n = groupDevice->groupChannels().size();
    const int state = m == 0 ? 0 : m < n ? 1 : 2;
    if (recordMode)
        groupDevice->m_recordCheckState = state;
    else
        groupDevice->setAlarmConfigCheckState(state);
    refreshNode(groupDevice);
    aggregateGroup(groupDevice->group(), recordMode);
}

void KVGroupsModel::aggregateGroup(KVGroup *group, bool recordMode)
{
    if (!group || groupRow(group) < 0)
        return;
    int full = 0;
    int partial = 0;
    const int n = group->groupDevices().size();
    for (const KVGroupDevice *gd : std::as_const(group->groupDevices())) {
        const int s = recordMode ? gd->m_recordCheckState : gd->alarmConfigCheckState();
        if (s == 2)
            ++full;
        else if (s == 1)
            ++partial;
    }
    const int state = (full == n && n > 0) ? 2 : (full > 0 || partial > 0) ? 1 : 0;
    if (recordMode)
        group->m_recordCheckState = state;
    else
        group->setAlarmConfigCheckState(state);
    refreshNode(group);
}

void KVGroupsModel::setCurrentRecordSchedule(KVLocalRecordStrategy *strategy)
{
    m_currentRecordSchedule = strategy;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            int m = 0;
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                if (ch->m_recordStrategy)
                    refreshNode(ch);
                if (ch->m_recordStrategy && ch->m_recordStrategy == strategy)
                    ++m;
            }
            const int n = gd->groupChannels().size();
            gd->m_recordCheckState = m == n ? 2 : m > 0 ? 1 : 0;
            refreshNode(gd);
        }
        aggregateGroup(g, true);
    }
}

void KVGroupsModel::detachRecordSchedule(KVLocalRecordStrategy *strategy)
{
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                if (ch->m_recordStrategy == strategy)
                    ch->m_recordStrategy = nullptr;
    if (m_currentRecordSchedule == strategy)
        m_currentRecordSchedule = nullptr;
}

void KVGroupsModel::setCurrentAlarmConfig(qint64 id)
{
    m_currentAlarmConfig = id;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            int m = 0;
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                if (ch->m_alarmConfigID != -1)
                    refreshNode(ch);
                if (ch->m_alarmConfigID != -1 && ch->m_alarmConfigID == id)
                    ++m;
            }
            const int n = gd->groupChannels().size();
            gd->setAlarmConfigCheckState(m == n ? 2 : m > 0 ? 1 : 0);
            refreshNode(gd);
        }
        aggregateGroup(g, false);
    }
}

void KVGroupsModel::detachAlarmConfig(qint64 id)
{
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                if (ch->m_alarmConfigID == id)
                    ch->m_alarmConfigID = -1;
}

void KVGroupsModel::loadRecordScheduleAssignments(const QList<KVLocalRecordSchedule> &records)
{
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                auto it = std::find_if(records.begin(), records.end(),
                                       [ch](const KVLocalRecordSchedule &r) {
                                           return r.ChannelID == ch->ID;
                                       });
                if (it == records.end())
                    continue;
                ch->m_recordStrategy = it->strategy;
                ch->IsChecked = it->IsChecked;
                ch->IsStart = it->IsStart;
                if (it->strategy)
                    it->strategy->addChannel(ch);
            }
        }
    }
}

void KVGroupsModel::loadAlarmConfigAssignments(const QList<KVChannelAlarmStrategy> &records)
{
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                for (const KVChannelAlarmStrategy &r : records) {
                    if (r.ChannelID == ch->ID) {
                        ch->m_alarmConfigID = r.StrategyID;
                        break;
                    }
                }
            }
        }
    }
}

bool KVGroupsModel::saveRecordScheduleAssignments()
{
    SqlTransaction transaction;
    return writeRecordScheduleAssignments();
}

bool KVGroupsModel::writeRecordScheduleAssignments()
{
    bool ok = KVLocalRecordScheduleTable::deleteAll();
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                if (ch->m_recordStrategy)
                    ok = KVLocalRecordScheduleTable::insert(ch->ID, ch->m_recordStrategy->ID,
                                                            ch->IsChecked, ch->IsStart)
                         && ok;
    return ok;
}

bool KVGroupsModel::saveAlarmConfigAssignments()
{
    SqlTransaction transaction;
    return writeAlarmConfigAssignments();
}

bool KVGroupsModel::writeAlarmConfigAssignments()
{
    bool ok = KVChannelAlarmStrategyTable::deleteAll();
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                if (ch->m_alarmConfigID != -1)
                    ok = KVChannelAlarmStrategyTable::insert(ch->ID, ch->m_alarmConfigID) && ok;
    return ok;
}

QMap<int, KVGroupChannel *> KVGroupsModel::markHotSpotChannels(const QList<int> &ids)
{
    QMap<int, KVGroupChannel *> found;
    if (ids.isEmpty())
        return found;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                for (int id : ids) {
                    if (qint64(id) == ch->ID) {
                        found.insert(id, ch);
                        ch->m_isHotSpot = true;
                        refreshNode(ch);
                        break;
                    }
                }
                if (found.size() >= ids.size())
                    return found;
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------- checked channels

QList<KVGroupChannel *> KVGroupsModel::takeCheckedChannels()
{
    for (KVGroupChannel *ch : std::as_const(m_checkedChannels))
        ch->m_checkState = Qt::Unchecked;
    for (KVGroup *g : std::as_const(m_groups))
        refreshGroupSubtree(g);
    m_checkedCount = 0;
    QList<KVGroupChannel *> taken = m_checkedChannels;
    m_checkedChannels.clear();
    return taken;
}

void KVGroupsModel::uncheckChannelsOfDevice(const KVDevice *device)
{
    if (!device)
        return;
    const qint64 id = device->ID;
    for (int i = m_checkedChannels.size() - 1; i >= 0; --i) {
        KVGroupChannel *ch = m_checkedChannels.at(i);
        KVDevice *d = ch->m_isVirtual ? ch->m_virtualDevice : ch->m_device;
        if (d && d->ID == id) {
            m_checkedChannels.removeAt(i);
            --m_checkedCount;
        }
    }
}

void KVGroupsModel::uncheckVirtualChannel(qint64 virtualChId)
{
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
    return static_cast<KVModel_Base *>(index.internalPointer());
}

KVGroupDevice *KVGroupsModel::lastGroupDevice(const KVGroup *group)
{
    if (!group || group->groupDevices().isEmpty())
        return nullptr;
    return group->groupDevices().last();
}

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
    emit dataChanged(idx, idx);
}

void KVGroupsModel::refreshGroupDeviceRows(KVGroup *, KVGroupDevice *groupDevice)
{
    const QModelIndex idx = indexOfGroupDevice(groupDevice);
    if (!idx.isValid())
        return;
    emit dataChanged(idx, idx);
    const int n = groupDevice->groupChannels().size();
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
        for (int i = 0; i < g->groupDevices().size(); ++i)
            list.append(createIndex(i, 0, g->groupDevices().at(i)));
    }
    return list;
}

QModelIndexList KVGroupsModel::groupDeviceIndexesOf(const QModelIndex &groupIndex) const
{
    QModelIndexList list;
    auto *g = qobject_cast<KVGroup *>(nodeFromIndex(groupIndex));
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
    return row > 0 ? m_groups.at(row - 1) : nullptr;
}

QModelIndex KVGroupsModel::childIndex(const QModelIndex &index, int row) const
{
    KVModel_Base *node = nodeFromIndex(index);
    if (auto *g = qobject_cast<KVGroup *>(node)) {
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
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&name](const KVGroup *g) { return g->Name == name; });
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
    m_dropIndex = index;
    m_dropAbove = above;
}

void KVGroupsModel::clearDropIndicator()
{
    m_dropIndex = QPersistentModelIndex();
}

void KVGroupsModel::checkStateChangeResponce()
{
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

// ---------------------------------------------------------------- editing

KVGroup *KVGroupsModel::addGroup(const QString &name)
{
    if (groupNameExists(name)) {
        KVRegistryNotices::showTextId(475);
        return nullptr;
    }
    auto *group = new KVGroup(name, quint16(m_groups.size()));
    KVGroupTable table;
    if (!table.insertGroup(group)) {
        delete group;
        KVRegistryNotices::showTextId(476);
        return nullptr;
    }
    KVRegistryNotices::groupAdded(group);
    connect(group, &KVGroup::checkStateChange, this, &KVGroupsModel::checkStateChangeResponce);
    beginInsertRows(QModelIndex(), m_groups.size(), m_groups.size());
    group->setParent(this);
    m_groups.append(group);
    endInsertRows();
    return group;
}

int KVGroupsModel::renameItem(const QModelIndex &index, const QString &name)
{
    KVModel_Base *node = nodeFromIndex(index);
    if (!node) {
        KVRegistryNotices::showTextId(486);
        return -2;
    }
    if (auto *g = qobject_cast<KVGroup *>(node)) {
        if (groupNameExists(name)) {
            KVRegistryNotices::showTextId(475);
            return -1;
        }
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
    if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        KVGroup *g = gd->group();
        if (g) {
            for (const KVGroupDevice *other : g->groupDevices()) {
                if (other != gd && other->Name == name) {
                    KVRegistryNotices::showTextId(488);
                    return -1;
                }
            }
        }
        if (gd->m_isVirtual) {
            // The sweep passes over group devices of virtual devices, which would leave the
            // operator's new name unapplied; such a node is renamed on its own.
            return storeGroupDeviceName(gd, name) ? 0 : -1;
        }
        return renameSweep(gd->DeviceID, name);
    }
    if (auto *ch = qobject_cast<KVGroupChannel *>(node)) {
        KVGroupDevice *gd = ch->groupDevice();
        if (gd) {
            for (const KVGroupChannel *other : gd->groupChannels()) {
                if (other != ch && other->Name == name)
                    return -1;
            }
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
    return -3;
}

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
    refreshNode(gd);
    emit modifyItemRequest(OBJECT_GROUP_DEVICE, gd->ID, name);
    KVRegistryNotices::groupDeviceModified(gd);
    return true;
}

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

int KVGroupsModel::renameDeviceNodes(qint64 deviceId, const QString &name)
{
    if (deviceId <= 0)
        return -1;
    return renameSweep(deviceId, name);
}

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

static void forgetChannelRights(const QList<int> &ids)
{
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!right)
        return;
    for (int id : ids)
        right->forgetGroupChannelId(id);
}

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
        const QList<int> ids = channelIdsOfGroup(g);
        emit deleteItemForhotSpotDeleted(ids);
        forgetChannelRights(ids);
        for (int i = g->groupDevices().size() - 1; i >= 0; --i) {
            KVGroupDevice *gd = g->groupDevices().at(i);
            m_groupDeviceHash.remove(int(gd->ID));
            if (!gd->groupChannels().isEmpty())
                gd->removeAllChannels();
            gd->setAlarmForwarding(false);
            g->removeGroupDevice(gd);
        }
        m_groups.removeAt(row);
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
        KVChannelRemoval::release(ch, false);
        const int row = gd->groupChannels().indexOf(ch);
        beginRemoveRows(indexOfGroupDevice(gd), row, row);
        emit deleteItemForhotSpotDeleted(QList<int>{int(ch->ID)});
        gd->groupChannels().removeAt(row);
        ch->disconnect(gd);
        ch->setParent(nullptr);
        delete ch;
        endRemoveRows();
        return 0;
    }
    return -1;
}

void KVGroupsModel::sortGroups()
{
    // Views keep persistent indexes (selection, expansion): they follow their nodes.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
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
        const QModelIndex moved = indexForNode(nodes.at(i));
        after.append(moved.isValid() ? moved.siblingAtColumn(before.at(i).column()) : moved);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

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
            for (int i = gd->groupChannels().size() - 1; i >= 0; --i) {
                KVGroupChannel *ch = gd->groupChannels().at(i);
                if (ch->NO < channelNum)
                    continue;
                if (!table.deleteChannel(ch))
                    continue;
                // A dropped channel lets go of everything a removed one does.
                KVChannelRemoval::release(ch, false);
                beginRemoveRows(indexOfGroupDevice(gd), i, i);
                emit deleteItemForhotSpotDeleted(QList<int>{int(ch->ID)});
                gd->groupChannels().removeAt(i);
                ch->disconnect(gd);
                ch->setParent(nullptr);
                delete ch;
                endRemoveRows();
            }
        }
    }
}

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
                if (ch->Name == zeroName)
                    ch->Name = channelName(477, QString(), no + 1);
                if (!table.updateChannelNo(ch)) {
                    ch->NO = KVGroupChannel::ZeroChannelNo;
                    ch->Name = oldName;
                    continue;
                }
                const QModelIndex idx = index(row, 0, indexOfGroupDevice(gd));
                emit dataChanged(idx, idx);
                continue;
            }
            // No ordinary channel is free for it: a phantom either way, so it goes.
            if (!table.deleteChannel(ch))
                continue;
            KVChannelRemoval::release(ch, false);
            beginRemoveRows(indexOfGroupDevice(gd), row, row);
            emit deleteItemForhotSpotDeleted(QList<int>{int(ch->ID)});
            gd->groupChannels().removeAt(row);
            ch->disconnect(gd);
            ch->setParent(nullptr);
            delete ch;
            endRemoveRows();
        }
    }
}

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

// ---------------------------------------------------------------- moves

int KVGroupsModel::moveItem(const QModelIndex &source, const QModelIndex &target, bool above)
{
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
    if (pos < 0 || !beginMoveRows(QModelIndex(), from, from, QModelIndex(), pos)) {
        qCDebug(lcModel) << "beginMoveRows fail";
        return -1;
    }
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
    bool withinSource = false;
    switch (nodeKind(target)) {
    case 1: {
        auto *tg = static_cast<KVGroup *>(t);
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
        row = qMin(int(dest->groupDevices().indexOf(g)) + 1, int(dest->groupDevices().size()));
        failText = "dest channel move fail";
        break;
    }
    default:
        return -1;
    }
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
            if (dest != source) {
                groupDevice->GroupID = oldGroupId;
                table.updateGroupDevice(groupDevice);
            }
            return -1;
        }
        source->groupDevices().removeAt(from);
        int insertAt = row;
        if (dest == source && from < row)
            --insertAt;
        dest->groupDevices().insert(insertAt, groupDevice);
        if (dest != source) {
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
    owner->groupChannels().move(from, from < row ? row - 1 : row);
    endMoveRows();
    return 1;
}

// ---------------------------------------------------------------- adding devices and channels

void KVGroupsModel::grantChannelToCurrentUser(const KVGroupChannel *channel)
{
    KVUser *user = Model_ServiceLocator::getCurrentUser();
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!user || !right || user->Type != KVUser::Administrator)
        return;
    auto *grant = new KVChannelRight(right);
    grant->grantAll(user->ID, channel->ID);
    right->channelRightList().append(grant);
}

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
        channel->applyDeviceStatus(state == 2 ? 0 : 1);
        return;
    }
    channel->applyDeviceStatus(device->status());
}

void KVGroupsModel::discardChannel(KVGroupChannel *channel)
{
    channel->setParent(nullptr);
    delete channel;
}

static bool sameAddress(const KVDevice *a, const KVDevice *b)
{
    return a && b && a->Address == b->Address
           && a->Port == b->Port;
}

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
        beginInsertRows(indexOfGroup(g), row, row);
        gd->setParent(g);
        g->groupDevices().append(gd);
        endInsertRows();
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

int KVGroupsModel::addDeviceAtIndex(KVDevice *device, const QModelIndex &target)
{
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
    ch->setParent(nullptr);
    beginInsertRows(indexOfGroupDevice(gd), row, row);
    ch->setParent(gd);
    gd->groupChannels().append(ch);
    endInsertRows();
    gd->connectChannel(ch);
}

int KVGroupsModel::addDeviceToGroup(KVDevice *device, const QModelIndex &target, KVGroup *group)
{
    if (!device || !group)
        return 0;
    const qint64 deviceId = device->ID;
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
        ch->m_device = device;
        initialChannelState(ch, device, kind6AsKind3);
        appendChannelRow(gd, ch);
        return true;
    };
    if (existing) {
        int added = 0;
        for (int m = 0; m < channelNum; ++m) {
            KVGroupChannel *ch = makeDeviceChannel(device, existing, m, quint16(m));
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
    for (int m = 0; m < channelNum; ++m)
        place(gd, makeDeviceChannel(device, gd, m, quint16(m)), true);
    return 1;
}

int KVGroupsModel::addVirtualDeviceToGroup(KVDevice *device, const QModelIndex &target,
                                           KVGroup *group)
{
    if (!device || !group)
        return 0;
    const int channelNum = int(device->ChannelNum);
    if (channelNum == 0) {
        KVRegistryNotices::showTextId(481);
        return 0;
    }
    const QList<KVVirtualChannel *> vcs = device->virtualChannels();
    const int count = qMin(channelNum, int(vcs.size()));
    // A virtual device never logs in, so its zero-channel flag keeps the value of a new device
    // object; taking it at its word would turn the last virtual channel into channel 200 of
    // the real device. Its channels are always the real devices' own numbers.
    const bool zeroFlag = false;
    KVGroupChannelTable channelTable;

    auto build = [&](KVGroupDevice *gd, int m, quint16 orderNum) {
        KVVirtualChannel *v = vcs.at(m);
        KVDevice *real = v->realDevice();
        const QString realName = real ? real->Name : QString(QLatin1String(""));
        const bool zero = zeroFlag && m + 1 == channelNum;
        auto *ch = new KVGroupChannel(
            channelName(478, realName, zero ? 0 : int(v->ChannelNo) + 1),
            zero ? KVGroupChannel::ZeroChannelNo : quint16(v->ChannelNo), gd->ID, orderNum, gd);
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
            auto [ch, real] = build(existing, m, quint16(existing->groupChannels().size()));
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
