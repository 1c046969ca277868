// The fleet's scripted behaviour: script lines, the alarms and losses they raise, the alarm
// status that goes with them, motion that follows the picture, and the default fleet's kinds.

#include "AdapterTestSupport.h"
#include "KVSceneGenerator.h"
#include "KVSimFleetFile.h"

#include <QTemporaryDir>

extern "C" {
#include <libavutil/frame.h>
}

class tst_FleetScripts : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void lines_data();
    void lines();
    void fileNamesTheLineOfEachFault();
    void wholeNumbersOutOfRangeAreRefused_data();
    void wholeNumbersOutOfRangeAreRefused();
    void motionEverySecondWithItsStatus();
    void lossAndReturnAtTheScriptedTimes();
    void motionFollowsThePicture();
    void theBlockIsWhereThePictureShowsIt();
    void quietFleetRaisesNothing();
    void everyKindOfTheDefaultFleetLogsIn();

private:
    static QList<KVSimDevice> defaultDevices()
    {
        QList<KVSimDevice> list;
        for (const QString& name : KVSimFleet::instance()->deviceNames())
            list.append(KVSimFleet::instance()->device(name));
        return list;
    }
};

void tst_FleetScripts::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");      // empty: accepted
    QTest::addColumn<QString>("described");

    QTest::newRow("motion") << "Gate Camera: motion channel 1 at 20 every 67 for 8" << ""
                            << "Gate Camera: motion channel 1 at 20 every 67 for 8";
    QTest::newRow("default duration")
        << "Campus NVR 32: sensor input 8 every 30.5" << ""
        << "Campus NVR 32: sensor input 8 every 30.5 for 10";
    QTest::newRow("loss") << "Shop DVR 4:  LOSS  at 1.5 for 2" << ""
                          << "Shop DVR 4: loss at 1.5 for 2";
    QTest::newRow("scene") << "Yard Camera: scene-motion channel 1" << ""
                           << "Yard Camera: scene-motion channel 1";
    QTest::newRow("no device") << "Nowhere: motion channel 1" << "no device named \"Nowhere\""
                               << "";
    QTest::newRow("no colon") << "motion channel 1" << "expected" << "";
    QTest::newRow("unknown kind") << "Gate Camera: smoke channel 1" << "unknown event \"smoke\""
                                  << "";
    QTest::newRow("channel past the end") << "Shop DVR 4: motion channel 5"
                                          << "has no channel 5" << "";
    QTest::newRow("input past the end") << "Campus NVR 32: sensor input 9"
                                        << "has no alarm input 9" << "";
    QTest::newRow("channel 0") << "Shop DVR 4: videoloss channel 0" << "bad channel number"
                               << "";
    QTest::newRow("missing channel") << "Shop DVR 4: motion every 5" << "needs \"channel N\""
                                     << "";
    QTest::newRow("channel on a loss") << "Shop DVR 4: loss channel 1" << "takes no channel"
                                       << "";
    QTest::newRow("negative time") << "Shop DVR 4: loss at -1" << "bad time" << "";
    QTest::newRow("flood") << "Shop DVR 4: motion channel 1 every 0.01 for 0" << "below" << "";
    QTest::newRow("overlap") << "Shop DVR 4: motion channel 1 every 5 for 5" << "shorter" << "";
    QTest::newRow("duration of a notice") << "Lobby DVR 8: firmware for 3" << "no duration"
                                          << "";
    QTest::newRow("dangling word") << "Shop DVR 4: motion channel" << "needs a value" << "";
}

void tst_FleetScripts::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(QString, described);
    KVSimScript::Event e;
    QString why;
    const bool ok = KVSimScript::parse(line, defaultDevices(), &e, &why);
    QCOMPARE(ok, error.isEmpty());
    if (ok)
        QCOMPARE(KVSimScript::describe(e), described);
    else
        QVERIFY2(why.contains(error), qPrintable(why));
}

