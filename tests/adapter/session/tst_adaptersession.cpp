#include "AdapterTestSupport.h"
#include "FtpTestServer.h"

#include <QTemporaryDir>

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The 203 messages received: (percent, state).
QList<QPair<int, int>> ftpProgress(const EventRecorder& r)
{
    QList<QPair<int, int>> list;
    for (const auto& e : r.ofType(KVSdkEvent::DeviceNotify)) {
        if (e.code == 203 && e.payload.size() >= 2)
            list.append({quint8(e.payload[0]), quint8(e.payload[1])});
    }
    return list;
}

bool ftpEnded(const EventRecorder& r)
{
    const auto list = ftpProgress(r);
    return !list.isEmpty() && list.last().second != 1;
}

} // namespace

class tst_AdapterSession : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void infoBlockPerModel_data();
    void infoBlockPerModel();
    void loginLossAndReturnKeepTheHandle();
    void refusedLogins_data();
    void refusedLogins();
    void sessionEndedStopsEverything();
    void nullAndStaleHandlesFail();
    void alarmsNeedSubscriptionAndComeInTheDeviceForm();
    void commandReplies();
    void ftpUpgradeFetchesTheFirmware();
    void ftpUpgradeFailures_data();
    void ftpUpgradeFailures();
    void ftpUpgradeStopsWithTheSession();
    void zeroChannelSwitch();
    void controlFaultsAndNotices();
};

void tst_AdapterSession::infoBlockPerModel_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("analog");
    QTest::addColumn<bool>("zeroChannel");
    QTest::addColumn<bool>("perChannelAlarms");
    QTest::addColumn<quint32>("classHigh");
    QTest::addColumn<bool>("analytics");

    QTest::newRow("4-channel DVR")
        << kDvr4 << 0 << 4 << 0 << false << false << 0x4B560000u << false;
    // The default fleet's 16-channel recorder runs analytics rules.
    QTest::newRow("16-channel DVR")
        << kDvr16 << 0 << 16 << 0 << false << false << 0x4B560000u << true;
    QTest::newRow("32-channel NVR")
        << kNvr32 << 3 << 32 << 0 << true << true << 0x4B560300u << false;
    QTest::newRow("hybrid") << kHybrid << 6 << 16 << 8 << false << false << 0x4B560600u << false;
    QTest::newRow("IP camera")
        << kCamera << 4 << 1 << 0 << false << false << 0x4B560406u << true;
}

void tst_AdapterSession::infoBlockPerModel()
{
    QFETCH(QString, address);
    QFETCH(int, kind);
    QFETCH(int, channels);
    QFETCH(int, analog);
    QFETCH(bool, zeroChannel);
    QFETCH(bool, perChannelAlarms);
    QFETCH(quint32, classHigh);
    QFETCH(bool, analytics);

    EventRecorder r;
    const QByteArray a = address.toLatin1();
    KVHANDLE h = loggedIn(&r, a.constData());
    QVERIFY(h);
    const QByteArray b = devInfo(h);
    QCOMPARE(b.size(), 424);
    // Raw offsets, as the client reads them.
    const auto byte = [&](int k) { return int(quint8(b[k])); };
    QCOMPARE(u32At(b, 4), classHigh);
    QCOMPARE((byte(5) & 0x0F), kind);
    QCOMPARE(byte(166), channels);
    QCOMPARE(byte(245), analog);
    QCOMPARE(bool(byte(247) & 0x02), zeroChannel);
    QCOMPARE(bool(byte(247) & 0x04), perChannelAlarms);
    QVERIFY(byte(120) & 0x01);                   // remote configuration allowed
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(u32At(b, 124 + 4 * k), 0xFFFFFFFFu);   // channels 0-31 of each kind
        QVERIFY(byte(140 + k) != 0);                    // kind reported
        for (int w = 1; w < 8; ++w)
            QCOMPARE(u32At(b, 284 + 32 * k + 4 * w), 0xFFFFFFFFu);
    }
    // The analytics flag drives the 612/613 queries at login.
    QCOMPARE(bool(byte(230) & 0x40), analytics);
}

