/*
 * Ties channels to record schedules and alarm configurations through ticks that take effect only
 * when saved. A tick is held in m_recordTicks or m_alarmTicks, the assignment in effect sits in
 * the channel, and m_storedRecord and m_storedAlarm mirror the database rows. Checking a node
 * changes only ticks and check states. Saving writes the differing rows in one transaction, then
 * updates the mirrors after the commit, and only then applies the ticks whose rows match. Record
 * ticks are changed and applied under the schedule mutex, because the recorder walks the same
 * channels on another thread.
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

// ---------------------------------------------------------------- record schedule and alarms

void KVGroupsModel::tickRecord(KVGroupChannel *channel, KVLocalRecordStrategy *strategy)
{
    // A tick is kept only while it differs from what the channel follows, so checking and then
    // unchecking again leaves nothing to save. The second member tells the two kinds apart: true
    // gives the channel a strategy, false takes it off.
    if (strategy == channel->m_recordStrategy)
        m_recordTicks.remove(channel->ID);
    else
        m_recordTicks.insert(channel->ID, RecordTick{strategy, strategy != nullptr});
}

// What the user should see: the pending tick if there is one, otherwise the strategy in effect. A
// null result means no strategy, either because the channel has none or because a tick takes it
// off.
KVLocalRecordStrategy *KVGroupsModel::shownRecordStrategy(const KVGroupChannel *channel) const
{
    if (!channel)
        return nullptr;
    const auto it = m_recordTicks.constFind(channel->ID);
    // A tick for a strategy deleted since shows what the channel follows.
    if (it == m_recordTicks.constEnd() || (it->assign && !it->strategy))
        return channel->m_recordStrategy;
    return it->strategy;
}

// Puts the change into effect at once; strategy must not be null. The channel is stopped and taken
// off the old strategy before the pointer is replaced, since afterwards the old strategy could no
// longer be reached from here.
void KVGroupsModel::assignRecord(KVGroupChannel *channel, KVLocalRecordStrategy *strategy)
{
    if (channel->m_recordStrategy) {
        KVTreeServices::stopChannel(channel);
        channel->m_recordStrategy->removeChannel(channel);
    }
    KVTreeServices::reportStatus(channel, 2);
    channel->m_recordStrategy = strategy;
    strategy->addChannel(channel);
}

// Calling this on a channel without a strategy changes nothing, since the stop and the removal are
// skipped.
void KVGroupsModel::clearRecord(KVGroupChannel *channel)
{
    if (channel->m_recordStrategy) {
        KVTreeServices::stopChannelAndClear(channel);
        channel->m_recordStrategy->removeChannel(channel);
    }
    channel->m_recordStrategy = nullptr;
}

// Same rule as tickRecord, with -1 standing for no configuration. If the channel has 3, ticking 5
// stores 5 and ticking 3 again removes the entry.
void KVGroupsModel::tickAlarm(KVGroupChannel *channel, qint64 strategyId)
{
    if (strategyId == channel->m_alarmConfigID)
        m_alarmTicks.remove(channel->ID);
    else
        m_alarmTicks.insert(channel->ID, strategyId);
}

// A held tick of -1 is returned as it is, so a pending removal shows as none instead of falling
// back to the channel's value.
qint64 KVGroupsModel::shownAlarmConfig(const KVGroupChannel *channel) const
{
    if (!channel)
        return -1;
    return m_alarmTicks.value(channel->ID, channel->m_alarmConfigID);
}

void KVGroupsModel::assignAlarm(KVGroupChannel *channel, qint64 strategyId)
{
    channel->m_alarmConfigID = strategyId;
    channel->m_alarmConfigMark = 1;
}

// Besides resetting the ID and the mark, this drops the alarm sound kinds held for this channel
// number on the device.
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

// Returns false without changing a tick when no schedule is current or the user lacks the right.
// Without a current schedule, a check would be held as a null strategy, which means removal.
bool KVGroupsModel::setRecordCheck(const QModelIndex &index, int v)
{
    if (!m_currentRecordSchedule)
        return false;
    KVCurUserRight *right = curRight();
    if (!right || !right->canScheduleLocalRecord()) {
        KVRegistryNotices::showTextId(1482);
        return false;
    }
    // The recorder's pass walks the strategies' channels on its own thread under this mutex.
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    applyCheck(index, v, true);
    return true;
}

// Needs the right to configure alarms. Unlike the record side, it does not test for a current
// configuration.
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

// Spreads a check value down from the node and then recomputes the states above it. The value 2
// means checked, 1 partly checked and 0 unchecked. The lambdas hide whether record or alarm data
// is changed, so both modes share one walk.
void KVGroupsModel::applyCheck(const QModelIndex &index, int v, bool recordMode)
{
    const auto assign = [this, recordMode](KVGroupChannel *ch) {
        if (recordMode)
            tickRecord(ch, m_currentRecordSchedule);
        else
            tickAlarm(ch, m_currentAlarmConfig);
    };
    const auto clear = [this, recordMode](KVGroupChannel *ch) {
        if (recordMode)
            tickRecord(ch, nullptr);
        else
            tickAlarm(ch, -1);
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
        // The group's value is copied to each of its group devices as it is, so no aggregation is
        // needed afterwards.
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            refreshNode(gd);
            setState(gd, v);
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                // Putting a channel on the schedule it already follows would stop its
                // recording; a partial group value leaves alarm assignments alone.
                if (v == 2) {
                    if (!recordMode || shownRecordStrategy(ch) != m_currentRecordSchedule)
                        assign(ch);
                } else if (recordMode || v == 0) {
                    // In record mode any value but 2 takes the channels off, including a partial
                    // 1; in alarm mode only 0 does.
                    clear(ch);
                }
                refreshNode(ch);
            }
        }
        refreshNode(g);
    } else if (auto *gd = qobject_cast<KVGroupDevice *>(node)) {
        // A group device takes only full or empty, so a partial 1 is stored as 0 and its channels
        // are cleared.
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
        // A value of 1 on a single channel changes no tick; the node is refreshed and the parents
        // are recomputed all the same.
        if (v == 2)
            assign(ch);
        else if (v == 0)
            clear(ch);
        refreshNode(ch);
        if (KVGroupDevice *gd = ch->groupDevice())
            aggregateGroupDevice(gd, recordMode);
    }
}

// Derives the state from the channels' shown values, ticks included, and then passes the change up
// to the group. Of 4 channels, 0 matching gives 0, 3 give 1 and 4 give 2. Testing for zero first
// gives an empty group device 0.
void KVGroupsModel::aggregateGroupDevice(KVGroupDevice *groupDevice, bool recordMode)
{
    int m = 0;
    for (const KVGroupChannel *ch : std::as_const(groupDevice->groupChannels())) {
        if (recordMode ? shownRecordStrategy(ch) == m_currentRecordSchedule
                       : shownAlarmConfig(ch) == m_currentAlarmConfig)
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

// Reads the states stored in the group devices, so these must be up to date before the call. A
// group that has no row in the model is left alone.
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
    // Three devices with 2, 2, 2 give 2; with 2, 0, 0 or 0, 1, 0 they give 1. The test on n keeps
    // a group without devices from counting as fully checked.
    const int state = (full == n && n > 0) ? 2 : (full > 0 || partial > 0) ? 1 : 0;
    if (recordMode)
        group->m_recordCheckState = state;
    else
        group->setAlarmConfigCheckState(state);
    refreshNode(group);
}

// Check states are relative to the current schedule, so choosing another one means recounting the
// whole tree. Ticks are kept, and a channel may hold one for a schedule that is not current.
void KVGroupsModel::setCurrentRecordSchedule(KVLocalRecordStrategy *strategy)
{
    m_currentRecordSchedule = strategy;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            int m = 0;
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                KVLocalRecordStrategy *shown = shownRecordStrategy(ch);
                if (shown)
                    refreshNode(ch);
                // The null test matters when no schedule is chosen: channels without a strategy
                // would otherwise match the null pointer and count as checked.
                if (shown && shown == strategy)
                    ++m;
            }
            const int n = gd->groupChannels().size();
            gd->m_recordCheckState = m == n ? 2 : m > 0 ? 1 : 0;
            refreshNode(gd);
        }
        // Comes after the inner loop because it reads the device states just set there.
        aggregateGroup(g, true);
    }
}

// Removes each reference the model holds to a strategy. The argument is only compared, never
// dereferenced. The mirror of stored rows is not touched, so a later save still sees the
// difference.
void KVGroupsModel::detachRecordSchedule(KVLocalRecordStrategy *strategy)
{
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                if (ch->m_recordStrategy == strategy)
                    ch->m_recordStrategy = nullptr;
    for (auto it = m_recordTicks.begin(); it != m_recordTicks.end();) {
        // Erases ticks for this strategy and those whose strategy is already gone. Ticks that take
        // a channel off its schedule name no strategy and stay.
        if (it->assign && (!it->strategy || it->strategy == strategy))
            it = m_recordTicks.erase(it);
        else
            ++it;
    }
    if (m_currentRecordSchedule == strategy)
        m_currentRecordSchedule = nullptr;
}

// Alarm counterpart of setCurrentRecordSchedule. Here -1 takes the place of null, and the tests
// against it keep unassigned channels out of the count when id is -1.
void KVGroupsModel::setCurrentAlarmConfig(qint64 id)
{
    m_currentAlarmConfig = id;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            int m = 0;
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                const qint64 shown = shownAlarmConfig(ch);
                if (shown != -1)
                    refreshNode(ch);
                if (shown != -1 && shown == id)
                    ++m;
            }
            const int n = gd->groupChannels().size();
            gd->setAlarmConfigCheckState(m == n ? 2 : m > 0 ? 1 : 0);
            refreshNode(gd);
        }
        aggregateGroup(g, false);
    }
}

// Takes the configuration off the channels and drops ticks that ask for it. Ticks for other
// configurations, and those of -1, survive unless id equals them.
void KVGroupsModel::detachAlarmConfig(qint64 id)
{
    for (KVGroup *g : std::as_const(m_groups))
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels()))
                if (ch->m_alarmConfigID == id)
                    ch->m_alarmConfigID = -1;
    for (auto it = m_alarmTicks.begin(); it != m_alarmTicks.end();) {
        if (it.value() == id)
            it = m_alarmTicks.erase(it);
        else
            ++it;
    }
}

void KVGroupsModel::dropUnsavedTicks(TickKind kind)
{
    // Nothing held, nothing shown differs: a page closed at exit costs no walk of the tree.
    if (kind == RecordTicks ? m_recordTicks.isEmpty() : m_alarmTicks.isEmpty())
        return;
    if (kind == RecordTicks) {
        {
            // The lock covers only the clearing and is released before the tree is walked again.
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            m_recordTicks.clear();
        }
        // Setting the same schedule again recounts the check states, which now rest on the
        // assignments in effect.
        setCurrentRecordSchedule(m_currentRecordSchedule);
    } else {
        m_alarmTicks.clear();
        setCurrentAlarmConfig(m_currentAlarmConfig);
    }
}

namespace {
// Every channel of the tree, or only those given.
QList<KVGroupChannel *> channelsOf(const QList<KVGroup *> &groups,
                                   const QList<KVGroupChannel *> *only)
{
    // A given list is used as it is, even when empty; only a null pointer selects the whole tree.
    if (only)
        return *only;
    QList<KVGroupChannel *> all;
    for (KVGroup *g : groups) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices()))
            all.append(gd->groupChannels());
    }
    return all;
}
} // namespace

void KVGroupsModel::loadRecordScheduleAssignments(const QList<KVLocalRecordSchedule> &records,
                                                  const QList<KVGroupChannel *> *only)
{
    // Holds pointers into records, which stay valid because the list is const and outlives the
    // hash.
    QHash<qint64, const KVLocalRecordSchedule *> byChannel;
    // The first row of a channel counts, as it always did.
    for (const KVLocalRecordSchedule &r : records) {
        if (!byChannel.contains(r.ChannelID))
            byChannel.insert(r.ChannelID, &r);
    }
    // A full load rebuilds the mirror from nothing, while a load for some channels only adds or
    // replaces their entries.
    if (!only)
        m_storedRecord.clear();
    for (KVGroupChannel *ch : channelsOf(m_groups, only)) {
        if (const KVLocalRecordSchedule *r = byChannel.value(ch->ID)) {
            ch->m_recordStrategy = r->strategy;
            ch->IsChecked = r->IsChecked;
            ch->IsStart = r->IsStart;
            if (r->strategy)
                r->strategy->addChannel(ch);
        }
        // A row whose strategy was not loaded is not known here: taken as none, it is left
        // alone until the channel is given a strategy.
        const RecordAssignment now = recordAssignmentOf(ch);
        if (now.strategyId != -1)
            m_storedRecord.insert(ch->ID, now);
    }
}

// Works like the record version, with plain IDs. A channel without a row keeps the ID it has, and
// that ID enters the mirror unless it is -1.
void KVGroupsModel::loadAlarmConfigAssignments(const QList<KVChannelAlarmStrategy> &records,
                                               const QList<KVGroupChannel *> *only)
{
    QHash<qint64, qint64> byChannel;
    for (const KVChannelAlarmStrategy &r : records) {
        if (!byChannel.contains(r.ChannelID))
            byChannel.insert(r.ChannelID, r.StrategyID);
    }
    if (!only)
        m_storedAlarm.clear();
    for (KVGroupChannel *ch : channelsOf(m_groups, only)) {
        auto it = byChannel.constFind(ch->ID);
        if (it != byChannel.constEnd())
            ch->m_alarmConfigID = it.value();
        if (ch->m_alarmConfigID != -1)
            m_storedAlarm.insert(ch->ID, ch->m_alarmConfigID);
    }
}

// Without a strategy the default value is returned and the channel's flags are ignored, so
// leftover flags on an unassigned channel do not look like a change.
KVGroupsModel::RecordAssignment KVGroupsModel::recordAssignmentOf(const KVGroupChannel *channel)
{
    RecordAssignment a;
    if (channel->m_recordStrategy) {
        a.strategyId = channel->m_recordStrategy->ID;
        a.isChecked = channel->IsChecked;
        a.isStart = channel->IsStart;
    }
    return a;
}

// The assignment as it would be once the tick is applied. With no effective tick it equals
// recordAssignmentOf; otherwise the ID comes from the shown strategy, or is -1 for none, and the
// flags come from the channel.
KVGroupsModel::RecordAssignment
KVGroupsModel::tickedAssignmentOf(const KVGroupChannel *channel) const
{
    RecordAssignment a = recordAssignmentOf(channel);
    const KVLocalRecordStrategy *shown = shownRecordStrategy(channel);
    if (shown == channel->m_recordStrategy)
        return a;
    a.strategyId = shown ? shown->ID : -1;
    a.isChecked = channel->IsChecked;
    a.isStart = channel->IsStart;
    return a;
}

// Writes one row for each channel whose assignment differs from the mirror. With ticks set it uses
// the pending values, otherwise those in effect. A refused channel turns the result false, but the
// others are still written.
bool KVGroupsModel::writeRecordScheduleAssignments(AssignmentWrites *writes, bool ticks)
{
    bool ok = true;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                const RecordAssignment now = ticks ? tickedAssignmentOf(ch)
                                                   : recordAssignmentOf(ch);
                if (now == m_storedRecord.value(ch->ID))
                    continue;
                // A strategy whose own row was never stored cannot be named by one.
                if ((ticks ? shownRecordStrategy(ch) : ch->m_recordStrategy)
                    && now.strategyId < 0) {
                    ok = false;
                    continue;
                }
                if (!KVLocalRecordScheduleTable::setChannel(ch->ID, now.strategyId, now.isChecked,
                                                            now.isStart)) {
                    ok = false;
                    continue;
                }
                // Only collected here. The mirror must not change before the commit, or a rollback
                // would leave it claiming rows that do not exist.
                writes->record.insert(ch->ID, now);
            }
        }
    }
    return ok;
}

bool KVGroupsModel::writeAlarmConfigAssignments(AssignmentWrites *writes)
{
    // Gives the alarm writer the signature saveAssignments expects, with pending ticks included.
    return writeAlarmAssignments(writes, true);
}

bool KVGroupsModel::writeAlarmAssignments(AssignmentWrites *writes, bool ticks)
{
    bool ok = true;
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                const qint64 now = ticks ? shownAlarmConfig(ch) : ch->m_alarmConfigID;
                // The default of -1 makes a channel without a stored row equal to one with no
                // configuration, so unassigned channels cause no write.
                if (now == m_storedAlarm.value(ch->ID, -1))
                    continue;
                if (!KVChannelAlarmStrategyTable::setChannel(ch->ID, now)) {
                    ok = false;
                    continue;
                }
                writes->alarm.insert(ch->ID, now);
            }
        }
    }
    return ok;
}

// Call only after the commit succeeded. The collected rows go into the mirrors first, because
// applyStoredTicks compares against them to decide which ticks may take effect.
void KVGroupsModel::assignmentsStored(const AssignmentWrites &writes)
{
    for (auto it = writes.record.cbegin(); it != writes.record.cend(); ++it) {
        // An assignment of none is kept as a missing entry, the same form the load methods use.
        if (it.value().strategyId == -1)
            m_storedRecord.remove(it.key());
        else
            m_storedRecord.insert(it.key(), it.value());
    }
    for (auto it = writes.alarm.cbegin(); it != writes.alarm.cend(); ++it) {
        if (it.value() == -1)
            m_storedAlarm.remove(it.key());
        else
            m_storedAlarm.insert(it.key(), it.value());
    }
    applyStoredTicks();
}

// Runs one writer in a transaction and then takes over its result. False can mean that nothing was
// saved, or that some rows were refused while the others were committed.
bool KVGroupsModel::saveAssignments(bool (KVGroupsModel::*write)(AssignmentWrites *))
{
    SqlConnection conn;
    if (!conn.beginTransaction())
        return false;
    AssignmentWrites writes;
    const bool ok = (this->*write)(&writes);
    // The commit is tried even when the writer reported a refusal, so accepted rows are not lost.
    // If it fails, mirrors and ticks stay as they were and the save can be repeated.
    if (!conn.commit()) {
        conn.rollback();
        return false;
    }
    // A tick whose row was refused waits for the next Save.
    assignmentsStored(writes);
    return ok;
}

bool KVGroupsModel::saveRecordScheduleAssignments()
{
    return saveAssignments(&KVGroupsModel::writeTickedRecordAssignments);
}

bool KVGroupsModel::writeTickedRecordAssignments(AssignmentWrites *writes)
{
    return writeRecordScheduleAssignments(writes, true);
}

// Handles both kinds of tick, whichever was saved. A tick not yet matched by a stored row stays:
// with alarm tick 7 and stored 3 nothing happens, and once 7 is stored the channel gets 7.
void KVGroupsModel::applyStoredTicks()
{
    if (m_recordTicks.isEmpty() && m_alarmTicks.isEmpty())
        return;
    // The recorder's pass walks the strategies' channels on its own thread under this mutex.
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    for (KVGroup *g : std::as_const(m_groups)) {
        for (KVGroupDevice *gd : std::as_const(g->groupDevices())) {
            for (KVGroupChannel *ch : std::as_const(gd->groupChannels())) {
                applyStoredRecordTick(ch);
                const auto alarm = m_alarmTicks.constFind(ch->ID);
                // The tick takes effect once the rows hold what it asks; until then the
                // linkage goes on what was stored.
                if (alarm == m_alarmTicks.constEnd()
                    || alarm.value() != m_storedAlarm.value(ch->ID, -1))
                    continue;
                // Copied first because the iterator is invalid after the erase.
                const qint64 strategyId = alarm.value();
                m_alarmTicks.erase(alarm);
                if (strategyId == -1)
                    clearAlarm(ch);
                else
                    assignAlarm(ch, strategyId);
            }
        }
    }
}

// Needs the schedule mutex held by the caller, as assignRecord and clearRecord change the
// strategies' channel lists.
void KVGroupsModel::applyStoredRecordTick(KVGroupChannel *channel)
{
    const auto it = m_recordTicks.constFind(channel->ID);
    if (it == m_recordTicks.constEnd())
        return;
    // A strategy whose own row was never stored is named by no row, whatever is stored.
    const KVLocalRecordStrategy *shown = shownRecordStrategy(channel);
    if ((shown && shown->ID < 0)
        || tickedAssignmentOf(channel) != m_storedRecord.value(channel->ID))
        return;
    // The tick is copied, as the erase ends the iterator's life. If its strategy has been deleted,
    // neither branch below runs: the tick just disappears and the channel keeps what it follows.
    const RecordTick tick = *it;
    m_recordTicks.erase(it);
    if (tick.assign && tick.strategy)
        assignRecord(channel, tick.strategy);
    else if (!tick.assign)
        clearRecord(channel);
}

bool KVGroupsModel::saveAlarmConfigAssignments()
{
    return saveAssignments(&KVGroupsModel::writeAlarmConfigAssignments);
}

// Marks the channels with the given IDs and returns those found, keyed by ID. IDs that match no
// channel are missing from the result, and marks set earlier on other channels are not removed.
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
                // Ends the walk early once all IDs are found. The map counts each ID once, so for
                // 5, 5, 9 it reaches at most 2 of 3 and the whole tree is walked, with the same
                // result.
                if (found.size() >= ids.size())
                    return found;
            }
        }
    }
    return found;
}
