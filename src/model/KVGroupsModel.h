#pragma once

#include "KVReadRetry.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>

#include <functional>

class KVDevice;
class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVLocalRecordStrategy;
class KVModel_Base;
struct KVChannelAlarmStrategy;
struct KVLocalRecordSchedule;

enum OBJECT_TYPE_E { OBJECT_GROUP = 1, OBJECT_GROUP_DEVICE = 2, OBJECT_CHANNEL = 3 };
Q_DECLARE_METATYPE(OBJECT_TYPE_E)

// The one item model of the device group tree: groups, their group devices, their channels.
// Each page reads its own role of the same nodes (selection, schedule, alarm configuration,
// local playback checks; live, playback and map icons).
class KVGroupsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Roles {
        SelectionCheckRole = Qt::UserRole + 1,    // 33
        LiveIconRole = Qt::UserRole + 2,          // 34
        DropIndicatorRole = Qt::UserRole + 3,     // 35
        MapIconRole = Qt::UserRole + 4,           // 36
        RecordScheduleCheckRole = Qt::UserRole + 5, // 37
        LocalPlaybackCheckRole = Qt::UserRole + 6,  // 38
        AlarmConfigCheckRole = Qt::UserRole + 8     // 40
    };
    static constexpr int MaxCheckedChannels = 4;
    static const char *const NoCheckBox;

    explicit KVGroupsModel(QObject *parent = nullptr);
    ~KVGroupsModel() override;

    // The live instance (one exists at a time).
    static KVGroupsModel *current();

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // ---- lookups
    static KVModel_Base *nodeFromIndex(const QModelIndex &index);
    static KVGroupDevice *lastGroupDevice(const KVGroup *group);
    int nodeKind(const QModelIndex &index) const;
    QModelIndex indexForNode(KVModel_Base *node) const;
    QModelIndex indexOfGroup(const KVGroup *group) const;
    QModelIndex indexOfGroupDevice(const KVGroupDevice *groupDevice) const;
    void refreshNode(KVModel_Base *node);
    void refreshNodes(const QList<KVModel_Base *> &nodes);
    void refreshChannelRow(KVGroupDevice *groupDevice, KVGroupChannel *channel);
    void refreshGroupDeviceRows(KVGroup *group, KVGroupDevice *groupDevice);
    KVGroupDevice *groupDeviceById(int id) const;
    KVGroupChannel *channelOfGroupDevice(const KVGroupDevice *groupDevice, qint64 id) const;
    KVGroupChannel *findChannelByNames(const QString &group, const QString &groupDevice,
                                       const QString &channel) const;
    QList<KVGroupChannel *> checkedChannels() const { return m_checkedChannels; }
    int checkedCount() const { return m_checkedCount; }
    QList<KVGroupChannel *> takeCheckedChannels();
    QModelIndexList groupIndexes() const;
    QModelIndexList groupDeviceIndexes() const;
    QModelIndexList groupDeviceIndexesOf(const QModelIndex &groupIndex) const;
    QModelIndex firstGroupIndex() const;
    KVGroup *previousGroup(const KVGroup *group) const;
    QModelIndex childIndex(const QModelIndex &index, int row) const;
    bool groupNameExists(const QString &name) const;
    void refreshAllGroups();
    const QList<KVGroup *> &groups() const { return m_groups; }
    // Every group device of the tree standing for a device.
    QList<KVGroupDevice *> groupDevicesOfDevice(const KVDevice *device) const;

    // ---- drop indicator of the management tree
    void setDropIndicator(const QModelIndex &index, bool above);
    void clearDropIndicator();
    QModelIndex dropIndicatorIndex() const { return m_dropIndex; }
    bool dropAbove() const { return m_dropAbove; }

    // ---- editing
    // Why the node (a group, a group device, a channel; none: a new group) cannot take the
    // name, empty when it can: the rule of its kind of name (NameRules: a group's, its
    // device's, a channel's), then a name another beside it holds. The one judge of a name
    // the tree's dialog asks, and addGroup and renameItem apply (a refusal as a toast); they
    // keep the name as the rule stores it.
    QString nameRefusal(const KVModel_Base *node, const QString &typed) const;
    KVGroup *addGroup(const QString &typed);
    int renameItem(const QModelIndex &index, const QString &typed);
    int removeItem(const QModelIndex &index);
    int moveItem(const QModelIndex &source, const QModelIndex &target, bool above);
    void sortGroups();
    void destroyDevResponse(KVGroupDevice *groupDevice);
    void removeDeviceNodes(KVDevice *device);
    int renameDeviceNodes(qint64 deviceId, const QString &name);
    int renameVirtualDeviceNode(KVDevice *virtualDevice, const QString &name);
    void removeChannelsBeyondCount(KVDevice *device);
    // A device placed before it ever logged in got channel 200 as its last channel; when its
    // login shows it has no zero channel, that channel becomes the ordinary channel the stored
    // count stood for, keeping its ID (rights, schedule, alarm configuration, hot spot). When
    // that ordinary channel is already there, channel 200 goes as any removed channel.
    void reconcileZeroChannel(KVDevice *device, quint32 storedChannelNum);
    void removeVirtualChannel(qint64 virtualDeviceId, qint64 virtualChId);
    QList<int> channelIdsOfGroup(const KVGroup *group) const;
    QList<int> channelIdsOfGroupDevice(const KVGroupDevice *groupDevice) const;

    // ---- adding devices and channels
    int addChannelAtIndex(KVGroupChannel *channel, const QModelIndex &target);
    int addDeviceAtIndex(KVDevice *device, const QModelIndex &target);
    int addDeviceToGroup(KVDevice *device, const QModelIndex &target, KVGroup *group);
    int addVirtualDeviceToGroup(KVDevice *device, const QModelIndex &target, KVGroup *group);
    void grantChannelToCurrentUser(const KVGroupChannel *channel);

    // ---- per-page assignments
    void setCurrentRecordSchedule(KVLocalRecordStrategy *strategy);
    KVLocalRecordStrategy *currentRecordSchedule() const { return m_currentRecordSchedule; }
    void detachRecordSchedule(KVLocalRecordStrategy *strategy);
    void setCurrentAlarmConfig(qint64 id);
    qint64 currentAlarmConfig() const { return m_currentAlarmConfig; }
    void detachAlarmConfig(qint64 id);
    // What the assignment rows of one channel say: its strategy (-1 none) and, for the record
    // schedule, the two flags.
    struct RecordAssignment
    {
        qint64 strategyId = -1;
        bool isChecked = false;
        bool isStart = false;
        bool operator==(const RecordAssignment &o) const
        {
            return strategyId == o.strategyId
                && (strategyId == -1
                    || (isChecked == o.isChecked && isStart == o.isStart));
        }
        bool operator!=(const RecordAssignment &o) const { return !(*this == o); }
    };
    // The rows a save wrote, by channel ID; they count as stored once its transaction commits.
    struct AssignmentWrites
    {
        QHash<qint64, RecordAssignment> record;
        QHash<qint64, qint64> alarm;
    };

    // The assignments as stored, applied to the channels of the tree. What the channels hold
    // afterwards is what the tree takes to be stored: saves write only the channels that differ
    // from it, so rows a failed read never brought in are never deleted or rewritten.
    // With `only`, just those channels (read again since) take their rows, and what the others
    // hold stays as it is.
    void loadRecordScheduleAssignments(const QList<KVLocalRecordSchedule> &records,
                                       const QList<KVGroupChannel *> *only = nullptr);
    void loadAlarmConfigAssignments(const QList<KVChannelAlarmStrategy> &records,
                                    const QList<KVGroupChannel *> *only = nullptr);
    // Whether the groups and all their devices and channels were read. A tree read in part is
    // read again by its KVReadRetry (asked by the recorder's tick, which waits for the lock on
    // its thread; the tree itself is then read here without waiting): what comes in is added,
    // nothing read before is replaced, channelsReadAgain() is emitted and the operator told.
    bool treeRead() const;
    // On this object's thread, without waiting for a lock: reads what the tree lacks (the
    // hand-over of its KVReadRetry, once the recorder's thread found the tables readable).
    void readAgain();
    bool readRetryPending() const { return m_retry.pending(); }
    // The strategy a channel's box in the record-schedule tree shows: the one a tick not yet
    // saved gives it, else the one it follows. A tick changes nothing else: the channel keeps
    // recording (or not) on what is stored, and the state table takes no row for it, until
    // the page's Save stores it (saveRecordScheduleAssignments) and then applies it.
    KVLocalRecordStrategy *shownRecordStrategy(const KVGroupChannel *channel) const;
    bool hasUnsavedRecordTicks() const { return !m_recordTicks.isEmpty(); }
    // The same for the alarm configuration tree: the strategy (-1 none) a channel's box shows.
    // Until a Save stored it, the linkage, the alarm sound and a close go on the stored one.
    qint64 shownAlarmConfig(const KVGroupChannel *channel) const;
    bool hasUnsavedAlarmTicks() const { return !m_alarmTicks.isEmpty(); }
    // A page left without saving: its ticks go, the boxes show what is stored again.
    enum TickKind { RecordTicks, AlarmTicks };
    void dropUnsavedTicks(TickKind kind);
    // Each in a transaction of its own, the ticks not yet saved included; false (and nothing
    // taken as stored) when it failed.
    bool saveRecordScheduleAssignments();
    bool saveAlarmConfigAssignments();
    // For a caller that saves more in the same transaction: writes the alarm assignments that
    // changed, ticks included, and lists them; the caller hands the list to
    // assignmentsStored() once it committed. False when a channel's rows could not be written
    // (that channel keeps its old rows and its tick; the others are written).
    bool writeAlarmConfigAssignments(AssignmentWrites *writes);
    // Takes the rows as stored; each tick whose rows now hold what it asks takes effect (the
    // channel follows its strategy, records on it, runs its linkage), the others stay held.
    void assignmentsStored(const AssignmentWrites &writes);
    // Writes the tree order and the schedule and alarm assignments that changed, in one
    // transaction (they are otherwise written only when the model is destroyed); the shutdown
    // runs it before the settings and the database are copied for an installer. False, with a
    // toast, when the database refused them.
    bool flush();
    QMap<int, KVGroupChannel *> markHotSpotChannels(const QList<int> &ids);

    // ---- checked channels when devices change
    void uncheckChannelsOfDevice(const KVDevice *device);
    void uncheckVirtualChannel(qint64 virtualChId);
    // Drops a channel that leaves the tree from the checked list.
    void forgetCheckedChannel(KVGroupChannel *channel);