void tst_AdapterSession::loginLossAndReturnKeepTheHandle()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    QCOMPARE(r.events.first().user, static_cast<void*>(&r));
    QVERIFY(r.events.first().nullData);

    KVSimFleet::instance()->deviceDown(kDvr4Name, 103);
    QTRY_COMPARE(r.codes(KVSdkEvent::Connection), QList<int>({101, 103}));
    QCOMPARE(QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0), int(KV_ERR_OFFLINE));
    // The information of the last session stays readable while the device is away.
    QCOMPARE(devInfo(h).size(), 424);

    KVSimFleet::instance()->deviceUp(kDvr4Name);
    QTRY_COMPARE(r.codes(KVSdkEvent::Connection), QList<int>({101, 103, 101}));
    QCOMPARE(QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0), 0);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 611), 1);
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
}

void tst_AdapterSession::refusedLogins_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("factoryType");
    QTest::addColumn<int>("refuse");
    QTest::addColumn<int>("expected");

    QTest::newRow("wrong password") << kDvr4 << "wrong" << 0 << 0 << 105;
    QTest::newRow("device refuses with 2") << kDvr4 << "admin123" << 0 << 2 << 2;
    QTest::newRow("device refuses with 105") << kDvr4 << "admin123" << 0 << 105 << 105;
    // The device answers, so the refusal says it is of another factory type.
    QTest::newRow("other factory type") << kDvr4 << "admin123" << 1 << 0 << 110;
    QTest::newRow("nobody at the address") << "192.168.77.99" << "admin123" << 0 << 0 << 2;
}

void tst_AdapterSession::refusedLogins()
{
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(int, factoryType);
    QFETCH(int, refuse);
    QFETCH(int, expected);

    KVSimFleet::instance()->refuseLogins(kDvr4Name, refuse);
    EventRecorder r;
    const QByteArray a = address.toLatin1();
    const QByteArray p = password.toLatin1();
    KVHANDLE h = connectTo(&r, a.constData(), "admin", p.constData(), factoryType);
    QVERIFY(h);
    // The adapter keeps retrying and reports every failed attempt.
    QTRY_VERIFY(r.count(KVSdkEvent::Connection, expected) >= 2);
    QCOMPARE(r.count(KVSdkEvent::Connection, 101), 0);
    QVERIFY(devInfo(h).isEmpty());

    if (refuse) {
        KVSimFleet::instance()->refuseLogins(kDvr4Name, 0);
        QTRY_COMPARE(r.count(KVSdkEvent::Connection, 101), 1);
        QCOMPARE(devInfo(h).size(), 424);
    }
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
}

void tst_AdapterSession::sessionEndedStopsEverything()
{
    EventRecorder first;
    KVHANDLE h = loggedIn(&first, kDvr4);
    QVERIFY(h);
    KVSimFleet::instance()->deviceDown(kDvr4Name, 106);
    QTRY_COMPARE(first.codes(KVSdkEvent::Connection), QList<int>({101, 106}));
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
    QCOMPARE(QKVAdapterConnectionStop(h), int(KV_ERR_HANDLE));

    // Nothing restarts an ended session: a second connection logs in, the first stays quiet.
    KVSimFleet::instance()->deviceUp(kDvr4Name);
    EventRecorder second;
    QVERIFY(loggedIn(&second, kDvr4));
    QCOMPARE(first.codes(KVSdkEvent::Connection), QList<int>({101, 106}));
}

