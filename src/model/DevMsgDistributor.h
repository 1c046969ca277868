#pragma once

#include "KVAlarmRecord.h"
#include "KVOpenAlarms.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QVector>

#include <memory>

class KVAlarmSoundPlayer;
class KVDevice;
class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class QTimer;

// The hub between device sessions and everything that shows or uses a device: it batches alarm
// notifications for the alarm model, fans connection changes out to the tree, stops the views of
// a device, channel or group, sets the alarm letters on live cells, feeds the firmware-upgrade
// list and runs the global screen auto-switch. Everything runs on the GUI thread.
class DevMsgDistributor : public QObject
{
    Q_OBJECT
public:
    enum AlarmKind { MotionAlarm = 0, AlarmInput = 1, VideoLoss = 2 };

    explicit DevMsgDistributor(QObject *parent = nullptr);
    ~DevMsgDistributor() override;

    // The live instance, or null; the service registry creates it.
    static DevMsgDistributor *current();

    // The alarm kind of a device notification code, -1 for other codes.
    static int alarmKindOf(int code);
    // Bit of an alarm kind in a session's alarm-sound kinds.
    static quint32 soundBitOf(int kind);

    // ---- called by the device sessions
    void cacheAlarm(KVDevice *device, int code, const QByteArray &payload);
    void refreshTreeNodes(KVDevice *device);
    void refreshDevice(KVDevice *device, bool skipRow);
    void applyChannelState(KVDevice *device, int channel, int state);
    void applyChannelStates(KVDevice *device, const quint32 mask[8]);
    void announceChannelsResumed(KVDevice *device);
    void markAnalyticsChannels(KVDevice *device, int code);
    void closeDeviceChannels(KVDevice *device);
    void closeVirtualChannel(qint64 virtualDeviceId, qint64 virtualChannelId);
    void showAlarmStatusOsd(const QByteArray &record, KVDevice *device);
    void forwardUpgradeStatus(KVDevice *device);
    void startUpgradeNow(KVDevice *device);
    void updateUpgradeRow(KVDevice *device, int state, int percent, bool remove);
    void stopLiveAndPlayback(KVDevice *device);
    // Alarms across a device's drop-outs (KVOpenAlarms): at each login the device has
    // AlarmSettleMs to tell its alarms still on; the open ones it did not tell then end.
    static constexpr int AlarmSettleMs = 3000;
    void deviceReturned(KVDevice *device);
    // The device's session is gone for good: each alarm it holds open ends.
    void closeOpenAlarms(KVDevice *device);
    int openAlarmCount(const KVDevice *device) const { return m_openAlarms.openCount(device); }
    void stopDownloadsAndPlayback();

    // ---- called by the models, views, pages and dialogs
    bool isDeviceInUse(KVDevice *device) const;
    bool isDeviceIdInUse(qint64 deviceId) const;
    bool isVirtualChannelInUse(qint64 virtualDeviceId, qint64 realDeviceId, int channelNo) const;
    bool isGroupInUse(const KVGroup *group) const;
    bool isGroupDeviceInUse(const KVGroupDevice *groupDevice) const;
    bool isChannelInUse(const KVGroupChannel *channel) const;
    void closeChannel(KVGroupChannel *channel);
    void closeGroupDevice(KVGroupDevice *groupDevice);
    void closeGroupChannels(KVGroup *group);
    void forgetDevice(KVDevice *device);
    void setAlarmSoundEnabled(bool on);
    bool alarmSoundEnabled() const { return m_soundsEnabled; }
    // The per-alarm sound of a device's alarm, governed by the alarm-sound switch.
    void playAlarmSound(int kind);
    // The sound a channel's linkage strategy asks for: the strategy's own choice, so the
    // switch does not silence it.
    void playStrategySound(int kind);
    void openScreenSound(void *handle, quint32 streamId, int x);
    void requestCloseSound();
    void startScreenSwitch(int ms);
    void stopScreenSwitch();

