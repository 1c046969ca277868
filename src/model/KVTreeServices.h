#pragma once

#include <functional>

#include <QList>
#include <QMutex>

class KVDevice;
class KVGroupChannel;
class KVGroupDevice;

// What the group tree, the device registry and device sessions ask of local recording and of
// the alarm model. Those subsystems sit above the model layer, so they install an
// implementation here at start-up; until they do, the calls do nothing and the tree works on
// its own.
class KVRecorderService
{
public:
    virtual ~KVRecorderService() = default;
    // Reports the running status for every strategy channel of a device that logged in.
    virtual void reportDeviceLoggedIn(KVDevice *device) = 0;
    // Stops every strategy channel of the device, keeping its flags, and reports it failed.
    virtual void stopDeviceLoginFailed(KVDevice *device) = 0;
    virtual void stopChannel(KVGroupChannel *channel) = 0;
    virtual void stopChannelAndClear(KVGroupChannel *channel) = 0;
    virtual void reportStatus(KVGroupChannel *channel, int status) = 0;
    virtual void stopDeviceRecords(KVDevice *device) = 0;
    virtual void dropDeviceRecords(KVDevice *device) = 0;
    // The device's connection was lost: its files and streams close as dropDeviceRecords does,
    // where the recorder does its own work (a drive and the index's database decide how long).
    virtual void loseDeviceRecords(KVDevice *device) { dropDeviceRecords(device); }
    virtual void stopLinkedDeviceRecords(qint64 virtualChannelId) = 0;
    virtual void deleteStrategies() = 0;
    // Stops every local recording and its preview, closing their files (the client closes).
    virtual void stopAll() {}
};

class KVAlarmService
{
public:
    virtual ~KVAlarmService() = default;
    virtual void addAlarm(KVGroupDevice *groupDevice, const void *alarmRecord, int alarmType) = 0;
    virtual void stopDeviceLinkage(KVDevice *device) = 0;
    virtual void stopSourceDeviceLinkage(qint64 virtualChannelId) = 0;
    virtual void stopChannelLinkage(KVGroupChannel *channel) = 0;
    // Stops every running alarm action.
    virtual void stopAllLinkage() {}
    // The client closes: every running alarm action stops and none starts again, so nothing
    // the linkage holds outlives the device sessions and the adapter.
    virtual void closeLinkage() { stopAllLinkage(); }
};

// What the group tree tells the E-map: a channel left the tree, so a hot spot showing it must
// go. The E-map installs it; the calls made before that are recorded and handed over at
// installation, so no removal is lost.
class KVMapService
{
public:
    virtual ~KVMapService() = default;
    virtual void channelRemoved(qint64 channelId) = 0;
};

class KVTreeServices
{
public:
    static void setRecorder(KVRecorderService *recorder);
    static void setAlarms(KVAlarmService *alarms);
    static KVRecorderService *recorder();
    static KVAlarmService *alarms();
    // Installing replays every removal recorded so far, then forgets them.
    static void setMap(KVMapService *map);
    static KVMapService *map();
    static void channelRemoved(qint64 channelId);
    // The removals waiting for an E-map, oldest first.
    static QList<qint64> recordedChannelRemovals();

    // The schedule manager's mutex (taken first) and the recorder's mutex (taken second).
    static QRecursiveMutex &scheduleMutex();
    static QRecursiveMutex &recorderMutex();

    // Recorder and alarm calls that tolerate a missing implementation.
    static void reportDeviceLoggedIn(KVDevice *device);
    static void stopDeviceLoginFailed(KVDevice *device);
    static void stopChannel(KVGroupChannel *channel);
    static void stopChannelAndClear(KVGroupChannel *channel);
    static void reportStatus(KVGroupChannel *channel, int status);
    static void stopDeviceRecords(KVDevice *device);
    static void dropDeviceRecords(KVDevice *device);
    static void loseDeviceRecords(KVDevice *device);
    static void stopLinkedDeviceRecords(qint64 virtualChannelId);
    static void deleteStrategies();
    static void stopAllRecording();
    static void stopAllLinkage();
    static void closeLinkage();
    static void addAlarm(KVGroupDevice *groupDevice, const void *alarmRecord, int alarmType);
    static void stopDeviceLinkage(KVDevice *device);
    static void stopSourceDeviceLinkage(qint64 virtualChannelId);
    static void stopChannelLinkage(KVGroupChannel *channel);
};

// The local-playback tree's answer for a channel (checked there; has local record files),
// installed by local playback.
class KVLocalPlaybackLookup
{
public:
    using Checked = bool (*)(const KVGroupChannel *channel);
    using HasFiles = bool (*)(int channelId);
    static void install(Checked checked, HasFiles hasFiles);
    static bool isChannelChecked(const KVGroupChannel *channel);
    static bool hasRecordFiles(int channelId);
};