void tst_AdapterSession::nullAndStaleHandlesFail()
{
    EventRecorder r;
    KVHANDLE stopped = loggedIn(&r, kDvr4);
    QVERIFY(stopped);
    QCOMPARE(QKVAdapterConnectionStop(stopped), 0);
    int notAHandle = 42;

    QByteArray block(424, '\x5A');
    ParamQueryExRequest ex;
    ex.paramId = 511;
    QByteArray buffer(272, '\0');
    ex.header = buffer.data();
    ex.headerSize = 272;
    RemoteTestRequest test;
    test.testId = 301;
    test.receiver = &r;
    for (KVHANDLE h : {static_cast<KVHANDLE>(nullptr), stopped,
                       static_cast<KVHANDLE>(&notAHandle)}) {
        QVERIFY(QKVAdapterGetDevInfo(h, block.data(), 424) != 0);
        QVERIFY(QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0) != 0);
        QVERIFY(QKVAdapterAlarmSubscribe(h, 1) != 0);
        QVERIFY(QKVAdapterQueryParamEx(h, &ex) != 0);
        QCOMPARE(QKVAdapterRemoteTest(h, &test), 1);
        QCOMPARE(QKVAdapterGetRemoteTestNotify(h, &r, nullptr, 301), 0);
        QVERIFY(QKVAdapterConnectionStop(h) != 0);
        QCOMPARE(QKVAdapterPTZControl(h, 1, nullptr), 1);
        QCOMPARE(QKVAdapterQueryLog(h, nullptr), 0);
        QVERIFY(!QKVAdapterStartRemoteUpgrade(h, nullptr));
    }
    QCOMPARE(block, QByteArray(424, '\x5A'));   // untouched

    void* upgrade = &notAHandle;
    QVERIFY(QKVAdapterStopRemoteUpgrade(nullptr, &upgrade) != 0);
    QVERIFY(!upgrade);
    QCOMPARE(QKVAdapterStopSearch(-1, -1), 0);
    QCOMPARE(QKVAdapterStopSearch(-1, -1), 0);
    qint64 first = 7, last = 7;
    QKVAdapterStoplocalrecord(nullptr, 5, &first, &last, 0, 0);
    QCOMPARE(first, 0);
    QCOMPARE(last, 0);
    QVERIFY(!QKVAdapterConnectionStartEx(0, nullptr));
}

void tst_AdapterSession::alarmsNeedSubscriptionAndComeInTheDeviceForm()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder dvr;
    KVHANDLE h = loggedIn(&dvr, kDvr4);
    QVERIFY(h);

    fleet->raiseAlarm(kDvr4Name, 191, 2, true);
    fleet->raiseAlarm(kDvr4Name, 191, 5, true);
    fleet->raiseAlarm(kDvr4Name, 191, 5, false);
    // The reply to a command posted after the alarms arrives; the alarms do not.
    QCOMPARE(QKVAdapterSimpleCmd(h, 610, 890, nullptr, 0), 0);
    QTRY_COMPARE(dvr.count(KVSdkEvent::DeviceNotify, 610), 1);
    QCOMPARE(dvr.count(KVSdkEvent::DeviceNotify, 191), 0);

    // Subscribing tells of the alarm still on (channel 3), not of the one that ended.
    QCOMPARE(QKVAdapterAlarmSubscribe(h, 1), 0);
    QTRY_COMPARE(dvr.ofType(KVSdkEvent::DeviceNotify).size(), 2);
    const auto held = dvr.ofType(KVSdkEvent::DeviceNotify).at(1);
    QCOMPARE(held.code, 191);
    QCOMPARE(u32At(held.payload, 0), 3u);
    QCOMPARE(u32At(held.payload, 4), 1u);
    fleet->raiseAlarm(kDvr4Name, 191, 2, false);
    fleet->raiseAlarm(kDvr4Name, 189, 0, false);
    QTRY_COMPARE(dvr.ofType(KVSdkEvent::DeviceNotify).size(), 4);
    const auto motion = dvr.ofType(KVSdkEvent::DeviceNotify).at(2);
    QCOMPARE(motion.code, 191);
    QCOMPARE(motion.payload.size(), 20);
    QCOMPARE(u32At(motion.payload, 0), 3u);      // channel counted from 1
    QCOMPARE(u32At(motion.payload, 4), 0u);
    const auto loss = dvr.ofType(KVSdkEvent::DeviceNotify).at(3);
    QCOMPARE(loss.code, 189);
    QCOMPARE(loss.payload.size(), 16);
    QCOMPARE(u32At(loss.payload, 4), 0u);

    // Per-channel mask form: channel 3 sets bit 3 of words 0 and 1; channel 40 uses the
    // words of channels 32-63.
    EventRecorder nvr;
    KVHANDLE n = loggedIn(&nvr, kNvr32);
    QVERIFY(n);
    QCOMPARE(QKVAdapterAlarmSubscribe(n, 1), 0);
    fleet->raiseAlarm(kNvrName, 192, 3, true);
    fleet->raiseAlarm(kNvrName, 191, 40, false);
    QTRY_COMPARE(nvr.ofType(KVSdkEvent::DeviceNotify).size(), 2);
    const QByteArray input = nvr.ofType(KVSdkEvent::DeviceNotify).at(0).payload;
    QCOMPARE(input.size(), 92);
    QCOMPARE(u32At(input, 0), 1u << 3);
    QCOMPARE(u32At(input, 4), 1u << 3);
    const QByteArray high = nvr.ofType(KVSdkEvent::DeviceNotify).at(1).payload;
    QCOMPARE(u32At(high, 0), 0u);
    QCOMPARE(u32At(high, 4 * 7), 1u << 8);
    QCOMPARE(u32At(high, 4 * 15), 0u);

    // A second client subscribing to the recorder learns of its input 4 in the same form.
    EventRecorder again;
    KVHANDLE m = loggedIn(&again, kNvr32);
    QVERIFY(m);
    QCOMPARE(QKVAdapterAlarmSubscribe(m, 1), 0);
    QTRY_COMPARE(again.ofType(KVSdkEvent::DeviceNotify).size(), 1);
    const QByteArray told = again.ofType(KVSdkEvent::DeviceNotify).at(0).payload;
    QCOMPARE(again.ofType(KVSdkEvent::DeviceNotify).at(0).code, 192);
    QCOMPARE(told.size(), 92);
    QCOMPARE(u32At(told, 0), 1u << 3);
    QCOMPARE(u32At(told, 4), 1u << 3);
    fleet->raiseAlarm(kNvrName, 192, 3, false);
    QKVAdapterConnectionStop(m);
}