void tst_FleetScripts::fileNamesTheLineOfEachFault()
{
    const QByteArray text = "{\n"
                            "  \"devices\": [\n"
                            "    {\"name\": \"Lab NVR\", \"model\": \"nvr32\",\n"
                            "     \"address\": \"10.0.0.5\"},\n"
                            "    {\"name\": \"Lab Cam\", \"model\": \"ipc\", \"address\": \"10.0.0.6\"}\n"
                            "  ],\n"
                            "  \"scripts\": [\n"
                            "    \"Lab NVR: motion channel 2 every 30 for 5\",\n"
                            "    \"Lab Car: motion channel 1\",\n"
                            "    \"Lab Cam: motion channel 2\",\n"
                            "    \"Lab Cam: drizzle channel 1\",\n"
                            "    \"Lab Cam: loss at 60 for 10\"\n"
                            "  ]\n"
                            "}\n";
    KVSimFleetFile file;
    QString error;
    QVERIFY2(file.parse(text, &error), qPrintable(error));
    QCOMPARE(file.devices.size(), 2);
    QCOMPARE(file.scripts.size(), 2);
    QCOMPARE(file.scripts.at(0).line, 8);
    QCOMPARE(file.scripts.at(1).line, 12);
    QCOMPARE(file.scripts.at(1).kind, KVSimScript::Loss);
    QCOMPARE(file.problems.size(), 3);
    QVERIFY(file.problems.at(0).startsWith("line 9: no device named \"Lab Car\""));
    QVERIFY(file.problems.at(1).startsWith("line 10: \"Lab Cam\" has no channel 2"));
    QVERIFY(file.problems.at(2).startsWith("line 11: unknown event"));

    // A device that cannot be used refuses the file, naming its line; so does broken JSON.
    QByteArray bad = text;
    bad.replace("\"model\": \"ipc\"", "\"model\": \"toaster\"");
    QVERIFY(!file.parse(bad, &error));
    QVERIFY2(error.startsWith("line 5: device 2 needs"), qPrintable(error));
    bad = text;
    bad.replace("\"address\": \"10.0.0.6\"}", "\"address\": \"10.0.0.6\"");
    QVERIFY(!file.parse(bad, &error));
    QVERIFY2(error.startsWith("line 6:"), qPrintable(error));
    bad = text;
    bad.replace("Lab Cam\", \"model", "Lab NVR\", \"model");
    QVERIFY(!file.parse(bad, &error));
    QVERIFY2(error.contains("a second device of that name"), qPrintable(error));

    // Loaded into the fleet, the good lines run and the rest of the file is there.
    QTemporaryDir dir;
    QFile f(dir.filePath("fleet.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    qputenv("VEXA_FLEET_QUIET", "0");
    KVSimFleet* fleet = KVSimFleet::instance();
    const bool loaded = fleet->loadFleetFile(f.fileName(), &error);
    qputenv("VEXA_FLEET_QUIET", "1");
    QVERIFY(loaded);
    QCOMPARE(fleet->deviceNames(), QStringList({"Lab NVR", "Lab Cam"}));
    QCOMPARE(fleet->scripts().size(), 2);
}

void tst_FleetScripts::wholeNumbersOutOfRangeAreRefused_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("accepted");
    // Every whole-number field of a device: past its range, fractional or of another type,
    // refused; never read as its default or wrapped into range.
    const QList<QByteArray> wrong = {"1e20", "-1", "70000", "7070.5", "\"7070\"", "true"};
    for (const char *key : {"port", "httpPort", "factoryType", "refuse", "channels"}) {
        for (const QByteArray &v : wrong) {
            QTest::addRow("%s %s", key, v.constData())
                << "\"" + QByteArray(key) + "\": " + v << false;
        }
    }
    QTest::newRow("ptz channel beyond the device")
        << QByteArray("\"ptzChannels\": [0, 1e20]") << false;
    // An empty entry of a list is no channel and no record type.
    QTest::newRow("ptz channel null") << QByteArray("\"ptzChannels\": [0, null]") << false;
    QTest::newRow("record type null")
        << QByteArray("\"recordings\": {\"types\": [1, null]}") << false;
    QTest::newRow("recording on channel 1e20")
        << QByteArray("\"recordings\": {\"segments\": [{\"channel\": 1e20,"
                      " \"start\": \"2026-01-05T08:00:00\", \"end\": \"2026-01-05T09:00:00\"}]}")
        << false;
    QTest::newRow("stream width as text")
        << QByteArray("\"mainStream\": {\"width\": \"wide\"}") << false;
    // A refusal the client does not tell apart is no refusal a file may ask for.
    for (const int code : {1, 3, 7, 104, 106, 65535})
        QTest::addRow("refuse %d", code) << "\"refuse\": " + QByteArray::number(code) << false;
    for (const int code : {0, 2, 105})
        QTest::addRow("refuse %d", code) << "\"refuse\": " + QByteArray::number(code) << true;
    // In range, or brought into range as these always were.
    QTest::newRow("port 65535") << QByteArray("\"port\": 65535") << true;
    QTest::newRow("port as 7071.0") << QByteArray("\"port\": 7071.0") << true;
    QTest::newRow("httpPort 0") << QByteArray("\"httpPort\": 0") << true;
    QTest::newRow("daysKept clamped") << QByteArray("\"recordings\": {\"daysKept\": 99999}")
                                      << true;
    QTest::newRow("fps clamped") << QByteArray("\"mainStream\": {\"fps\": 500}") << true;
}

void tst_FleetScripts::wholeNumbersOutOfRangeAreRefused()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, accepted);
    const QByteArray text = "{\"devices\": [{\"name\": \"Lab\", \"model\": \"nvr32\","
                            " \"address\": \"10.0.0.5\", " + field + "}]}";
    KVSimFleetFile file;
    QString error;
    QCOMPARE(file.parse(text, &error), accepted);
    if (!accepted)
        QVERIFY2(error.startsWith("line 1: device"), qPrintable(error));
}

