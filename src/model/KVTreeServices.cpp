/*
 * Forwards requests from the model to whichever recorder, alarm model and E-map are installed,
 * through plain pointers shared by the whole process. Nothing here deletes an installed object, so
 * its owner must install null before destroying it. Recorder and alarm calls made while nothing is
 * installed are dropped, apart from the flags stopChannelAndClear then resets itself, while E-map
 * removals are queued until setMap hands them over. The two mutexes are only handed out; callers
 * do the locking.
 */
#include "KVTreeServices.h"

#include "KVGroupChannel.h"

#include <QHash>
#include <QMutex>

#include <utility>

namespace {
KVRecorderService *g_recorder = nullptr;
KVAlarmService *g_alarms = nullptr;
KVMapService *g_map = nullptr;
QList<qint64> g_recordedRemovals;
}

void KVTreeServices::setRecorder(KVRecorderService *recorder) { g_recorder = recorder; }
void KVTreeServices::setAlarms(KVAlarmService *alarms) { g_alarms = alarms; }
KVRecorderService *KVTreeServices::recorder() { return g_recorder; }
KVAlarmService *KVTreeServices::alarms() { return g_alarms; }
KVMapService *KVTreeServices::map() { return g_map; }

// Null uninstalls the E-map: the queue is kept and later removals are appended to it.
void KVTreeServices::setMap(KVMapService *map)
{
    g_map = map;
    if (!g_map)
        return;
    // The queue is emptied before the replay, so a removal raised from inside the loop goes
    // straight to g_map and cannot disturb the list being walked. With 4 and 9 recorded, the E-map
    // hears 4, then 9, and the queue is empty afterwards.
    const QList<qint64> pending = std::exchange(g_recordedRemovals, {});
    for (qint64 id : pending)
        g_map->channelRemoved(id);
}

void KVTreeServices::channelRemoved(qint64 channelId)
{
    if (g_map)
        g_map->channelRemoved(channelId);
    else
        g_recordedRemovals.append(channelId);
}

QList<qint64> KVTreeServices::recordedChannelRemovals()
{
    return g_recordedRemovals;
}

// Built on first use, which C++ makes thread-safe. Being recursive, it may be locked again by the
// thread that holds it, which must then unlock it as many times.
QRecursiveMutex &KVTreeServices::scheduleMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

QRecursiveMutex &KVTreeServices::recorderMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

void KVTreeServices::reportDeviceLoggedIn(KVDevice *device)
{
    if (g_recorder && device)
        g_recorder->reportDeviceLoggedIn(device);
}

void KVTreeServices::stopDeviceLoginFailed(KVDevice *device)
{
    if (g_recorder && device)
        g_recorder->stopDeviceLoginFailed(device);
}

void KVTreeServices::stopChannel(KVGroupChannel *channel)
{
    if (g_recorder && channel)
        g_recorder->stopChannel(channel);
}

// The null test stands apart from the recorder test because the branch without a recorder writes
// to the channel itself.
void KVTreeServices::stopChannelAndClear(KVGroupChannel *channel)
{
    if (!channel)
        return;
    if (g_recorder)
        g_recorder->stopChannelAndClear(channel);
    else {
        // Without a recorder the flags are still ours to clear.
        channel->IsChecked = false;
        channel->IsStart = false;
    }
}

void KVTreeServices::reportStatus(KVGroupChannel *channel, int status)
{
    if (g_recorder && channel)
        g_recorder->reportStatus(channel, status);
}

void KVTreeServices::stopDeviceRecords(KVDevice *device)
{
    if (g_recorder && device)
        g_recorder->stopDeviceRecords(device);
}

void KVTreeServices::dropDeviceRecords(KVDevice *device)
{
    if (g_recorder && device)
        g_recorder->dropDeviceRecords(device);
}

void KVTreeServices::loseDeviceRecords(KVDevice *device)
{
    if (g_recorder && device)
        g_recorder->loseDeviceRecords(device);
}

// An id of -1 is filtered out here and never reaches the recorder through this call.
void KVTreeServices::stopLinkedDeviceRecords(qint64 virtualChannelId)
{
    if (g_recorder && virtualChannelId != -1)
        g_recorder->stopLinkedDeviceRecords(virtualChannelId);
}

void KVTreeServices::deleteStrategies()
{
    if (g_recorder)
        g_recorder->deleteStrategies();
}

void KVTreeServices::stopAllRecording()
{
    if (g_recorder)
        g_recorder->stopAll();
}

void KVTreeServices::stopAllLinkage()
{
    if (g_alarms)
        g_alarms->stopAllLinkage();
}

void KVTreeServices::closeLinkage()
{
    if (g_alarms)
        g_alarms->closeLinkage();
}

void KVTreeServices::addAlarm(KVGroupDevice *groupDevice, const void *alarmRecord, int alarmType)
{
    if (g_alarms)
        g_alarms->addAlarm(groupDevice, alarmRecord, alarmType);
}

void KVTreeServices::stopDeviceLinkage(KVDevice *device)
{
    if (g_alarms && device)
        g_alarms->stopDeviceLinkage(device);
}

void KVTreeServices::stopSourceDeviceLinkage(qint64 virtualChannelId)
{
    if (g_alarms && virtualChannelId != -1)
        g_alarms->stopSourceDeviceLinkage(virtualChannelId);
}

void KVTreeServices::stopChannelLinkage(KVGroupChannel *channel)
{
    if (g_alarms && channel)
        g_alarms->stopChannelLinkage(channel);
}

namespace {
// Plain function pointers, so free or static functions and lambdas without captures can be
// installed, but nothing that carries state.
KVLocalPlaybackLookup::Checked g_checked = nullptr;
KVLocalPlaybackLookup::HasFiles g_hasFiles = nullptr;
}

void KVLocalPlaybackLookup::install(Checked checked, HasFiles hasFiles)
{
    g_checked = checked;
    g_hasFiles = hasFiles;
}

// False can mean that no lookup is installed yet as well as that the channel is unchecked.
bool KVLocalPlaybackLookup::isChannelChecked(const KVGroupChannel *channel)
{
    return g_checked && g_checked(channel);
}

bool KVLocalPlaybackLookup::hasRecordFiles(int channelId)
{
    return g_hasFiles && g_hasFiles(channelId);
}