void tst_AdapterSession::commandReplies()
{
    EventRecorder nvr;
    KVHANDLE h = loggedIn(&nvr, kNvr32);
    QVERIFY(h);
    for (int command : {611, 614, 616})
        QCOMPARE(QKVAdapterSimpleCmd(h, command, 890, nullptr, 0), 0);
    QCOMPARE(QKVAdapterSimpleCmd(h, 999, 890, nullptr, 0), int(KV_ERR_PARAM));
    QTRY_COMPARE(nvr.ofType(KVSdkEvent::DeviceNotify).size(), 3);

    const QByteArray list = nvr.ofType(KVSdkEvent::DeviceNotify).at(0).payload;
    QCOMPARE(nvr.ofType(KVSdkEvent::DeviceNotify).at(0).code, 611);
    QCOMPARE(list.size(), 32 * 56);
    QCOMPARE(int(qint8(list[36])), 2);                  // channel 0 has a camera
    QCOMPARE(int(qint8(list[31 * 56 + 36])), 0);        // channel 31 waits for one
    QVERIFY(u32At(list, 52) & 0x2);                     // sub stream offered
    QCOMPARE(nvr.ofType(KVSdkEvent::DeviceNotify).at(1).code, 614);
    QVERIFY(nvr.ofType(KVSdkEvent::DeviceNotify).at(1).payload.size() >= 375);
    const QByteArray report = nvr.ofType(KVSdkEvent::DeviceNotify).at(2).payload;
    QCOMPARE(u32At(report, 4), 32u);

    EventRecorder camera;
    KVHANDLE c = loggedIn(&camera, kCamera);
    QVERIFY(c);
    QCOMPARE(QKVAdapterSimpleCmd(c, 612, 890, nullptr, 0), 0);
    QCOMPARE(QKVAdapterSimpleCmd(c, 613, 890, nullptr, 0), 0);
    QTRY_COMPARE(camera.codes(KVSdkEvent::DeviceNotify), QList<int>({205, 206}));
    const QByteArray pea = camera.ofType(KVSdkEvent::DeviceNotify).at(0).payload;
    QCOMPARE(pea.size(), 264);
    QCOMPARE(int(pea[0]), 1);
    QCOMPARE(camera.ofType(KVSdkEvent::DeviceNotify).at(1).payload.size(), 272);
}