void tst_FleetScripts::motionEverySecondWithItsStatus()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder dvr;
    KVHANDLE h = loggedIn(&dvr, kDvr4);
    QVERIFY(h);
    QCOMPARE(QKVAdapterAlarmSubscribe(h, 1), 0);

    KVSimScript::Event e;
    QVERIFY(KVSimScript::parse(QStringLiteral("Shop DVR 4: motion channel 3 every 1 for 0.4"),
                               defaultDevices(), &e, nullptr));
    fleet->setManualScriptClock(true);
    fleet->setScripts({e});
    const auto motionOn = [fleet] { return fleet->device(kDvr4Name).motionOn.contains(2); };

    // At its start the motion begins and the status record says so.
    fleet->advanceScriptClock(0);
    QVERIFY(motionOn());
    KVAlarmStatusRecord status = fleet->device(kDvr4Name).alarmStatus;
    QCOMPARE(status.motionMask, 1u << 2);
    QCOMPARE(status.channelState[2], quint8(3));
    QTRY_COMPARE(dvr.count(KVSdkEvent::DeviceNotify, 191), 1);
    QCOMPARE(QKVAdapterSimpleCmd(h, 610, 890, nullptr, 0), 0);
    QTRY_COMPARE(dvr.count(KVSdkEvent::DeviceNotify, 610), 1);

    // Stepped 50 ms at a time over three periods: on exactly for [0, 400) of each second,
    // neither sooner nor later.
    for (qint64 t = 50; t <= 2550; t += 50) {
        fleet->advanceScriptClock(50);
        QCOMPARE(fleet->scriptClockMs(), t);
        QVERIFY2(motionOn() == (t % 1000 < 400), qPrintable(QString::number(t)));
    }
    // Three starts and three ends, alternating, as the device made them.
    QTRY_COMPARE(dvr.count(KVSdkEvent::DeviceNotify, 191), 6);
    const auto alarms = dvr.ofType(KVSdkEvent::DeviceNotify);
    int on = 0;
    for (const auto& a : alarms) {
        if (a.code != 191)
            continue;
        QCOMPARE(u32At(a.payload, 0), 3u);
        QCOMPARE(u32At(a.payload, 4), on % 2 == 0 ? 1u : 0u);
        ++on;
    }
    status = fleet->device(kDvr4Name).alarmStatus;
    QCOMPARE(status.motionMask, 0u);
    QCOMPARE(status.channelState[2], quint8(0));
    fleet->setScripts({});

    // Inputs and video loss keep their own letters and states.
    fleet->raiseAlarm(kDvr4Name, 192, 1, true);
    fleet->raiseAlarm(kDvr4Name, 191, 1, true);
    fleet->raiseAlarm(kDvr4Name, 189, 0, true);
    status = fleet->device(kDvr4Name).alarmStatus;
    QCOMPARE(status.alarmInMask, 1u << 1);
    QCOMPARE(status.motionMask, 1u << 1);
    QCOMPARE(status.channelState[1], quint8(5));
    QCOMPARE(status.channelState[0], quint8(1));
    fleet->raiseAlarm(kDvr4Name, 191, 1, false);
    QCOMPARE(fleet->device(kDvr4Name).alarmStatus.channelState[1], quint8(4));
}

