/*
 * Takes what devices report and spreads it over the group tree, the open pages, the sounds and the
 * upgrade list. A new alarm must first be admitted by the open-alarm record; it then waits in a
 * cache and may sound at once. A 500 ms timer forwards the cache to the group devices, and status
 * changes drain it sooner. Starts from a device that stands in no group are held until it is
 * grouped. Much of the rest begins with one helper that finds the group devices of a device. The
 * screen switch counts down on a timer of its own.
 */
#include "DevMsgDistributor.h"

#include "VexaLog.h"

#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicePayload.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLiveCell.h"
#include "KVLivePage.h"
#include "KVLocalPlaybackPage.h"
#include "KVPlaybackPage.h"
#include "KVQtAlarmSoundPlayer.h"
#include "KVRegistryNotices.h"
#include "KVSessionServices.h"
#include "KVUpgradeList.h"
#include "QKVAdapter.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QTimer>

#include <algorithm>

namespace {

DevMsgDistributor *s_current = nullptr;

const QString MainViewPage = QStringLiteral("mainview");
const QString PlaybackPage = QStringLiteral("playback");
const QString LocalPlaybackPage = QStringLiteral("localplayback");

template<typename Page>
QList<Page *> pagesOf(const QString &objectName)
{
    QList<Page *> result;
    const QList<QObject *> pages = KVSessionServices::pages(objectName);
    for (QObject *page : pages) {
        if (auto *p = dynamic_cast<Page *>(page))
            result.append(p);
    }
    return result;
}

// States 2 and 3 count as in use, for live view and playback alike.
bool viewStateInUse(int state)
{
    return state == 2 || state == 3;
}

// The alarm linkage rows the sound kinds come from: strategy of each channel, and the alarm
// kinds of each strategy whose linkage plays a sound.
struct SoundLinkage
{
    QHash<qint64, qint64> strategyOfChannel;     // first row per channel wins
    // A multi hash, since one strategy may play a sound for several alarm kinds.
    QMultiHash<qint64, int> soundKindsOfStrategy;
};

// Both tables whole or nothing: kinds from half a read would silence some alarms.
SqlRead<SoundLinkage> readSoundLinkage()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy"));
    const SqlRead<QList<QPair<qint64, qint64>>> assigned = readRows(
        q,
        [](const QSqlQuery &row) {
            return qMakePair(row.value(0).toLongLong(), row.value(1).toLongLong());
        },
        lcModel, "channel alarm strategies not read:");
    if (!assigned.ok())
        return SqlRead<SoundLinkage>::failed(assigned.error());
    q.prepare(QStringLiteral("SELECT StrategyID, AlarmType FROM TAlarmConfig "
                             "WHERE TriggerSound <> 0"));
    const SqlRead<QList<QPair<qint64, int>>> kinds = readRows(
        q,
        [](const QSqlQuery &row) {
            return qMakePair(row.value(0).toLongLong(), row.value(1).toInt());
        },
        lcModel, "alarm configurations not read:");
    if (!kinds.ok())
        return SqlRead<SoundLinkage>::failed(kinds.error());
    SoundLinkage linkage;
    for (const auto &a : assigned.value()) {
        // QHash::insert would replace an earlier value, so this test is what lets the first row
        // win.
        if (!linkage.strategyOfChannel.contains(a.first))
            linkage.strategyOfChannel.insert(a.first, a.second);
    }
    for (const auto &k : kinds.value())
        linkage.soundKindsOfStrategy.insert(k.first, k.second);
    return SqlRead<SoundLinkage>::rows(linkage);
}

} // namespace

// The alarm timer runs from the start, while the switch timer waits for startScreenSwitch. Both
// are children of this object and go with it.
DevMsgDistributor::DevMsgDistributor(QObject *parent)
    : QObject(parent)
    , m_soundPlayer(new KVQtAlarmSoundPlayer)
{
    s_current = this;
    m_alarmTimer = new QTimer(this);
    m_alarmTimer->setInterval(500);
    connect(m_alarmTimer, &QTimer::timeout, this, &DevMsgDistributor::processAlarmCache);
    m_switchTimer = new QTimer(this);
    m_switchTimer->setInterval(1000);
    connect(m_switchTimer, &QTimer::timeout, this, &DevMsgDistributor::processScreenSwitch);
    m_alarmTimer->start();
}

DevMsgDistributor::~DevMsgDistributor()
{
    // A distributor built later may already have taken the place, so only its own entry is
    // cleared.
    if (s_current == this)
        s_current = nullptr;
    if (m_soundPlayer)
        m_soundPlayer->stopAll();
    m_alarmCache.clear();
    m_cachedDevices.clear();
}