void tst_AdapterSession::ftpUpgradeFetchesTheFirmware()
{
    // 320 KB at 64 KB/s: long enough for several progress messages.
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("fw.sw"), QByteArray(320 * 1024, 'f')));
    FtpTestServer server;
    QVERIFY(server.start(dir.path(), 64 * 1024));
    KVSimFleet* fleet = KVSimFleet::instance();
    fleet->editDevice(kNvrName, [&](KVSimDevice& d) { d.firmwareUrl = server.url("fw.sw"); });
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);
    QCOMPARE(QKVAdapterSimpleCmd(h, 0, 320, nullptr, 0), 0);
    QTRY_COMPARE(fleet->firmwareFetches(), 1);
    // A device already fetching goes on with that one download.
    QCOMPARE(QKVAdapterSimpleCmd(h, 0, 320, nullptr, 0), 0);
    QTRY_VERIFY(ftpEnded(r));
    QCOMPARE(fleet->firmwareFetches(), 0);

    // Rising percent of the bytes received while fetching, then done at 100, once.
    const auto progress = ftpProgress(r);
    QVERIFY2(progress.size() >= 3, qPrintable(QString::number(progress.size())));
    for (int k = 0; k + 1 < progress.size(); ++k) {
        QCOMPARE(progress.at(k).second, 1);
        QVERIFY(progress.at(k).first < 100);
        if (k > 0)
            QVERIFY(progress.at(k).first > progress.at(k - 1).first);
    }
    QCOMPARE(progress.last(), qMakePair(100, 0));
    QTest::qWait(50);
    QCOMPARE(ftpProgress(r).size(), progress.size());
    for (const KVSimFleet::JournalEntry& e : fleet->journal())
        QVERIFY(!e.arguments.contains(QLatin1String(FtpTestServer::kPassword)));
}

void tst_AdapterSession::ftpUpgradeFailures_data()
{
    QTest::addColumn<QString>("file");     // on the test server; or a whole URL with "://"
    QTest::newRow("no firmware on offer") << QString();
    QTest::newRow("missing file") << QStringLiteral("none.sw");
    QTest::newRow("empty file") << QStringLiteral("empty.sw");
    QTest::newRow("wrong password") << QStringLiteral("ftp://fw:nope@127.0.0.1:%1/fw.sw");
    QTest::newRow("not on this machine") << QStringLiteral("ftp://192.0.2.1:%1/fw.sw");
    QTest::newRow("not FTP") << QStringLiteral("http://127.0.0.1:%1/fw.sw");
}

void tst_AdapterSession::ftpUpgradeFailures()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("fw.sw"), QByteArray(4096, 'f')));
    QVERIFY(writeBytes(dir.filePath("empty.sw"), QByteArray()));
    FtpTestServer server;
    QVERIFY(server.start(dir.path()));
    const QString url = file.contains("://") ? file.arg(server.port())
                        : file.isEmpty()     ? QString()
                                             : server.url(file);
    KVSimFleet* fleet = KVSimFleet::instance();
    fleet->editDevice(kNvrName, [&](KVSimDevice& d) { d.firmwareUrl = url; });
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);
    QCOMPARE(QKVAdapterSimpleCmd(h, 0, 320, nullptr, 0), 0);
    QTRY_VERIFY(ftpEnded(r));
    QCOMPARE(ftpProgress(r).last().second, 3);
    QCOMPARE(fleet->firmwareFetches(), 0);
}

void tst_AdapterSession::ftpUpgradeStopsWithTheSession()
{
    // 2 MB at 32 KB/s would take a minute.
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("fw.sw"), QByteArray(2048 * 1024, 'f')));
    FtpTestServer server;
    QVERIFY(server.start(dir.path(), 32 * 1024));
    KVSimFleet* fleet = KVSimFleet::instance();
    fleet->editDevice(kNvrName, [&](KVSimDevice& d) { d.firmwareUrl = server.url("fw.sw"); });
    fleet->editDevice(kDvr4Name, [&](KVSimDevice& d) { d.firmwareUrl = server.url("fw.sw"); });

    // A logout ends the download and nothing more reaches the session.
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);
    QCOMPARE(QKVAdapterSimpleCmd(h, 0, 320, nullptr, 0), 0);
    QTRY_VERIFY(!ftpProgress(r).isEmpty());
    QKVAdapterConnectionStop(h);
    const int seen = int(ftpProgress(r).size());
    QTRY_COMPARE(fleet->firmwareFetches(), 0);
    QTest::qWait(100);
    QCOMPARE(int(ftpProgress(r).size()), seen);

    // So does the adapter's release, with a download under way.
    EventRecorder other;
    KVHANDLE o = loggedIn(&other, kDvr4);
    QVERIFY(o);
    QCOMPARE(QKVAdapterSimpleCmd(o, 0, 320, nullptr, 0), 0);
    QTRY_COMPARE(fleet->firmwareFetches(), 1);
    QKVAdapterRelease();
    QCOMPARE(fleet->firmwareFetches(), 0);
    const int before = int(other.events.size());
    QTest::qWait(100);
    QCOMPARE(int(other.events.size()), before);
    QKVAdapterInit();
}