void tst_FleetScripts::lossAndReturnAtTheScriptedTimes()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder dvr;
    KVHANDLE h = loggedIn(&dvr, kDvr4);
    QVERIFY(h);
    KVSimScript::Event e;
    QVERIFY(KVSimScript::parse(QStringLiteral("Shop DVR 4: loss at 0.3 for 0.8"),
                               defaultDevices(), &e, nullptr));
    fleet->setManualScriptClock(true);
    fleet->setScripts({e});
    const auto up = [fleet] { return fleet->device(kDvr4Name).up; };
    // Up until the scripted moment, down from it on.
    fleet->advanceScriptClock(299);
    QVERIFY(up());
    fleet->advanceScriptClock(1);
    QVERIFY(!up());
    QTRY_COMPARE(dvr.count(KVSdkEvent::Connection, 103), 1);
    // The clock stands still: the device is still down once the loss has been told.
    QVERIFY(!up());
    // Away for 0.8 s: the adapter's attempts meanwhile find no device.
    fleet->advanceScriptClock(799);
    QVERIFY(!up());
    QCOMPARE(dvr.count(KVSdkEvent::Connection, 101), 1);
    fleet->advanceScriptClock(1);
    QVERIFY(up());
    QCOMPARE(fleet->scriptClockMs(), qint64(1100));
    // The adapter logs in again once the device is back (it retries every 40 ms here).
    QTRY_COMPARE(dvr.count(KVSdkEvent::Connection, 101), 2);
    QCOMPARE(dvr.count(KVSdkEvent::Connection, 103), 1);
}

void tst_FleetScripts::motionFollowsThePicture()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    const QString yard = QStringLiteral("Yard Camera");
    // Motion detection on, one area over the left third of the picture.
    const QRectF area(0, 0, 234 / 704.0, 1.0);
    auto setArea = [&](bool enabled) {
        fleet->editDevice(yard, [&](KVSimDevice& d) {
            QByteArray& r = d.currentImage(516).items[0];
            r[9] = enabled ? 1 : 0;
            r[52] = char(200);
            r[53] = char(200);
            r[72] = 1;
            const qint16 rect[4] = {0, 0, 234, 576};
            std::memcpy(r.data() + 76, rect, sizeof rect);
        });
    };
    setArea(true);
    EventRecorder cam;
    KVHANDLE h = loggedIn(&cam, "192.168.77.22");
    QVERIFY(h);
    QCOMPARE(QKVAdapterAlarmSubscribe(h, 1), 0);

    KVSimScript::Event e;
    QVERIFY(KVSimScript::parse(yard + QStringLiteral(": scene-motion channel 1"),
                               defaultDevices(), &e, nullptr));
    // On the manual clock the picture moves with the clock: the block is where
    // movingBlock() of the clock's time puts it.
    fleet->setManualScriptClock(true);
    fleet->setScripts({e});
    auto inArea = [&](qint64 ms) {
        return KVSceneGenerator::movingBlock(KVSceneGenerator::sceneSeconds(ms * 1000, 0))
            .intersects(area);
    };
    struct Edge
    {
        bool on;
        qint64 ms;
    };
    QList<Edge> edges;
    int seen = 0;
    qint64 lastInArea = -1;
    // Each step runs one check of the picture, at the clock's new time.
    auto collect = [&] {
        const qint64 now = fleet->scriptClockMs();
        if (inArea(now))
            lastInArea = now;
        QCoreApplication::sendPostedEvents();
        const auto list = cam.ofType(KVSdkEvent::DeviceNotify);
        for (; seen < list.size(); ++seen)
            edges.append({u32At(list.at(seen).payload, 4) == 1, now});
    };
    auto runFor = [&](qint64 ms) {
        const qint64 end = fleet->scriptClockMs() + ms;
        while (fleet->scriptClockMs() < end) {
            fleet->advanceScriptClock(KVSimScript::kSceneCheckMs);
            collect();
        }
    };
    fleet->advanceScriptClock(0);
    collect();
    // The block crosses the left third once in each 4-second loop: one start, within a check
    // of its first crossing, and no end while it keeps coming back (a minute of loops).
    runFor(60000);
    QTRY_VERIFY(!edges.isEmpty());
    QCOMPARE(edges.size(), 1);
    QVERIFY(edges.first().on);
    QVERIFY(inArea(edges.first().ms));
    QVERIFY(edges.first().ms == 0 || !inArea(edges.first().ms - KVSimScript::kSceneCheckMs));
    // Detection off: the alarm ends once, the duration chosen on the page (10 s, its first
    // entry) after the block last moved in the area.
    QCOMPARE(fleet->device(yard).motionHoldMs(0), 10000);
    setArea(false);
    const qint64 still = lastInArea;
    QVERIFY(still > fleet->scriptClockMs() - 4000);
    runFor(30000);
    QCOMPARE(edges.size(), 2);
    QVERIFY(!edges.at(1).on);
    QCOMPARE(edges.at(1).ms, still + 10000);
    // With motion detection off the picture raises nothing.
    runFor(20000);
    QCOMPARE(edges.size(), 2);
    fleet->setScripts({});
    fleet->setManualScriptClock(false);
}