DevMsgDistributor *DevMsgDistributor::current()
{
    return s_current;
}

// Turns a report code into an alarm kind. The -1 for other codes makes cacheAlarm drop the report.
int DevMsgDistributor::alarmKindOf(int code)
{
    switch (code) {
    case 191:
        return MotionAlarm;
    case 192:
        return AlarmInput;
    case 189:
        return VideoLoss;
    default:
        return -1;
    }
}

// Each kind has its own bit, so the kinds of a channel fit in one mask: motion and alarm input
// together are 1 | 4 = 5. An unknown kind gives 0, which matches no mask.
quint32 DevMsgDistributor::soundBitOf(int kind)
{
    switch (kind) {
    case MotionAlarm:
        return 1u;
    case VideoLoss:
        return 2u;
    case AlarmInput:
        return 4u;
    default:
        return 0u;
    }
}

// Takes the player over. The old one is silenced before it is let go, and null is allowed because
// each use tests the pointer first.
void DevMsgDistributor::setSoundPlayer(KVAlarmSoundPlayer *player)
{
    if (m_soundPlayer)
        m_soundPlayer->stopAll();
    m_soundPlayer.reset(player);
}

// Gives a list because a device may stand in several groups. With `withVirtual`, a virtual group
// device also counts when at least one of its channels comes from the device. The result is empty
// for a null device or when there is no groups model.
QList<KVGroupDevice *> DevMsgDistributor::groupDevicesOf(const KVDevice *device, bool withVirtual)
{
    QList<KVGroupDevice *> result;
    KVGroupsModel *model = KVGroupsModel::current();
    if (!model || !device)
        return result;
    for (KVGroup *group : model->groups()) {
        for (KVGroupDevice *gd : group->groupDevices()) {
            bool belongs = gd->device() == device;
            if (!belongs && withVirtual && gd->m_isVirtual) {
                for (const KVGroupChannel *ch : gd->groupChannels()) {
                    if (ch->m_device == device) {
                        belongs = true;
                        break;
                    }
                }
            }
            if (belongs)
                result.append(gd);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Alarm cache

void DevMsgDistributor::cacheAlarm(KVDevice *device, int code, const QByteArray &payload)
{
    const int kind = alarmKindOf(code);
    if (!device || kind < 0)
        return;
    const KVDeviceInfo &info = device->deviceInfo();
    // With this flag set, one payload is read per channel and may give several alarms; without it,
    // a payload gives one alarm at most.
    if (info.flags247 & 0x04) {
        const QList<KVDevicePayload::ChannelAlarm> alarms =
            KVDevicePayload::perChannelAlarms(payload, code, info.channelCount);
        for (const KVDevicePayload::ChannelAlarm &alarm : alarms)
            addToCache(device, kind, alarm.record, alarm.channelNo);
        return;
    }
    KVDevicePayload::ChannelAlarm alarm;
    if (KVDevicePayload::ordinaryAlarm(payload, code, alarm))
        addToCache(device, kind, alarm.record, alarm.channelNo);
}

void DevMsgDistributor::addToCache(KVDevice *device, int kind, const KVAlarmRecord &record,
                                   int channelNo)
{
    // An alarm already held open, told again (as a device does when it returns), starts
    // nothing: no second row, no second linkage, no second sound.
    if (!m_openAlarms.admit(device, kind, record))
        return;
    // The multi hash returns the newest record of a device first. processAlarmCache and holdStarts
    // both count on that order.
    m_alarmCache.insert(device, CachedAlarm{kind, record});
    // The hash is keyed by a plain pointer, which can't tell that a device is gone. This list
    // holds weak pointers for that, so a device must be on it whenever it has records in the hash.
    if (!m_cachedDevices.contains(device))
        m_cachedDevices.append(device);
    // The sound is decided now and doesn't wait for the timer to forward the alarm.
    soundTest(device, kind, channelNo);
}

// Puts the ends of alarms straight into the cache. They come from the open-alarm record itself, so
// they skip admit, and an end makes no sound.
void DevMsgDistributor::cacheEnds(KVDevice *device, const QList<KVOpenAlarms::Ended> &ends)
{
    if (ends.isEmpty())
        return;
    qCDebug(lcModel) << ends.size() << "alarms of" << device->Name << "ended while it was away";
    for (const KVOpenAlarms::Ended &end : ends)
        m_alarmCache.insert(device, CachedAlarm{end.kind, end.record});
    if (!m_cachedDevices.contains(device))
        m_cachedDevices.append(device);
}

void DevMsgDistributor::deviceReturned(KVDevice *device)
{
    if (!device)
        return;
    m_openAlarms.deviceReturned(device);
    // Each return gets a new number, and only the newest may settle. If a device returns as number
    // 4 and again as 5 within the wait, the timer of 4 finds 5 stored and does nothing.
    const int generation = ++m_settleGeneration[device];
    // The device may be deleted during the wait, so the timer keeps only a weak pointer. With
    // `this` as its context, the call is also dropped when the distributor goes first.
    QPointer<KVDevice> weak(device);
    QTimer::singleShot(AlarmSettleMs, this, [this, weak, generation]() {
        if (weak)
            settleAlarms(weak.data(), generation);
    });
}

void DevMsgDistributor::settleAlarms(KVDevice *device, int generation)
{
    // A device away again keeps its alarms open until its next return settles them.
    if (m_settleGeneration.value(device) != generation
        || device->status() != KVDevice::LoggedIn)
        return;
    cacheEnds(device, m_openAlarms.settle(device));
    // Drained here so that the ends have been handed on before openAlarmsSettled is emitted.
    processAlarmCache();
    emit openAlarmsSettled(device);
}

void DevMsgDistributor::closeOpenAlarms(KVDevice *device)
{
    if (!device)
        return;
    // Makes a settle that is still waiting out of date, so it can't run after the alarms are
    // closed here. The ends go out with the next drain of the cache.
    ++m_settleGeneration[device];
    cacheEnds(device, m_openAlarms.closeAll(device));
}

void DevMsgDistributor::soundTest(KVDevice *device, int kind, int channelNo)
{
    // One group device with forwarding on is enough, whether an ordinary one or a virtual one that
    // borrows a channel.
    bool forwarding = false;
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    for (const KVGroupDevice *gd : gds)
        forwarding = forwarding || gd->alarmForwarding();
    if (!forwarding)
        return;
    const KVConfig *config = KVConfig::instance();
    // Under either of the two configurations the channel's own kinds are not asked. Otherwise the
    // alarm's channel number counts from 1 and the kinds from 0, so channel 5 looks up index 4.
    // With a mask of 5 there, motion (1) sounds, while video loss (2) gives 5 & 2 = 0 and stays
    // silent.
    if (config->isBrenlow() || config->isStellwick()
        || (device->alarmSoundKinds(channelNo - 1) & soundBitOf(kind))) {
        playAlarmSound(kind);
    }
}

QList<KVDevice *> DevMsgDistributor::cachedDevices() const
{
    QList<KVDevice *> result;
    for (const QPointer<KVDevice> &d : m_cachedDevices) {
        if (d)
            result.append(d.data());
    }
    return result;
}

// Lists the records still waiting for the next drain, newest first.
QList<KVAlarmRecord> DevMsgDistributor::cachedRecords(KVDevice *device) const
{
    QList<KVAlarmRecord> result;
    const auto range = m_alarmCache.equal_range(device);
    for (auto it = range.first; it != range.second; ++it)
        result.append(it->record);
    return result;
}

void DevMsgDistributor::processAlarmCache()
{
    // Taken out first: forwarding may run linkage code that caches again.
    const QList<QPointer<KVDevice>> devices = m_cachedDevices;
    const QMultiHash<KVDevice *, CachedAlarm> cache = m_alarmCache;
    m_cachedDevices.clear();
    m_alarmCache.clear();
    for (const QPointer<KVDevice> &weak : devices) {
        // The weak pointer is tested before the plain one is used as a key or followed.
        KVDevice *device = weak.data();
        if (!device) {
            qCDebug(lcModel) << "cached alarms of a removed device skipped";
            continue;
        }
        const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
        const auto range = cache.equal_range(device);
        // With no group device to take them, the records would be lost after this drain, so their
        // starts are held for later.
        if (gds.isEmpty()) {
            QList<CachedAlarm> records;
            for (auto it = range.first; it != range.second; ++it)
                records.append(*it);
            holdStarts(device, records);
            continue;
        }
        for (auto it = range.first; it != range.second; ++it) {
            // The record's address points into the local copy of the cache, so it holds only until
            // this method returns.
            for (KVGroupDevice *gd : gds)
                gd->forwardAlarm(&it->record, it->kind);
        }
    }
    // After the device's new records: the held starts are older.
    releaseHeldStarts();
}

// Brings the held starts of an ungrouped device up to date. A start is added unless the same kind
// on the same channel is already held, and an end (state 0) removes it. For example, a start and
// then an end on channel 3 leave nothing, and the device's entry is dropped.
void DevMsgDistributor::holdStarts(KVDevice *device, const QList<CachedAlarm> &newestFirst)
{
    auto entry = std::find_if(m_heldStarts.begin(), m_heldStarts.end(),
                              [device](const HeldStarts &h) { return h.device == device; });
    if (entry == m_heldStarts.end()) {
        m_heldStarts.append(HeldStarts{device, {}});
        // Appending may move the list's storage, so the iterator is taken again.
        entry = m_heldStarts.end() - 1;
    }
    QList<CachedAlarm> &starts = entry->starts;
    // Walked backwards, from oldest to newest; otherwise an end would be handled before the start
    // it belongs to, and that start would stay held. It also leaves `starts` in oldest-first
    // order.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const int channelNo = it->record.channelNo();
        const auto same = std::find_if(starts.begin(), starts.end(), [&](const CachedAlarm &a) {
            return a.kind == it->kind && a.record.channelNo() == channelNo;
        });
        // A start told again while the alarm is on is the same alarm: its first start stays.
        if (it->record.state() == 0) {
            if (same != starts.end())
                starts.erase(same);
        } else if (same == starts.end()) {
            starts.append(*it);
        }
    }
    // An entry is made even when only ends arrive, so an empty one is removed here.
    if (starts.isEmpty())
        m_heldStarts.erase(entry);
}

// Forwards the held starts of devices that now have a group device. Entries of deleted devices are
// dropped, and those of devices still without a group stay.
void DevMsgDistributor::releaseHeldStarts()
{
    // Taken out before forwarding, which may run linkage code that drains again.
    QList<HeldStarts> ready;
    for (qsizetype i = 0; i < m_heldStarts.size();) {
        KVDevice *device = m_heldStarts.at(i).device.data();
        // The index moves on only past an entry that stays, because removeAt shifts the next one
        // into the same place.
        if (device && groupDevicesOf(device, true).isEmpty()) {
            ++i;
            continue;
        }
        if (device)
            ready.append(m_heldStarts.at(i));
        m_heldStarts.removeAt(i);
    }
    for (const HeldStarts &h : std::as_const(ready)) {
        // Read again because forwarding an earlier entry runs other code, which may have removed
        // this device.
        KVDevice *device = h.device.data();
        if (!device)
            continue;
        qCDebug(lcModel) << "alarms on before the device was grouped forwarded" << device->Name;
        const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
        // The starts are stored oldest first, so walking backwards sends them newest first, the
        // order in which the cache is forwarded.
        for (auto it = h.starts.crbegin(); it != h.starts.crend(); ++it) {
            for (KVGroupDevice *gd : gds)
                gd->forwardAlarm(&it->record, it->kind);
        }
    }
}

// Lists the held starts of a device, oldest first, unlike cachedRecords.
QList<KVAlarmRecord> DevMsgDistributor::heldStarts(KVDevice *device) const
{
    QList<KVAlarmRecord> result;
    for (const HeldStarts &h : m_heldStarts) {
        if (h.device == device) {
            for (const CachedAlarm &a : h.starts)
                result.append(a.record);
        }
    }
    return result;
}

void DevMsgDistributor::forgetDevice(KVDevice *device)
{
    m_openAlarms.forget(device);
    // A removed entry reads as 0 while the numbers start at 1, so a settle still waiting for this
    // device no longer matches.
    m_settleGeneration.remove(device);
    m_heldStarts.removeIf([device](const HeldStarts &h) { return h.device == device; });
    // A device is listed in m_cachedDevices only together with a record in the hash, so with no
    // record there is nothing to take off the list.
    if (!m_alarmCache.contains(device))
        return;
    m_alarmCache.remove(device);
    qCDebug(lcModel) << "mAlarmCache.remove(realDev);";
    m_cachedDevices.removeAll(device);
}

// ---------------------------------------------------------------------------------------------
// Connection changes

void DevMsgDistributor::refreshTreeNodes(KVDevice *device)
{
    // A virtual group device is told which device changed, since its channels may belong to
    // several; an ordinary one has just the one device to ask.
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    for (KVGroupDevice *gd : gds) {
        if (gd->m_isVirtual)
            gd->applyVirtualDeviceStatus(device);
        else
            gd->applyDeviceStatus();
    }
    // A logged-out device's alarms are no longer known to be on; its next login tells them.
    if (device && device->status() == KVDevice::LoggedOut)
        m_heldStarts.removeIf([device](const HeldStarts &h) { return h.device == device; });
    // Comes last, so the alarms reach nodes that already show the new status, and the starts
    // dropped just above can't be released by this drain.
    processAlarmCache();
}

// `skipRow` leaves out only the row in the devices model; the sound kinds are read again either
// way.
void DevMsgDistributor::refreshDevice(KVDevice *device, bool skipRow)
{
    if (!device)
        return;
    if (!skipRow) {
        if (KVDevicesModel *devices = KVDevicesModel::current())
            devices->updateDeviceRow(device);
    }
    updateAlarmSoundKinds(device);
}

// Loads the channels' alarm strategies and tells the device which kinds sound on each channel. The
// database is read only when the device has a group device.
void DevMsgDistributor::updateAlarmSoundKinds(KVDevice *device)
{
    if (!KVGroupsModel::current())
        return;
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    if (gds.isEmpty())
        return;
    // Unread, the kinds stay as they were; the next login reads them again.
    const SqlRead<SoundLinkage> read = readSoundLinkage();
    if (!read.ok())
        return;
    const SoundLinkage &linkage = read.value();
    for (KVGroupDevice *gd : gds) {
        for (KVGroupChannel *ch : gd->groupChannels()) {
            const auto strategy = linkage.strategyOfChannel.constFind(ch->ID);
            // A channel with no strategy row keeps the configuration ID it had.
            if (strategy == linkage.strategyOfChannel.constEnd())
                continue;
            ch->m_alarmConfigID = strategy.value();
            // A virtual group device also lists channels of other devices. They get their strategy
            // ID above, but their kinds must not be added to this device under a channel number
            // that is not its own.
            if (ch->m_device != device)
                continue;
            const QList<int> kinds = linkage.soundKindsOfStrategy.values(strategy.value());
            // Each kind is added as its own bit: a strategy that sounds for motion and alarm input
            // makes two calls, with 1 and with 4.
            for (int kind : kinds)
                device->addAlarmSoundKinds(ch->NO, soundBitOf(kind));
        }
    }
}

void DevMsgDistributor::applyChannelState(KVDevice *device, int channel, int state)
{
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    for (KVGroupDevice *gd : gds) {
        if (gd->m_isVirtual)
            gd->applyVirtualChannelStatus(device, channel, state);
        else
            gd->applyChannelStatus(channel, state);
    }
}

// The mask of 8 words of 32 bits, 256 in all, goes to ordinary group devices only. A virtual one
// is given the device instead, as in refreshTreeNodes.
void DevMsgDistributor::applyChannelStates(KVDevice *device, const quint32 mask[8])
{
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    for (KVGroupDevice *gd : gds) {
        if (gd->m_isVirtual)
            gd->applyVirtualDeviceStatus(device);
        else
            gd->applyChannelOnlineBits(mask);
    }
}

void DevMsgDistributor::announceChannelsResumed(KVDevice *device)
{
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    for (KVGroupDevice *gd : gds) {
        // Looped over as a local list, so a slot that adds or removes channels doesn't disturb the
        // loop.
        const QList<KVGroupChannel *> channels = gd->groupChannels();
        for (KVGroupChannel *ch : channels)
            ch->emitLoginSuccess();
    }
}

void DevMsgDistributor::markAnalyticsChannels(KVDevice *device, int code)
{
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, true);
    for (KVGroupDevice *gd : gds) {
        if (gd->m_isVirtual)
            gd->markVirtualAnalyticsChanged(device, code);
        else
            gd->markAnalyticsChanged(code);
    }
}

// ---------------------------------------------------------------------------------------------
// Views in use and closing them

bool DevMsgDistributor::isChannelInUse(const KVGroupChannel *channel) const
{
    // Live view or playback alone is enough, and a null channel is not in use.
    return channel
           && (viewStateInUse(channel->m_previewState)
               || viewStateInUse(channel->m_playbackState));
}

bool DevMsgDistributor::isGroupDeviceInUse(const KVGroupDevice *groupDevice) const
{
    if (!groupDevice)
        return false;
    for (const KVGroupChannel *ch : groupDevice->groupChannels()) {
        if (isChannelInUse(ch))
            return true;
    }
    return false;
}

bool DevMsgDistributor::isGroupInUse(const KVGroup *group) const
{
    if (!group)
        return false;
    for (const KVGroupDevice *gd : group->groupDevices()) {
        if (isGroupDeviceInUse(gd))
            return true;
    }
    return false;
}

bool DevMsgDistributor::isDeviceInUse(KVDevice *device) const
{
    // Virtual group devices are left out: a channel shown only through one doesn't make its real
    // device count as in use. closeDeviceChannels draws the same line.
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, false);
    for (const KVGroupDevice *gd : gds) {
        if (isGroupDeviceInUse(gd))
            return true;
    }
    return false;
}

