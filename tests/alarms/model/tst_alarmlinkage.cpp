// The alarm linkage against the simulated fleet: the hidden recording stream and its file,
// the picture, pop-ups and the sound.
#include "../AlarmFixture.h"
#include "../../support/PopupChecks.h"

#include "KVConfig.h"
#include "KVMediaFiles.h"
#include "KVRecordFile.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QPointer>
#include <QScopeGuard>

namespace {
// The pop-up content the E-map would make: it only counts its stops.
class PopupVideo : public QLabel
{
    Q_OBJECT
public:
    explicit PopupVideo(int *closes) : m_closes(closes) { setFixedSize(400, 330); }
public slots:
    void closeVideo() { ++*m_closes; }

private:
    int *m_closes;
};

void recordFor(KVAlarmConfig *c, int minutes)
{
    c->TriggerRecord = true;
    c->TriggerRecordTime = minutes;
}
} // namespace

class tst_AlarmLinkage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Model_ServiceLocator::setAlarmPopupFactory(nullptr);
        KVSimFleet::instance()->clearFaults();
    }

    void recordingRunsOneFileUntilTheLastStartPlusItsMinutes()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        KVGroupChannel *ch = f.channel(1);
        f.strategyFor({ch}, 0, [](KVAlarmConfig *c) { recordFor(c, 1); });
        f.raise(1, 0);
        QCOMPARE(f.calls("StartPreview"), 1);
        QVERIFY(f.lastArgs("StartPreview").contains("channel 1 stream 0 mode 3 window 0x0"));
        QCOMPARE(f.calls("StartlocalrecordEx"), 1);
        const QString args = f.lastArgs("StartlocalrecordEx");
        QVERIFY2(args.contains("_129_") && args.contains("type 0 source 0"), qPrintable(args));
        ALARM_PROCESS_S *entry = f.alarms.linkageOf(ch);
        QVERIFY(entry && !entry->recordPath.isEmpty());
        const QString path = entry->recordPath;
        Model_Alarm *first = f.alarms.alarms().last();
        QCOMPARE(first->m_recordPath, path);
        QCOMPARE(f.alarms.tableModel()->index(0, 7).data().toString(), QFileInfo(path).fileName());
        QCOMPARE(entry->recordTimer->interval(), 60005);
        QVERIFY(entry->recordTimer->isSingleShot());

        // A second start names the running file and restarts the timer.
        f.raise(1, 0);
        QCOMPARE(f.calls("StartlocalrecordEx"), 1);
        QCOMPARE(f.calls("StartPreview"), 1);
        QCOMPARE(f.alarms.alarms().last()->m_recordPath, path);
        // Ends never touch the linkage.
        f.raise(1, 0, 0);
        QCOMPARE(f.alarms.alarms().last()->m_recordPath, QString());
        QVERIFY(entry->recordTimer->isActive());

        QTRY_VERIFY(QFileInfo(path).size() > 0);
        QTest::qWait(600);
        entry->recordTimer->start(0); // the minute has passed
        QTRY_COMPARE(f.calls("StopPreview"), 1);
        QCOMPARE(f.calls("Stoplocalrecord"), 1);
        QVERIFY(entry->recordPath.isEmpty());
        QVERIFY(!entry->stream);
        KVRecordFile info;
        QVERIFY(KVRecordFile::probe(path, &info));
        QVERIFY(info.frames > 0);
        // The next start opens a new stream and file.
        f.raise(1, 0);
        QCOMPARE(f.calls("StartPreview"), 2);
        QCOMPARE(f.calls("StartlocalrecordEx"), 2);
    }

    void recorderStreamModesFollowTheChannelStatus()
    {
        AlarmFixture f({{KVSimDevice::Nvr32, "Rack", 7402}});
        f.fleet->editDevice(QStringLiteral("Rack"), [](KVSimDevice &d) {
            d.channels[1].ability &= ~1u;
        });
        QVERIFY(f.loggedIn());
        // The status list is zero until the device's channel list arrives.
        QTRY_VERIFY(f.list.first()->hasChannelStatus()
                    && (f.list.first()->channelStatus().at(0).ability & 1));
        f.strategyFor({f.channel(0), f.channel(1)}, 0, [](KVAlarmConfig *c) { recordFor(c, 2); });
        f.raise(0, 0);
        QVERIFY2(f.lastArgs("StartPreview").contains("channel 0 stream 0 mode 7"),
                 qPrintable(f.lastArgs("StartPreview")));
        f.raise(1, 0);
        QVERIFY(f.lastArgs("StartPreview").contains("channel 1 stream 1 mode 8"));

        // A recorder that keeps no status list: the main stream in mode 7; other devices 3.
        KVDevice bare;
        KVDeviceInfo info = {};
        info.hybridFlags = 0x01;
        bare.setDeviceInfo(info);
        KVGroupChannel channel;
        channel.NO = 2;
        channel.m_device = &bare;
        PreviewRequest r = Model_Alarms::alarmPreviewRequest(&channel, &f.alarms);
        QCOMPARE(int(r.mode), 7);
        QCOMPARE(int(r.stream), 0);
        QCOMPARE(int(r.channel), 2);
        QCOMPARE(int(r.alarmStream), 1);
        QCOMPARE(r.receiver, &f.alarms);
        bare.setDeviceInfo(KVDeviceInfo{});
        QCOMPARE(int(Model_Alarms::alarmPreviewRequest(&channel, nullptr).mode), 3);
    }

    void failedFileStartIsRetriedAtTheNextStart()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        KVGroupChannel *ch = f.channel(0);
        f.strategyFor({ch}, 0, [](KVAlarmConfig *c) { recordFor(c, 1); });
        f.fleet->failOperation(QStringLiteral("StartlocalrecordEx"), 1, QString(), -1, true);
        f.raise(0, 0);
        QVERIFY(f.env.toasts.contains(QStringLiteral("T342")));
        QVERIFY(f.alarms.alarms().last()->m_recordPath.isEmpty());
        ALARM_PROCESS_S *entry = f.alarms.linkageOf(ch);
        QVERIFY(entry->stream && entry->recordPath.isEmpty());
        f.raise(0, 0);
        QCOMPARE(f.calls("StartPreview"), 1);
        QCOMPARE(f.calls("StartlocalrecordEx"), 2);
        QVERIFY(!entry->recordPath.isEmpty());
        QCOMPARE(f.alarms.alarms().last()->m_recordPath, entry->recordPath);
    }

    void lostConnectionStopsStreamAndFile()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        f.strategyFor({f.channel(0)}, 0, [](KVAlarmConfig *c) { recordFor(c, 3); });
        f.raise(0, 0);
        QCOMPARE(f.alarms.linkageCount(), 1);
        f.fleet->deviceDown(QStringLiteral("Shop"), 103);
        QTRY_COMPARE(f.alarms.linkageCount(), 0);
        QCOMPARE(f.calls("Stoplocalrecord"), 1);
        QCOMPARE(f.calls("StopPreview"), 1);
    }

    void pictureIsAJpegOfTheChannel()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        f.strategyFor({f.channel(2)}, 1, [](KVAlarmConfig *c) { c->TriggerCapture = true; });
        f.raise(2, 1);
        QCOMPARE(f.calls("Capture"), 1);
        const QString args = f.lastArgs("Capture");
        QVERIFY2(args.startsWith("form 0 id 0 channel 2 path ") && args.endsWith(".jpg"),
                 qPrintable(args));
        QCOMPARE(f.fleet->calls("Capture").last().result, 0);
        Model_Alarm *alarm = f.alarms.alarms().last();
        QVERIFY(alarm->m_capturePath.endsWith(QStringLiteral(".jpg")));
        QVERIFY(QFileInfo::exists(alarm->m_capturePath));
        QCOMPARE(f.alarms.tableModel()->index(0, 6).data().toString(),
                 QFileInfo(alarm->m_capturePath).fileName());
        // A named file shows in blue; "no file" in the plain colour.
        QCOMPARE(f.alarms.tableModel()->index(0, 6).data(Qt::ForegroundRole).value<QBrush>(),
                 QBrush(Qt::blue));
        QVERIFY(!f.alarms.tableModel()->index(0, 7).data(Qt::ForegroundRole).isValid());
        QCOMPARE(f.calls("StartPreview"), 0);
    }

    void aPictureFolderWithoutRoomForANameIsToldOnce()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        f.strategyFor({f.channel(2)}, 1, [](KVAlarmConfig *c) { c->TriggerCapture = true; });
        KVConfig *config = KVConfig::instance();
        const QString usable = config->m_picturePath.stringValue();
        const auto restore = qScopeGuard([&] { config->m_picturePath.setString(usable); });
        QTemporaryDir dir;
        // Deep enough that the day folder fits the adapter's path field but no file name does.
        QString deep = dir.path();
        while (deep.toUtf8().size() < MediaFileNames::kMaxPathBytes - 30)
            deep += QStringLiteral("/folder");
        // A folder that cannot be made: a file stands where it would go.
        const QString blocked = dir.filePath(QStringLiteral("file/pictures"));
        QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
        const auto told = [&f] { return f.env.toasts.count(QStringLiteral("T4698")); };

        config->m_picturePath.setString(deep);
        f.raise(2, 1);
        f.raise(2, 1, 0);
        f.raise(2, 1);
        QVERIFY(f.alarms.alarms().last()->m_capturePath.isEmpty());
        QCOMPARE(told(), 1);
        config->m_picturePath.setString(blocked);
        f.raise(2, 1, 0);
        f.raise(2, 1);
        QCOMPARE(told(), 2);
        // Usable again, then too deep once more: told again.
        config->m_picturePath.setString(usable);
        f.raise(2, 1, 0);
        f.raise(2, 1);
        QVERIFY(!f.alarms.alarms().last()->m_capturePath.isEmpty());
        config->m_picturePath.setString(deep);
        f.raise(2, 1, 0);
        f.raise(2, 1);
        QCOMPARE(told(), 3);
    }

    // Alarms come in bursts: a failure that stays the same is told once, whatever else the
    // bursts do in between (recording into a usable video folder), and told again once its
    // cause changes or after a picture was taken.
    void repeatedPictureFailuresAreToldOnceUntilTheyChange()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        f.strategyFor({f.channel(2)}, 1, [](KVAlarmConfig *c) {
            c->TriggerCapture = true;
            recordFor(c, 1);
        });
        KVConfig *config = KVConfig::instance();
        const QString usable = config->m_picturePath.stringValue();
        const auto restore = qScopeGuard([&] { config->m_picturePath.setString(usable); });
        QTemporaryDir dir;
        QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
        const QString blocked = dir.filePath(QStringLiteral("file/pictures"));
        const auto folderTold = [&f] { return f.env.toasts.count(QStringLiteral("T4698")); };
        const auto pictureTold = [&f] { return f.env.toasts.count(QStringLiteral("T341")); };
        // Between bursts another channel's recording is named in the (usable) video folder,
        // as the live panes of a busy installation do.
        const auto bursts = [&f](int n) {
            for (int i = 0; i < n; ++i) {
                f.raise(2, 1);
                f.raise(2, 1, 0);
                QVERIFY(!KVMediaFiles::newRecordFileName(f.channel(1),
                                                         MediaFileNames::LiveRecording)
                             .isEmpty());
            }
        };

        config->m_picturePath.setString(blocked);
        bursts(5);
        QVERIFY(f.calls("StartlocalrecordEx") > 0);
        QCOMPARE(folderTold(), 1);
        QCOMPARE(pictureTold(), 1);

        // Another cause: the device refuses the picture.
        config->m_picturePath.setString(usable);
        f.fleet->failOperation(QStringLiteral("Capture"), 5);
        bursts(4);
        QCOMPARE(pictureTold(), 2);
        QCOMPARE(folderTold(), 1);

        // A picture taken: the next failure is told again, once.
        f.fleet->clearFaults();
        bursts(1);
        QCOMPARE(f.fleet->calls("Capture").last().result, 0);
        f.fleet->failOperation(QStringLiteral("Capture"), 5);
        bursts(3);
        QCOMPARE(pictureTold(), 3);
        f.fleet->clearFaults();
        f.alarms.stopAllLinkage();
    }

    // Over a full-screen main window the pop-up comes up above it, and the operator typing in
    // that window goes on typing: an alarm comes about once a minute.
    void popupComesUpAboveAFullScreenWindow()
    {
        AlarmFixture f({{KVSimDevice::Dvr16, "Hall", 7406}});
        int closes = 0;
        Model_ServiceLocator::setAlarmPopupFactory(
            [&closes](KVGroupChannel *) { return new PopupVideo(&closes); });
        QWidget mainWindow;
        mainWindow.showFullScreen();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        f.alarms.setMainWindow(&mainWindow);
        KVGroupChannel *channel = f.ordinaryChannels().value(0);
        f.strategyFor({channel}, 0, [](KVAlarmConfig *c) {
            c->TriggerPopup = true;
            c->TriggerPopupTime = 10;
        });
        f.raiseOn(channel, 0);
        ALARM_PROCESS_S *entry = f.alarms.linkageOf(channel);
        QVERIFY(entry && entry->popupWindow);
        verifyPopupOnTopLeavingFocus(entry->popupWindow, &mainWindow);
        f.alarms.stopAllLinkage();
    }

    void popupsCascadeAndStopAtThirtyTwo()
    {
        AlarmFixture f({{KVSimDevice::Dvr16, "Hall", 7403},
                        {KVSimDevice::Dvr16, "Yard", 7404},
                        {KVSimDevice::Dvr16, "Roof", 7405}});
        int closes = 0;
        Model_ServiceLocator::setAlarmPopupFactory(
            [&closes](KVGroupChannel *) { return new PopupVideo(&closes); });
        QWidget mainWindow;
        mainWindow.show();
        f.alarms.setMainWindow(&mainWindow);
        const QList<KVGroupChannel *> channels = f.ordinaryChannels().mid(0, 33);
        QCOMPARE(channels.size(), 33);
        f.strategyFor(channels, 0, [](KVAlarmConfig *c) {
            c->TriggerPopup = true;
            c->TriggerPopupTime = 10;
        });
        for (int i = 0; i < 32; ++i)
            f.raiseOn(channels.at(i), 0);
        QCOMPARE(f.alarms.popupCount(), 32);
        ALARM_PROCESS_S *first = f.alarms.linkageOf(channels.at(0));
        ALARM_PROCESS_S *second = f.alarms.linkageOf(channels.at(1));
        QVERIFY(first->popupWindow && second->popupWindow);
        QCOMPARE(second->popupWindow->pos(), first->popupWindow->pos() + QPoint(30, 30));
        QCOMPARE(first->popupTimer->interval(), 10 * 60000 + 5);

        f.raiseOn(channels.at(32), 0);
        ALARM_PROCESS_S *late = f.alarms.linkageOf(channels.at(32));
        QVERIFY(late && !late->popupWindow);
        QCOMPARE(f.alarms.popupCount(), 32);

        // The operator closes one: the next alarm opens its pop-up.
        first->popupWindow->closeDialog();
        QCOMPARE(closes, 1);
        QVERIFY(!first->popupWindow);
        QCOMPARE(f.alarms.popupCount(), 31);
        f.raiseOn(channels.at(32), 0);
        QVERIFY(late->popupWindow);
        QCOMPARE(f.alarms.popupCount(), 32);

        // A pop-up destroyed by other means counts no more.
        delete second->popupWindow.data();
        QCOMPARE(f.alarms.popupCount(), 31);
        // The timer closes a pop-up; a stop closes the rest.
        ALARM_PROCESS_S *third = f.alarms.linkageOf(channels.at(2));
        third->popupTimer->start(0);
        QTRY_VERIFY(!third->popupWindow);
        QCOMPARE(f.alarms.popupCount(), 30);
        f.alarms.stopAllLinkage();
        QCOMPARE(f.alarms.popupCount(), 0);
        QCOMPARE(closes, 32);
    }

    void popupTitleNamesTheDeviceAndChannel()
    {
        AlarmFixture f;
        QCOMPARE(Model_Alarms::popupTitle(f.channel(2)),
                 QStringLiteral("T344(Shop_3)"));
        KVGroupChannel loose;
        QCOMPARE(Model_Alarms::popupTitle(&loose), QStringLiteral("T344"));
        // Without the E-map's factory the pop-up step is skipped.
        f.strategyFor({f.channel(2)}, 0, [](KVAlarmConfig *c) { c->TriggerPopup = true; });
        f.raise(2, 0);
        QCOMPARE(f.alarms.popupCount(), 0);
        QVERIFY(f.alarms.linkageOf(f.channel(2)));
    }

    void soundOnlyStrategyPlaysTheKindsFile()
    {
        AlarmFixture f;
        f.strategyFor({f.channel(0)}, 2, [](KVAlarmConfig *c) { c->TriggerSound = true; });
        f.raise(0, 2);
        QCOMPARE(f.played.size(), 1);
        QVERIFY(f.played.first().startsWith(QStringLiteral("2 ")));
        QVERIFY(f.played.first().endsWith(KVConfig::instance()->m_soundVideoException
                                              .stringValue()));
        QCOMPARE(f.alarms.linkageCount(), 0);
        QCOMPARE(f.calls("StartPreview") + f.calls("Capture"), 0);
        QCOMPARE(f.alarms.tableModel()->index(0, 6).data().toString(), QStringLiteral("T333"));
        QCOMPARE(f.alarms.tableModel()->index(0, 7).data().toString(), QStringLiteral("T334"));
        // An end and a hidden kind play nothing.
        f.raise(0, 2, 0);
        f.alarms.setShownAlarmTypes({0});
        f.raise(0, 2);
        f.alarms.setShownAlarmTypes({0, 1, 2});
        QCOMPARE(f.played.size(), 1);
        // The strategy's Sound is its own choice: the alarm-sound switch does not silence it.
        f.distributor.setAlarmSoundEnabled(false);
        f.raise(0, 2);
        QCOMPARE(f.played.size(), 2);
    }

    void strategyChangeTakesEffectAtTheNextStart()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        KVGroupChannel *ch = f.channel(0);
        f.strategyFor({ch}, 0, [](KVAlarmConfig *c) { c->TriggerCapture = true; });
        f.raise(0, 0);
        QCOMPARE(f.calls("Capture"), 1);
        f.strategyFor({ch}, 0, [](KVAlarmConfig *c) { recordFor(c, 1); });
        f.raise(0, 0);
        QCOMPARE(f.calls("Capture"), 1);
        QCOMPARE(f.calls("StartlocalrecordEx"), 1);
        QCOMPARE(ch->m_alarmConfigMark, 0);
    }

    void linkageEndsWithItsChannel_data()
    {
        RegistryFleet::removalRows();
    }

    void linkageEndsWithItsChannel()
    {
        QFETCH(int, removal);
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        int closes = 0;
        Model_ServiceLocator::setAlarmPopupFactory(
            [&closes](KVGroupChannel *) { return new PopupVideo(&closes); });
        f.strategyFor({f.channel(1)}, 0, [](KVAlarmConfig *c) {
            recordFor(c, 1);
            c->TriggerPopup = true;
            c->TriggerPopupTime = 1;
        });
        f.raise(1, 0);
        ALARM_PROCESS_S *entry = f.alarms.linkageOf(f.channel(1));
        QVERIFY(entry && entry->stream && entry->popupWindow);
        QPointer<Dialog_Base> popup = entry->popupWindow.data();

        QVERIFY(f.remove(removal));
        QCOMPARE(f.alarms.linkageCount(), 0);
        QCOMPARE(f.alarms.popupCount(), 0);
        QCOMPARE(closes, 1);
        QCOMPARE(f.calls("Stoplocalrecord"), 1);
        QCOMPARE(f.calls("StopPreview"), 1);
        QTRY_VERIFY(popup.isNull());
    }

    // The main window's close steps with an alarm of the second device still cached: the first
    // logout hands it to the alarm model, whose closed linkage starts nothing the second
    // logout and the adapter's release would free under it.
    void closedLinkageStartsNothingWhileTheDevicesLogOut()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7401}, {KVSimDevice::Dvr4, "Yard", 7402}});
        QVERIFY(f.loggedIn());
        f.groupDevice(1)->setAlarmForwarding(true);
        f.strategyFor({f.channel(0, 1)}, 0, [](KVAlarmConfig *c) { recordFor(c, 1); });
        const quint32 motion[5] = {1, 1, 0, 0, 0};
        f.distributor.cacheAlarm(f.list.at(1), 191,
                                 QByteArray(reinterpret_cast<const char *>(motion), 20));

        KVTreeServices::closeLinkage();
        for (KVDevice *d : std::as_const(f.list))
            d->logout(false);
        // The start, and its end as the logout ends the alarms its device held on.
        QCOMPARE(f.alarms.alarms().size(), 2);
        QCOMPARE(f.alarms.alarms().at(0)->m_state, 1);
        QCOMPARE(f.alarms.alarms().at(1)->m_state, 0);
        QCOMPARE(f.alarms.linkageCount(), 0);
        QCOMPARE(f.calls("StartPreview"), 0);
        QKVAdapterRelease();
    }
};

ALARM_TEST_MAIN(tst_AlarmLinkage)
#include "tst_alarmlinkage.moc"