signals:
    void modelCheckBoxChange();
    void deleteItemForhotSpotDeleted(QList<int> ids);
    void localRecordScheduleStateChange(QModelIndex index);
    void modifyItemRequest(OBJECT_TYPE_E itemType, qint64 id, QString newName);
    // Channels a read again brought into the tree: the schedule and the linkage give them their
    // strategies as at start.
    void channelsReadAgain(const QList<KVGroupChannel *> &channels);

public slots:
    void checkStateChangeResponce();
    void localRecordScheduleStateChangeRes(QModelIndex index);

private:
    // Takes a channel whose database row is gone out of the tree and frees it.
    void dropChannelRow(KVGroupDevice *gd, KVGroupChannel *ch);
    enum IconId {
        IconGroup, IconDevice, IconDeviceLogout, IconDeviceOffline, IconChannelDisconnect,
        IconChannel, IconChannelPreview, IconChannelOfflinePreview, IconMarked0, IconMarked1,
        IconMarked2, IconMarked3, IconCount
    };

    void load();
    // The groups read take their place in the tree with their devices and channels; the first
    // failure of a device list is kept in `failure`, the channels read added to `added`.
    void takeGroups(const QList<KVGroup *> &groups, QString *failure,
                    QList<KVGroupChannel *> *added);
    void buildIcons();
    void rebuildHash();
    void refreshGroupSubtree(KVGroup *group);
    QVariant deviceIcon(const KVGroupDevice *groupDevice) const;
    QVariant channelIcon(int state, bool marked) const;
    int groupRow(const KVGroup *group) const;
    bool setSelectionCheck(KVGroupChannel *channel, int value);
    bool setRecordCheck(const QModelIndex &index, int value);
    bool setAlarmCheck(const QModelIndex &index, int value);
    // Spreads a record-schedule or alarm-configuration check value over a node's channels.
    void applyCheck(const QModelIndex &index, int value, bool recordMode);
    bool storeGroupDeviceName(KVGroupDevice *gd, const QString &name);
    void appendChannelRow(KVGroupDevice *gd, KVGroupChannel *ch);
    bool insertNewGroupDevice(KVGroupDevice *gd, KVGroup *group, const QModelIndex &target);
    // A group not read whole at start takes no device: one read as absent would be added
    // twice. True (with a toast) when it is refused.
    static bool refuseUnreadGroup(const KVGroup *group);
    // A tick of the record-schedule tree: kept until the page's Save.
    void tickRecord(KVGroupChannel *channel, KVLocalRecordStrategy *strategy);
    // A stored tick put into effect: the channel leaves its strategy and follows the other.
    void assignRecord(KVGroupChannel *channel, KVLocalRecordStrategy *strategy);
    void clearRecord(KVGroupChannel *channel);
    // A tick of the alarm configuration tree: kept until the page's Save.
    void tickAlarm(KVGroupChannel *channel, qint64 strategyId);
    // Stored ticks put into effect (assignmentsStored is their one way in).
    void applyStoredTicks();
    void applyStoredRecordTick(KVGroupChannel *channel);
    void assignAlarm(KVGroupChannel *channel, qint64 strategyId);
    void clearAlarm(KVGroupChannel *channel);
    void aggregateGroupDevice(KVGroupDevice *groupDevice, bool recordMode);
    void aggregateGroup(KVGroup *group, bool recordMode);
    int renameSweep(qint64 deviceId, const QString &name);
    int moveGroup(KVGroup *group, const QModelIndex &target, bool above);
    int moveGroupDevice(KVGroupDevice *groupDevice, const QModelIndex &target, bool above);
    int moveChannel(KVGroupChannel *channel, const QModelIndex &target, bool above);
    void initialChannelState(KVGroupChannel *channel, KVDevice *device, bool kind6AsKind3);
    void discardChannel(KVGroupChannel *channel);
    void writeBack();
    // The record assignments that changed, inside the caller's transaction; with `ticks`, as
    // the ticks not yet saved would have them.
    bool writeRecordScheduleAssignments(AssignmentWrites *writes, bool ticks = false);
    bool writeTickedRecordAssignments(AssignmentWrites *writes);
    bool writeAlarmAssignments(AssignmentWrites *writes, bool ticks);
    // Runs one of the writers in a transaction of its own; what it wrote counts as stored once
    // the transaction committed.
    bool saveAssignments(bool (KVGroupsModel::*write)(AssignmentWrites *));
    bool writeOrderNumbers(QList<std::function<void()>> *undo);
    // Whether an order number or an assignment differs from what is stored.
    bool hasUnsavedChanges() const;
    static RecordAssignment recordAssignmentOf(const KVGroupChannel *channel);
    RecordAssignment tickedAssignmentOf(const KVGroupChannel *channel) const;
    QString channelName(int textId, const QString &deviceName, int number) const;
    KVGroupChannel *makeDeviceChannel(KVDevice *device, KVGroupDevice *groupDevice, int m,
                                      quint16 orderNum);

    QPersistentModelIndex m_dropIndex;
    bool m_dropAbove = false;
    int m_checkedCount = 0;
    QList<KVGroupChannel *> m_checkedChannels;
    KVLocalRecordStrategy *m_currentRecordSchedule = nullptr;
    qint64 m_currentAlarmConfig = -1;
    QList<KVGroup *> m_groups;
    QIcon m_icons[IconCount];
    QHash<int, KVGroupDevice *> m_groupDeviceHash;
    // What the assignment tables hold for each channel of the tree, as far as this model knows:
    // what it loaded and what it has written since. A channel missing here holds no row.
    QHash<qint64, RecordAssignment> m_storedRecord;
    QHash<qint64, qint64> m_storedAlarm;
    // The record-schedule ticks not yet saved, by channel ID: the strategy to follow, or none.
    struct RecordTick
    {
        QPointer<KVLocalRecordStrategy> strategy;
        bool assign = false;
    };
    QHash<qint64, RecordTick> m_recordTicks;
    // The alarm configuration ticks not yet saved, by channel ID: the strategy's ID, or -1.
    QHash<qint64, qint64> m_alarmTicks;
    // The group list itself was read (else the tree is empty until it is).
    bool m_groupsRead = true;
    KVReadRetry m_retry;
};
