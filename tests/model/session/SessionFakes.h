/*
 * Implements the service and page interfaces with classes that note the calls a test cares about
 * and do almost nothing else. A test runs the code under study against them and then reads the
 * public lists, each of which keeps the order of its calls. Device, channel and cell pointers are
 * kept as plain pointers and not owned, so what they name must outlive any use through the lists.
 * Only stopChannelAndClear() changes an object handed in.
 */
#pragma once

// Recording stand-ins for what the layers above the model install: alarm model, sound player,
// live page with its cells, playback page and firmware-upgrade list.

#include "KVAlarmRecord.h"
#include "KVAlarmSoundPlayer.h"
#include "KVGroupChannel.h"
#include "KVLiveCell.h"
#include "KVLivePage.h"
#include "KVPlaybackPage.h"
#include "KVTreeServices.h"
#include "KVUpgradeList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Values copied out of an alarm record, so a test can compare them after the record itself is
// gone.
struct ForwardedAlarm
{
    KVGroupDevice *groupDevice;
    int channelNo;
    int state;
    int kind;
};

class FakeAlarms : public KVAlarmService
{
public:
    void addAlarm(KVGroupDevice *gd, const void *record, int type) override
    {
        // The untyped pointer must name a live KVAlarmRecord, as it is read at once; the record
        // itself is not kept.
        const auto *r = static_cast<const KVAlarmRecord *>(record);
        alarms.append({gd, r->channelNo(), r->state(), type});
    }
    void stopDeviceLinkage(KVDevice *device) override { linkageStopped.append(device); }
    void stopSourceDeviceLinkage(qint64) override {}
    void stopChannelLinkage(KVGroupChannel *) override {}

    QList<ForwardedAlarm> alarms;
    QList<KVDevice *> linkageStopped;
};

// Follows the logins; the tree's calls do what the model does when no recorder is installed.
class FakeRecorder : public KVRecorderService
{
public:
    void reportDeviceLoggedIn(KVDevice *d) override { loggedIn.append(d); }
    void stopDeviceLoginFailed(KVDevice *d) override { failed.append(d); }
    void stopChannel(KVGroupChannel *) override {}
    void stopChannelAndClear(KVGroupChannel *ch) override { ch->IsChecked = ch->IsStart = false; }
    void reportStatus(KVGroupChannel *, int) override {}
    void stopDeviceRecords(KVDevice *) override {}
    void dropDeviceRecords(KVDevice *) override {}
    void stopLinkedDeviceRecords(qint64) override {}
    void deleteStrategies() override {}
    QList<KVDevice *> loggedIn;
    QList<KVDevice *> failed;
};

// Writes to a log owned by the test, which must outlive the player. Playing kind 2 with a.wav adds
// the line play 2 a.wav.
class FakeSoundPlayer : public KVAlarmSoundPlayer
{
public:
    explicit FakeSoundPlayer(QStringList *log) : m_log(log) {}
    bool available() const override { return true; }
    void play(int kind, const QString &path) override
    {
        m_log->append(QStringLiteral("play %1 %2").arg(kind).arg(path));
    }
    void stop(int kind) override { m_log->append(QStringLiteral("stop %1").arg(kind)); }
    void stopAll() override { m_log->append(QStringLiteral("stop all")); }

private:
    QStringList *m_log;
};

class FakeCell : public KVLiveCell
{
public:
    FakeCell(KVGroupChannel *channel, int streamType) : m_channel(channel), m_stream(streamType) {}
    KVGroupChannel *channel() const override { return m_channel; }
    int streamType() const override { return m_stream; }
    // channel() gives null afterwards, while stops counts every call, so a repeated stop shows up
    // as 2.
    void stop() override
    {
        ++stops;
        m_channel = nullptr;
    }
    void setAlarmOsd(int code, bool on, int slot, int colour) override
    {
        osd.append(QStringLiteral("%1 %2 %3 %4").arg(code).arg(on ? "on" : "off").arg(slot)
                       .arg(colour));
    }
    // The letters left on after the last update, in the order they were switched on.
    QStringList lettersOn() const
    {
        // Replays the calls: after 1 on 0 5, 2 on 1 7 and 1 off 0 5 only 2 7 is left, code and
        // colour. A code switched on again moves to the end with its new colour.
        QStringList on;
        for (const QString &call : osd) {
            const QStringList p = call.split(' ');
            for (int i = on.size() - 1; i >= 0; --i) {
                // The added space keeps code 1 from matching 10. Going backwards keeps the
                // remaining positions right after a removal.
                if (on[i].startsWith(p[0] + ' '))
                    on.removeAt(i);
            }
            if (p[1] == "on")
                on.append(p[0] + ' ' + p[3]);
        }
        return on;
    }

    KVGroupChannel *m_channel;
    int m_stream;
    int stops = 0;
    QStringList osd;
};

class FakeLivePage : public QObject, public KVLivePage
{
public:
    FakeLivePage() { setObjectName(QStringLiteral("mainview")); }
    QList<KVLiveCell *> liveCells() const override { return cells; }
    void hideControlBar() override { calls.append(QStringLiteral("hideControlBar")); }
    void updatePageInfo() override { calls.append(QStringLiteral("updatePageInfo")); }
    void syncGroupTree() override { calls.append(QStringLiteral("syncGroupTree")); }
    void updateSoundButton() override { calls.append(QStringLiteral("updateSoundButton")); }

    // Filled by the test; liveCells() hands out this list as it stands.
    QList<KVLiveCell *> cells;
    QStringList calls;
};

class FakePlaybackPage : public QObject, public KVPlaybackPage
{
public:
    FakePlaybackPage() { setObjectName(QStringLiteral("playback")); }
    void stopDevicePlayback(KVGroupChannel *channel) override { stoppedChannels.append(channel); }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void stopDownloads() override { calls.append(QStringLiteral("stopDownloads")); }

    // Channels are kept apart from calls, so the order between a channel stop and the other two
    // calls is not recorded.
    QList<KVGroupChannel *> stoppedChannels;
    QStringList calls;
};

class FakeUpgradeList : public KVUpgradeList
{
public:
    void addDevice(KVDevice *) override { calls.append(QStringLiteral("add")); }
    void startUpgrade() override { calls.append(QStringLiteral("start")); }
    void updateDevice(KVDevice *, int state, int percent, bool remove) override
    {
        // remove is written as 1 or 0, so state 3 at 50 percent with removal reads update 3 50 1.
        calls.append(QStringLiteral("update %1 %2 %3").arg(state).arg(percent).arg(remove));
    }
    QStringList calls;
};