    // ---- device status report: every asked device answers 614 and 616
    // Starts a collection for that many devices (those asked, i.e. with a session).
    void setReportDeviceCount(int count);
    void collectReportReply(KVDevice *device, int code, const QByteArray &payload);
    bool statusReportComplete() const { return m_statusReportAll; }
    bool lastReportComplete() const { return m_lastReportAll; }
    // Writes "<file/report>/Drisk_yyyyMMdd_hhmmss.txt" with a line per listed device (those that
    // did not answer as offline) and clears both flags. The path, or empty when nothing was
    // collected or the file could not be written.
    QString writeStatusReport(const QList<KVDevice *> &listed);

    // The sound player; the distributor owns it. Tests put a recording double here.
    void setSoundPlayer(KVAlarmSoundPlayer *player);

    // The group devices of a device in tree order; with virtual ones, also the virtual group
    // devices that hold one of its channels (each listed once).
    static QList<KVGroupDevice *> groupDevicesOf(const KVDevice *device, bool withVirtual);

    // Records waiting for the next drain, for one device (newest first).
    QList<KVAlarmRecord> cachedRecords(KVDevice *device) const;
    QList<KVDevice *> cachedDevices() const;
    // Starts still on of a device that has no group device yet (oldest first); they are
    // forwarded by the first drain that finds it a group device.
    QList<KVAlarmRecord> heldStarts(KVDevice *device) const;

signals:
    void multiScreenSwitchRequest();
    void screenSwitchRemainTick(int remain);
    void syncAllScreenSwitchRequest();
    void closeSoundRequest();
    void StatusReportAllGet();
    void LastReportAllGet();
    // A returned device's time to tell its alarms is over: the open ones it did not tell
    // again have been handed to the alarm model as ended.
    void openAlarmsSettled(KVDevice *device);

private slots:
    void processAlarmCache();
    void processScreenSwitch();

private:
    // Plays the kind's file; false when the kind has none or the platform plays no sound.
    bool playSoundOfKind(int kind);
    struct CachedAlarm
    {
        int kind;
        KVAlarmRecord record;
    };

    void addToCache(KVDevice *device, int kind, const KVAlarmRecord &record, int channelNo);
    // Ends the client made itself (KVOpenAlarms), drained as the device's own ends are.
    void cacheEnds(KVDevice *device, const QList<KVOpenAlarms::Ended> &ends);
    void settleAlarms(KVDevice *device, int generation);
    // Keeps the starts among an ungrouped device's drained records (newest first) that no
    // later end has closed.
    void holdStarts(KVDevice *device, const QList<CachedAlarm> &newestFirst);
    void releaseHeldStarts();
    void soundTest(KVDevice *device, int kind, int channelNo);
    void updateAlarmSoundKinds(KVDevice *device);

    QTimer *m_alarmTimer = nullptr;
    // Weak: a device removed before the next pass reads as gone and is skipped.
    QList<QPointer<KVDevice>> m_cachedDevices;
    QMultiHash<KVDevice *, CachedAlarm> m_alarmCache;
    // An alarm that is on when a device is imported into its first group would otherwise
    // never show: a camera holds its alarm on and tells the start only once.
    struct HeldStarts
    {
        QPointer<KVDevice> device;
        QList<CachedAlarm> starts; // oldest first, one per alarm kind and channel
    };
    QList<HeldStarts> m_heldStarts;
    KVOpenAlarms m_openAlarms;
    // The return each device's pending settle belongs to; a later return makes it stale.
    QHash<const KVDevice *, int> m_settleGeneration;
    QTimer *m_switchTimer = nullptr;
    int m_switchInterval = 0;
    int m_switchRemaining = 0;
    std::unique_ptr<KVAlarmSoundPlayer> m_soundPlayer;
    bool m_soundsEnabled = false;
    // Kinds whose last sound came through the switch; turning it off stops only these.
    QSet<int> m_switchedSoundKinds;
    // The report collection; devices are only compared, never read, through these keys.
    int m_reportDeviceCount = 0;
    bool m_reportPending = false;
    QList<const KVDevice *> m_statusReplies;
    QHash<const KVDevice *, QByteArray> m_lastReplies;
    bool m_statusReportAll = false;
    bool m_lastReportAll = false;
};
