#pragma once

#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordOperator.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "QKVAdapter.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QtTest>

// A logged-in four-channel recorder in a group, one fake drive, a strategy that covers every
// half hour of every day with channels 0 and 1 on it, the state table and a recorder driven
// tick by tick on the test's thread. A name, more channels (up to 16) and more of them on the
// strategy may be asked for.
struct RecorderFixture
{
    // `given` drives in place of the fixture's own (a test's drives at a place of its own).
    explicit RecorderFixture(int driveCount = 1, const QString &name = QStringLiteral("Shop"),
                             int channelCount = 4, int recorded = 2,
                             std::shared_ptr<FakeDrives> given = {})
    {
        if (given)
            drives = std::move(given);
        // The streams' pictures are made before the recorder is timed: a fresh home encodes
        // them, seconds on a loaded machine, inside the first stream's start.
        KVSimFleet::prepareDefaultMedia();
        fleet->clearDevices();
        fleet->addDevice(KVSimDevice::build(channelCount > 4 ? KVSimDevice::Dvr16
                                                             : KVSimDevice::Dvr4,
                                            name, QStringLiteral("127.0.0.1"), 7361,
                                            QStringLiteral("00:1A:7E:00:09:61")));
        fleet->resetControls();
        fleet->setLoginDelay(1);
        fleet->setRetryInterval(40);
        QKVAdapterInit();
        shop = new KVDevice;
        shop->Name = name;
        shop->Address = "127.0.0.1";
        shop->Port = 7361;
        shop->User = "admin";
        shop->Password = "admin123";
        shop->ChannelNum = channelCount;
        devices.addDevice(shop, false);
        groups.addGroup("G");
        groups.addDeviceAtIndex(shop, groups.index(0, 0));
        drive = drives->addDrive("d1", 50000);
        if (driveCount > 1)
            drive2 = drives->addDrive("d2", 50000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel::instance()->rebuild();
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        strategy = manager->newStrategy(&list);
        auto *row = new KVLocalRecordStrategyTime;
        row->StrategyID = strategy->ID;
        row->NomalRecord = KVLocalRecordStrategyTime::halfHourMaskFromNumber(
            (quint64(1) << 48) - 1);
        manager->addStrategyTime(row);
        for (int i = 0; i < recorded; ++i) {
            KVGroupChannel *ch = channel(i);
            ch->m_recordStrategy = strategy;
            strategy->addChannel(ch);
            ch->IsStart = true;
        }
        table = KVLocalRecordRunningInfoModel::instance();
        recorder = new KVLocalRecordOperator;
        QObject::connect(recorder, &KVLocalRecordOperator::localRecordStatusChanegeReq, table,
                         &KVLocalRecordRunningInfoModel::localRecordStatusChanegeRes);
        KVTreeServices::setRecorder(recorder);
    }

    ~RecorderFixture()
    {
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            recorder->stopAll();
        }
        delete recorder;
        QKVAdapterRelease();
    }

    KVGroupChannel *channel(int i) const
    {
        return groups.groups().at(0)->groupDevices().at(0)->groupChannels().at(i);
    }

    // Ticks as the timer would until the condition holds (false after the time-out).
    template <typename Pred>
    bool tickUntil(Pred pred, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            recorder->tick();
            QCoreApplication::processEvents();
            if (pred())
                return true;
            QTest::qWait(50);
        }
        describeRecording();
        return false;
    }

    // What the recorder and the device went through, for a wait that ran out: the calls the
    // device saw, its streams and the states the recorder reported.
    void describeRecording() const
    {
        for (const KVSimFleet::JournalEntry &e : fleet->journal())
            qInfo("call: %s %s %s -> %lld", qPrintable(e.operation), qPrintable(e.device),
                  qPrintable(e.arguments), e.result);
        for (const KVSimFleet::StreamInfo &st : fleet->streams())
            qInfo("stream %u channel %d: running %d recording %d played %lld received %lld "
                  "decoded %lld",
                  st.id, st.channel, st.running, st.recording, st.playedUs, st.received,
                  st.decoded);
        qInfo("device status %d; channel 1 '%s', channel 2 '%s'; no usable save path: %d",
              shop->status(), qPrintable(status(0)), qPrintable(status(1)),
              int(KVTreeModel::instance()->noUsableSavePath()));
    }

    QString status(int i) const
    {
        const int row = table->rowOf(channel(i));
        return row < 0 ? QString() : table->index(row, 8).data().toString();
    }
    QString schedule(int i) const
    {
        const int row = table->rowOf(channel(i));
        return row < 0 ? QString() : table->index(row, 7).data().toString();
    }
    int calls(const QString &op) const { return int(fleet->calls(op).size()); }
    // Ticks until channel i's stream has delivered `us` more of the device's time: a file's
    // length is counted in frames, which a loaded machine delivers late.
    bool tickForFrames(int i, qint64 us)
    {
        const auto played = [&] { return fleet->curPlayedTime(nullptr, streamOf(i), 0, nullptr); };
        if (!tickUntil([&] { return played() > 0; }, 30000))
            return false;
        const qint64 from = played();
        return tickUntil([&] { return played() >= from + us; }, 30000);
    }
    quint32 streamOf(int i) const
    {
        for (const KVSimFleet::StreamInfo &s : fleet->streams()) {
            if (s.running && s.channel == i)
                return s.id;
        }
        return 0;
    }
    static int rows(const QString &where = QString())
    {
        return RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo" + where)
            .toInt();
    }

    KVSimFleet *fleet = KVSimFleet::instance();
    std::shared_ptr<FakeDrives> drives = std::make_shared<FakeDrives>();
    QString drive;
    QString drive2;
    DevMsgDistributor distributor;
    KVDevicesModel devices;
    KVGroupsModel groups;
    KVDevice *shop = nullptr;
    KVLocalRecordFileInfosMng index;
    QListWidget list;
    KVLocalRecordStrategy *strategy = nullptr;
    KVLocalRecordRunningInfoModel *table = nullptr;
    KVLocalRecordOperator *recorder = nullptr;
};

// After a test that ran a recorder: the tree services forget it and local recording starts anew.
inline void forgetRecorder()
{
    KVTreeServices::setRecorder(nullptr);
    resetLocalRecording();
}