void tst_AdapterSession::zeroChannelSwitch()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);

    // The zero-channel switch changes what the window query reports.
    ZeroChannelSwitch sw = {};
    sw.size = 32;
    sw.on = 1;
    sw.alone = 1;
    sw.channel = 5;
    QCOMPARE(QKVAdapterSimpleCmd(h, 0, 336, &sw, 16), int(KV_ERR_PARAM));
    QCOMPARE(QKVAdapterSimpleCmd(h, 0, 336, &sw, 32), 0);
    QByteArray query(40, '\0');
    RemoteTestRequest t;
    t.testId = 336;
    t.data = query.constData();
    t.dataSize = 40;
    t.timeoutMs = 6000;
    t.receiver = &r;
    QCOMPARE(QKVAdapterRemoteTest(h, &t), int(KV_TEST_UNDER_WAY));
    QTRY_COMPARE(r.ofType(KVSdkEvent::RemoteTestResult).size(), 1);
    const QByteArray reply = r.ofType(KVSdkEvent::RemoteTestResult).first().payload;
    QCOMPARE(int(reply[5]), 1);
    QCOMPARE(int(reply[8]), 5);
}

void tst_AdapterSession::controlFaultsAndNotices()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);

    fleet->failOperation(QStringLiteral("GetDevInfo"), 7, kDvr4Name, -1, true);
    QByteArray block(424, '\0');
    QCOMPARE(QKVAdapterGetDevInfo(h, block.data(), 424), 7);
    QCOMPARE(QKVAdapterGetDevInfo(h, block.data(), 424), 0);

    fleet->setInfoByte(kDvr4Name, 173, 1);
    QCOMPARE(devInfo(h).at(173), char(1));

    // A timed-out command answers nothing; a later command's reply shows the queue moved on.
    fleet->timeoutOperation(QStringLiteral("SimpleCmd"), QString(), 611);
    QCOMPARE(QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0), 0);
    QCOMPARE(QKVAdapterSimpleCmd(h, 610, 890, nullptr, 0), 0);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 610), 1);
    QCOMPARE(r.count(KVSdkEvent::DeviceNotify, 611), 0);

    fleet->sendMalformedPayload(kDvr4Name, 190, 3);
    fleet->postConnectionEvent(kDvr4Name, 108);
    fleet->postPlaybackNotice(kDvr4Name, 307);
    fleet->postChannelState(kDvr4Name, 1, 0x102, 7, 9);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 190), 2);
    QCOMPARE(r.ofType(KVSdkEvent::DeviceNotify).at(1).payload.size(), 3);
    QCOMPARE(r.codes(KVSdkEvent::Connection), QList<int>({101, 108}));
    QCOMPARE(r.codes(KVSdkEvent::PlaybackNotice), QList<int>({307}));
    const QByteArray state = r.ofType(KVSdkEvent::DeviceNotify).at(2).payload;
    QCOMPARE(u32At(state, 0), 1u);
    QCOMPARE(u32At(state, 20), 7u);                  // kinds other than 3: words 20 and 24
    QCOMPARE(u32At(state, 24), 9u);

    // The journal keeps the calls with their arguments, never the password.
    const auto starts = fleet->calls(QStringLiteral("ConnectionStartEx"));
    QCOMPARE(starts.size(), 1);
    QVERIFY(starts.first().arguments.contains(QLatin1String("user admin")));
    QVERIFY(!starts.first().arguments.contains(QLatin1String("admin123")));
    QCOMPARE(starts.first().device, kDvr4Name);
}

QTEST_MAIN(tst_AdapterSession)
#include "tst_adaptersession.moc"