void tst_FleetScripts::theBlockIsWhereThePictureShowsIt()
{
    AVFrame* frame = av_frame_alloc();
    frame->format = 0;  // AV_PIX_FMT_YUV420P
    frame->width = 704;
    frame->height = 576;
    QCOMPARE(av_frame_get_buffer(frame, 32), 0);
    const int fps = 25;
    for (int index : {0, 17, 40, 77, 99}) {
        KVSceneGenerator::draw(frame, 0, index, fps);
        const QRectF b = KVSceneGenerator::movingBlock(double(index) / fps);
        auto luma = [frame](double fx, double fy) {
            const int x = qBound(0, int(fx * frame->width), frame->width - 1);
            const int y = qBound(0, int(fy * frame->height), frame->height - 1);
            return int(frame->data[0][y * frame->linesize[0] + x]);
        };
        QCOMPARE(luma(b.center().x(), b.center().y()), 230);
        // Just outside the block the gradient shows.
        const double outsideX = b.right() < 0.9 ? b.right() + 0.03 : b.left() - 0.03;
        QVERIFY(luma(outsideX, b.center().y()) != 230);
    }
    av_frame_free(&frame);

    // A stream starting at a device time begins with the loop second that time shows.
    for (qint64 us : {0LL, 1500000LL, 7999999LL, 1765432100000000LL}) {
        for (int channel : {0, 1, 5}) {
            QCOMPARE(KVSceneGenerator::firstSecond(us, channel),
                     int(KVSceneGenerator::sceneSeconds(us, channel)));
        }
    }
}

void tst_FleetScripts::quietFleetRaisesNothing()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    // Not quiet: the default fleet comes with its script.
    qputenv("VEXA_FLEET_QUIET", "0");
    fleet->loadDefaultFleet();
    QCOMPARE(fleet->scripts().size(), KVSimScript::defaultScript().size());
    qputenv("VEXA_FLEET_QUIET", "1");
    fleet->loadDefaultFleet();
    QVERIFY(fleet->scripts().isEmpty());

    QList<EventRecorder*> receivers;
    for (const char* address : {kDvr4, kDvr16, kNvr32, kHybrid, kCamera, "192.168.77.22"}) {
        auto* r = new EventRecorder;
        receivers.append(r);
        KVHANDLE h = loggedIn(r, address);
        QVERIFY(h);
        QCOMPARE(QKVAdapterAlarmSubscribe(h, 1), 0);
    }
    QTest::qWait(10000);
    for (EventRecorder* r : std::as_const(receivers)) {
        QCOMPARE(r->ofType(KVSdkEvent::DeviceNotify).size(), 0);
        QCOMPARE(r->ofType(KVSdkEvent::Connection).size(), 1);
    }
    QKVAdapterRelease();
    qDeleteAll(receivers);
}

void tst_FleetScripts::everyKindOfTheDefaultFleetLogsIn()
{
    struct Kind
    {
        const char* address;
        int factoryType;
        int kind;
        quint32 high;
        quint8 changePassword;
    };
    const Kind kinds[] = {
        {"192.168.77.15", 1, 0, 0x4B560000u, 0},   // factory type 1
        {"192.168.77.16", 0, 0, 0x4B560000u, 1},   // asks for a new password, upgrades
        {"192.168.77.17", 0, 1, 0x4B560100u, 0},   // vehicle recorder
        {"192.168.77.23", 0, 4, 0x53430400u, 0},   // another maker's camera
    };
    for (const Kind& k : kinds) {
        EventRecorder r;
        KVHANDLE h = connectTo(&r, k.address, "admin", "admin123", k.factoryType);
        QVERIFY(h);
        QTRY_COMPARE(r.count(KVSdkEvent::Connection, 101), 1);
        const QByteArray info = devInfo(h);
        QCOMPARE(info.size(), 424);
        QCOMPARE(int(quint8(info.at(5)) & 0xF), k.kind);
        QCOMPARE(u32At(info, 4), k.high);
        QCOMPARE(quint8(info.at(173)), k.changePassword);
        QKVAdapterConnectionStop(h);
    }
    // A factory-type-1 recorder refuses a login of the ordinary type, saying it is of another.
    EventRecorder wrong;
    KVHANDLE h = connectTo(&wrong, "192.168.77.15");
    QTRY_VERIFY(wrong.count(KVSdkEvent::Connection, KV_LOGIN_OTHER_FACTORY) > 0);
    QCOMPARE(wrong.count(KVSdkEvent::Connection, 101), 0);
    QKVAdapterConnectionStop(h);
}

QTEST_MAIN(tst_FleetScripts)
#include "tst_fleetscripts.moc"