// Works from the ID alone, for a caller that has no device object, and looks through all groups
// until it finds a group device in use.
bool DevMsgDistributor::isDeviceIdInUse(qint64 deviceId) const
{
    KVGroupsModel *model = KVGroupsModel::current();
    if (!model)
        return false;
    for (const KVGroup *group : model->groups()) {
        for (const KVGroupDevice *gd : group->groupDevices()) {
            if (gd->device() && gd->device()->ID == deviceId && isGroupDeviceInUse(gd))
                return true;
        }
    }
    return false;
}

bool DevMsgDistributor::isVirtualChannelInUse(qint64 virtualDeviceId, qint64 realDeviceId,
                                              int channelNo) const
{
    KVGroupsModel *model = KVGroupsModel::current();
    if (!model)
        return false;
    for (const KVGroup *group : model->groups()) {
        for (const KVGroupDevice *gd : group->groupDevices()) {
            if (!gd->device() || gd->device()->ID != virtualDeviceId)
                continue;
            for (const KVGroupChannel *ch : gd->groupChannels()) {
                // All the IDs are needed, because a virtual device may hold channel 2 of one real
                // device and channel 2 of another.
                if (ch->m_device && ch->m_device->ID == realDeviceId && ch->NO == channelNo
                    && isChannelInUse(ch)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Stops a channel wherever it is shown: in the live cell that has it, then on the playback and
// local playback pages. The other closing methods that work on channels all end here.
void DevMsgDistributor::closeChannel(KVGroupChannel *channel)
{
    if (!channel)
        return;
    if (KVLiveCell *cell = KVSessionServices::cellShowing(channel))
        cell->stop();
    for (KVPlaybackPage *page : pagesOf<KVPlaybackPage>(PlaybackPage))
        page->stopDevicePlayback(channel);
    for (KVLocalPlaybackPage *page : pagesOf<KVLocalPlaybackPage>(LocalPlaybackPage))
        page->stopChannel(channel);
}

void DevMsgDistributor::closeGroupDevice(KVGroupDevice *groupDevice)
{
    if (!groupDevice)
        return;
    // Held as a local list, because stopping a channel runs page code while the loop is under way.
    const QList<KVGroupChannel *> channels = groupDevice->groupChannels();
    for (KVGroupChannel *ch : channels)
        closeChannel(ch);
}

void DevMsgDistributor::closeGroupChannels(KVGroup *group)
{
    if (!group)
        return;
    const QList<KVGroupDevice *> gds = group->groupDevices();
    for (KVGroupDevice *gd : gds)
        closeGroupDevice(gd);
}

void DevMsgDistributor::closeDeviceChannels(KVDevice *device)
{
    const QList<KVGroupDevice *> gds = groupDevicesOf(device, false);
    for (KVGroupDevice *gd : gds)
        closeGroupDevice(gd);
}

void DevMsgDistributor::closeVirtualChannel(qint64 virtualDeviceId, qint64 virtualChannelId)
{
    // An ID of -1 stands for none, so nothing is closed.
    if (virtualDeviceId == -1 || virtualChannelId == -1)
        return;
    KVGroupsModel *model = KVGroupsModel::current();
    if (!model)
        return;
    // The matches are collected first and closed after the search, so no page code runs while the
    // groups are being walked.
    QList<KVGroupChannel *> toClose;
    for (KVGroup *group : model->groups()) {
        for (KVGroupDevice *gd : group->groupDevices()) {
            if (!gd->m_isVirtual || !gd->device() || gd->device()->ID != virtualDeviceId)
                continue;
            for (KVGroupChannel *ch : gd->groupChannels()) {
                if (qint64(ch->VirtualChID) == virtualChannelId)
                    toClose.append(ch);
            }
        }
    }
    for (KVGroupChannel *ch : toClose)
        closeChannel(ch);
}

// In live view only this device's cells with stream type 0 stop, but playback stops on every
// playback page, whichever device it shows.
void DevMsgDistributor::stopLiveAndPlayback(KVDevice *device)
{
    KVRegistryNotices::showTextId(1764);
    for (KVLivePage *page : pagesOf<KVLivePage>(MainViewPage)) {
        const QList<KVLiveCell *> cells = page->liveCells();
        for (KVLiveCell *cell : cells) {
            KVGroupChannel *ch = cell->channel();
            if (ch && ch->m_device == device && cell->streamType() == 0)
                cell->stop();
        }
        // Done after the cells have stopped so that the page and its tree show the result, and
        // also on pages where no cell had to stop.
        page->hideControlBar();
        page->updatePageInfo();
        page->syncGroupTree();
    }
    for (KVPlaybackPage *page : pagesOf<KVPlaybackPage>(PlaybackPage))
        page->stop();
}

// Not tied to a device: each playback page ends its downloads and then its playback.
void DevMsgDistributor::stopDownloadsAndPlayback()
{
    KVRegistryNotices::showTextId(1765);
    for (KVPlaybackPage *page : pagesOf<KVPlaybackPage>(PlaybackPage)) {
        page->stopDownloads();
        page->stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Alarm letters

void DevMsgDistributor::showAlarmStatusOsd(const QByteArray &record, KVDevice *device)
{
    // The reads below take their offsets without further checks and go as far as 343 + 31 = 374,
    // so they rely on this test.
    if (record.size() < KVDevicePayload::AlarmStatusRecordSize) {
        qCDebug(lcModel) << "alarm status record of" << record.size() << "bytes dropped";
        return;
    }
    const auto byteAt = [&record](int offset) { return quint8(record.at(offset)); };
    const quint32 motionMask = KVDevicePayload::word(record, 20);
    const quint32 inputMask = KVDevicePayload::word(record, 28);
    const bool fellspar = KVConfig::instance()->isFellspar();
    for (KVLivePage *page : pagesOf<KVLivePage>(MainViewPage)) {
        const QList<KVLiveCell *> cells = page->liveCells();
        for (KVLiveCell *cell : cells) {
            KVGroupChannel *ch = cell->channel();
            if (!ch || ch->m_device != device)
                continue;
            const int n = ch->NO;
            // All seven letters are switched off first, so one whose cause has gone disappears. A
            // channel numbered 32 or above keeps them all off.
            cell->setAlarmOsd(191, false, 3, 1);
            cell->setAlarmOsd(192, false, 2, 1);
            cell->setAlarmOsd(212, false, 1, 1);
            cell->setAlarmOsd(213, false, 0, 1);
            cell->setAlarmOsd(194, false, 4, 0);
            cell->setAlarmOsd(195, false, 5, 0);
            cell->setAlarmOsd(204, false, 6, 0);
            // The record carries per-channel bytes and mask bits for channels 0-31 only.
            if (n >= 32)
                continue;
            // Shifting a 32-bit value by 32 or more is undefined, so the test above must come
            // first. Channel 5 gives 0x20.
            const quint32 bit = 1u << n;
            if (fellspar) {
                static const quint8 letters[8] = {0, 1, 2, 4, 3, 5, 6, 7};
                const quint8 mode = byteAt(343 + n);
                // A mode of 8 or more has no entry in the table, so 194, 195 and 204 stay off.
                if (mode < 8) {
                    const quint8 on = letters[mode]; // bit 0 194, bit 1 204, bit 2 195
                    if (on & 1)
                        cell->setAlarmOsd(194, true, 4, 0);
                    if (on & 2)
                        cell->setAlarmOsd(204, true, 6, 0);
                    if (on & 4)
                        cell->setAlarmOsd(195, true, 5, 0);
                }
            }
            const quint8 state = byteAt(300 + n);
            // State 5 covers both kinds: 3 sets 191, 4 sets 192 further down, and 5 sets both.
            if (state == 3 || state == 5)
                cell->setAlarmOsd(191, true, 3, 1);
            // When the state and the mask both report motion, 191 is set twice, and the call with
            // 0 as its last argument must stay the later one. The two calls for 192 keep the same
            // order.
            if (motionMask & bit)
                cell->setAlarmOsd(191, true, 3, 0);
            if (fellspar) {
                if (state == 4 || state == 5)
                    cell->setAlarmOsd(192, true, 2, 1);
                if (state == 1)
                    cell->setAlarmOsd(212, true, 1, 1);
                if (inputMask & bit)
                    cell->setAlarmOsd(192, true, 2, 0);
                // Byte 36 belongs to the whole record, not to one channel, so its letter goes on
                // channel 0 only. Any value but 1 switches it on.
                if (n == 0)
                    cell->setAlarmOsd(213, byteAt(36) != 1, 0, 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Firmware-upgrade list

void DevMsgDistributor::forwardUpgradeStatus(KVDevice *device)
{
    if (KVUpgradeList *list = KVSessionServices::upgradeList(true))
        list->addDevice(device);
}

void DevMsgDistributor::startUpgradeNow(KVDevice *device)
{
    if (KVUpgradeList *list = KVSessionServices::upgradeList(true)) {
        // Added before the start, so that the upgrade finds the device on the list.
        list->addDevice(device);
        list->startUpgrade();
    }
}

void DevMsgDistributor::updateUpgradeRow(KVDevice *device, int state, int percent, bool remove)
{
    // A removal asks for the list with false and any other update with true. When no list comes
    // back, there is nothing to update.
    if (KVUpgradeList *list = KVSessionServices::upgradeList(!remove))
        list->updateDevice(device, state, percent, remove);
}

// ---------------------------------------------------------------------------------------------
// Sounds

void DevMsgDistributor::setAlarmSoundEnabled(bool on)
{
    // The switch governs only sounds begun by playAlarmSound. Turning it off stops those and
    // leaves strategy sounds playing; turning it on starts nothing by itself.
    m_soundsEnabled = on;
    if (on)
        return;
    if (m_soundPlayer) {
        for (int kind : std::as_const(m_switchedSoundKinds))
            m_soundPlayer->stop(kind);
    }
    m_switchedSoundKinds.clear();
}

void DevMsgDistributor::playAlarmSound(int kind)
{
    // A kind is noted only when its sound was really handed to the player, so switching off
    // doesn't stop a kind that never began.
    if (m_soundsEnabled && playSoundOfKind(kind))
        m_switchedSoundKinds.insert(kind);
}

// Plays even with the switch off and takes the kind over. If motion was begun by playAlarmSound
// and a strategy then plays it, the kind leaves the set, and switching the sounds off no longer
// stops it.
void DevMsgDistributor::playStrategySound(int kind)
{
    if (playSoundOfKind(kind))
        m_switchedSoundKinds.remove(kind);
}

// True means that the player was asked to play, not that anything was heard. An unknown kind, an
// empty path or an unavailable player gives false, and the callers then leave their set of kinds
// as it is.
bool DevMsgDistributor::playSoundOfKind(int kind)
{
    const KVConfig *config = KVConfig::instance();
    QString path;
    switch (kind) {
    case MotionAlarm:
        path = config->m_soundMotionDetection.stringValue();
        break;
    case AlarmInput:
        path = config->m_soundAlarmInput.stringValue();
        break;
    case VideoLoss:
        path = config->m_soundVideoException.stringValue();
        break;
    default:
        return false;
    }
    if (path.isEmpty() || !m_soundPlayer || !m_soundPlayer->available())
        return false;
    // The kind is handed over with the path, so that stop(kind) can later end this sound alone.
    m_soundPlayer->play(kind, path);
    qCDebug(lcModel) << "alarm sound" << kind << path;
    return true;
}

void DevMsgDistributor::openScreenSound(void *handle, quint32 streamId, int x)
{
    QKVAdapterPlayOpenSound(handle, streamId, x, 0);
    if (!KVConfig::instance()->m_enableMultiSound.boolValue())
        requestCloseSound();
}

void DevMsgDistributor::requestCloseSound()
{
    emit closeSoundRequest();
    // Directly connected slots have run by the time the emit returns, so the buttons are refreshed
    // after them.
    for (KVLivePage *page : pagesOf<KVLivePage>(MainViewPage))
        page->updateSoundButton();
}

// ---------------------------------------------------------------------------------------------
// Screen auto-switch

void DevMsgDistributor::startScreenSwitch(int ms)
{
    // Counted in whole seconds to match the one-second timer: 2500 ms becomes 2, and anything
    // below 1000 ms becomes 0 and starts nothing.
    m_switchInterval = ms / 1000;
    m_switchRemaining = m_switchInterval;
    if (m_switchInterval > 0) {
        m_switchTimer->start();
        emit syncAllScreenSwitchRequest();
    }
}

void DevMsgDistributor::stopScreenSwitch()
{
    if (m_switchTimer->isActive())
        m_switchTimer->stop();
    // The -1 tells listeners that no countdown is running. It is sent even when the timer was
    // already stopped.
    emit screenSwitchRemainTick(-1);
}

// With an interval of 3 the ticks announce 2, 1 and 0. At 0 the switch is requested and the count
// goes back to 3, so the next tick announces 2 again.
void DevMsgDistributor::processScreenSwitch()
{
    --m_switchRemaining;
    emit screenSwitchRemainTick(m_switchRemaining);
    if (m_switchRemaining <= 0) {
        m_switchRemaining = m_switchInterval;
        emit multiScreenSwitchRequest();
    }
}
