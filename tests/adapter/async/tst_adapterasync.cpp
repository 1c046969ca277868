/*
 * Runs the adapter's asynchronous operations against the simulated fleet: remote tests, LAN
 * search, network change, firmware upgrade and log queries. A request names a receiver, the call
 * answers at once, and the results arrive later as events, which the tests await with the QTRY
 * macros because these keep the event loop running. Where nothing may arrive, a second operation
 * that finishes later serves as the marker: once its result is there, the unwanted one would have
 * come too. The fleet and the adapter are reset before each test.
 */
#include "AdapterTestSupport.h"
#include "KVRemoteUpgradeFile.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace {

// The request points into the caller's array instead of copying it, so that array has to stay
// alive while the request is used. An empty array becomes a null pointer with size 0, which also
// keeps the temporary of the default argument from being pointed to.
RemoteTestRequest testRequest(int id, QObject* receiver, const QByteArray& data = QByteArray(),
                              quint32 timeout = 60000, void* user = nullptr)
{
    RemoteTestRequest t;
    t.testId = quint16(id);
    t.data = data.isEmpty() ? nullptr : data.constData();
    t.dataSize = quint32(data.size());
    t.timeoutMs = timeout;
    t.receiver = receiver;
    t.user = user;
    return t;
}

// The conversion stops at the first zero byte, so a whole result block can be passed and only the
// text at its start is read.
QString ipOf(const QByteArray& result)
{
    return QString::fromLatin1(result.constData());
}

// Copies the date and time fields as they stand, without converting zones: the caller passes a
// time that already reads as the device's clock does.
DeviceLogTime logTime(const QDateTime& t)
{
    DeviceLogTime l = {};
    l.year = quint16(t.date().year());
    l.month = quint8(t.date().month());
    l.day = quint8(t.date().day());
    l.hour = quint8(t.time().hour());
    l.minute = quint8(t.time().minute());
    l.second = quint8(t.time().second());
    return l;
}

} // namespace

class tst_AdapterAsync : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    // resetFleet() ends by initialising the adapter, so the last test leaves it running and it is
    // released here.
    void cleanupTestCase() { QKVAdapterRelease(); }

    void remoteTestResults_data();
    void remoteTestResults();
    void remoteTestAnswersAndReuse();
    void remoteTestStopNotifyAndGoneReceiver();
    void remoteTestTimeouts();
    void lanSearchThenEnd();
    void networkChange();
    void firmwareUpgrade();
    void firmwareReadThroughTheCallersHandle();
    void deviceLogs();
};

void tst_AdapterAsync::remoteTestResults_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("data");

    EmailTestBlock email = {};
    email.port = 25;
    qstrncpy(email.server, "smtp.example.net", sizeof(email.server));
    CloudUpgradeBlock step2 = {};
    step2.one = 1;
    step2.step = 2;
    // Copies the raw memory of a block, so a row keeps its own request data after the local
    // structs are gone.
    const auto bytes = [](const auto& r) {
        return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof(r)));
    };
    QTest::newRow("301 e-mail") << 301 << bytes(email);
    QTest::newRow("302 DDNS") << 302 << bytes(DdnsTestBlock());
    QTest::newRow("303 reboot") << 303 << QByteArray();
    QTest::newRow("321 cloud activation") << 321 << QByteArray();
    QTest::newRow("323 FTP") << 323 << bytes(FtpTestBlock());
    QTest::newRow("337 cloud upgrade step 2") << 337 << bytes(step2);
    QTest::newRow("402 page report") << 402 << bytes(PageChannelReport());
    QTest::newRow("403 device ID") << 403 << QByteArray();
}

void tst_AdapterAsync::remoteTestResults()
{
    QFETCH(int, id);
    QFETCH(QByteArray, data);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    const RemoteTestRequest t = testRequest(id, &r, data, 60000, &r);
    // The return value only says that the test has started; the outcome comes as one event.
    QCOMPARE(QKVAdapterRemoteTest(h, &t), int(KV_TEST_UNDER_WAY));
    QTRY_COMPARE(r.ofType(KVSdkEvent::RemoteTestResult).size(), 1);
    const auto e = r.ofType(KVSdkEvent::RemoteTestResult).first();
    // Only the low 16 bits of the code are compared with the id.
    QCOMPARE(e.code & 0xFFFF, id);
    QCOMPARE(e.user, static_cast<void*>(&r));
    // The furthest field read below is the 4-byte word at offset 36, which ends at byte 40.
    QVERIFY(e.payload.size() >= 40);
    // The layout of a result depends on the id. By default the code is at 0 and the text at 4,
    // while 403 has its text at 0 and its code at 36. 321 and 337 carry a byte at offset 1
    // instead, where 337 returns the step 2 it was asked for.
    switch (id) {
    case 321:
        QCOMPARE(int(qint8(e.payload[1])), 0);
        QVERIFY(QByteArray(e.payload.constData() + 4).startsWith("https://"));
        break;
    case 337:
        QCOMPARE(int(e.payload[1]), 2);
        QCOMPARE(u32At(e.payload, 4), 6u);
        break;
    case 403:
        QVERIFY(QByteArray(e.payload.constData()).startsWith("SIM"));
        QCOMPARE(u32At(e.payload, 36), 0u);
        break;
    default:
        QCOMPARE(u32At(e.payload, 0), 0u);
        QVERIFY(!QByteArray(e.payload.constData() + 4).isEmpty());
    }
}

void tst_AdapterAsync::remoteTestAnswersAndReuse()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    // These two ids are answered at the start: the scripted number is the return value of the call
    // itself, and no event follows.
    fleet->setTestStartAnswer(301, 1);
    fleet->setTestStartAnswer(323, 801);
    const RemoteTestRequest failed = testRequest(301, &r);
    const RemoteTestRequest refused = testRequest(323, &r);
    QCOMPARE(QKVAdapterRemoteTest(h, &failed), 1);
    QCOMPARE(QKVAdapterRemoteTest(h, &refused), 801);

    // A scripted result with its further value; the same id twice is refused while it runs.
    KVRemoteTestResult block = {};
    block.code = 4;
    qstrncpy(block.text, "login failed", sizeof(block.text));
    // The 17 comes back as the length of the event. The 20 is the delay of the result, which keeps
    // the test running long enough for the second start to be refused.
    fleet->setTestResult(302, QByteArray(reinterpret_cast<const char*>(&block), sizeof(block)),
                         17, 20);
    const RemoteTestRequest ddns = testRequest(302, &r);
    QCOMPARE(QKVAdapterRemoteTest(h, &ddns), int(KV_TEST_UNDER_WAY));
    QCOMPARE(QKVAdapterRemoteTest(h, &ddns), 801);
    QTRY_COMPARE(r.ofType(KVSdkEvent::RemoteTestResult).size(), 1);
    const auto e = r.ofType(KVSdkEvent::RemoteTestResult).first();
    QCOMPARE(e.code, 302);
    QCOMPARE(e.length, 17);
    QCOMPARE(u32At(e.payload, 0), 4u);
    QCOMPARE(QByteArray(e.payload.constData() + 4), QByteArray("login failed"));
    // After its result the id is free again.
    QCOMPARE(QKVAdapterRemoteTest(h, &ddns), int(KV_TEST_UNDER_WAY));
    QTRY_COMPARE(r.ofType(KVSdkEvent::RemoteTestResult).size(), 2);
    // Both entries are runs of 302; neither 301 nor 323 nor the refused second start left an
    // event.
    QCOMPARE(r.codes(KVSdkEvent::RemoteTestResult), QList<int>({302, 302}));
}

void tst_AdapterAsync::remoteTestStopNotifyAndGoneReceiver()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    // The delays matter: 301 is due after 10 and 303 after 30, so by the time a 303 arrives, a 301
    // started just before it would have been delivered.
    fleet->setTestResult(301, QByteArray(132, '\0'), 0, 10);
    fleet->setTestResult(303, QByteArray(132, '\0'), 0, 30);

    // Stopped: nothing comes, even after a later test's result.
    const RemoteTestRequest email = testRequest(301, &r);
    QCOMPARE(QKVAdapterRemoteTest(h, &email), int(KV_TEST_UNDER_WAY));
    QCOMPARE(QKVAdapterRemoteTestStop(h, 301), 0);
    const RemoteTestRequest reboot = testRequest(303, &r);
    QCOMPARE(QKVAdapterRemoteTest(h, &reboot), int(KV_TEST_UNDER_WAY));
    QTRY_COMPARE(r.codes(KVSdkEvent::RemoteTestResult), QList<int>({303}));

    // Retargeted: the result goes to the new page with its user data.
    EventRecorder oldPage, newPage;
    const RemoteTestRequest again = testRequest(303, &oldPage);
    QCOMPARE(QKVAdapterRemoteTest(h, &again), int(KV_TEST_UNDER_WAY));
    // The answer is 1 when a running test was redirected and 0 when no test with that id is
    // running, as with 321.
    QCOMPARE(QKVAdapterGetRemoteTestNotify(h, &newPage, &newPage, 303), 1);
    QCOMPARE(QKVAdapterGetRemoteTestNotify(h, &newPage, &newPage, 321), 0);
    QTRY_COMPARE(newPage.ofType(KVSdkEvent::RemoteTestResult).size(), 1);
    QCOMPARE(newPage.ofType(KVSdkEvent::RemoteTestResult).first().user,
             static_cast<void*>(&newPage));
    QVERIFY(oldPage.events.isEmpty());

    // A page destroyed while its test runs gets nothing and nothing breaks.
    auto* gone = new EventRecorder;
    const RemoteTestRequest orphan = testRequest(301, gone);
    QCOMPARE(QKVAdapterRemoteTest(h, &orphan), int(KV_TEST_UNDER_WAY));
    delete gone;
    const RemoteTestRequest sentinel = testRequest(303, &r);
    QCOMPARE(QKVAdapterRemoteTest(h, &sentinel), int(KV_TEST_UNDER_WAY));
    // The first 303 is from the start of the test and the second is the marker. The 303 in between
    // went to the new page, so it is not in this list.
    QTRY_COMPARE(r.codes(KVSdkEvent::RemoteTestResult), QList<int>({303, 303}));
}

void tst_AdapterAsync::remoteTestTimeouts()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    // No answer from the device: one result with code -1 and no text at the time-out.
    fleet->timeoutOperation(QStringLiteral("RemoteTest"), QString(), 301);
    const RemoteTestRequest email = testRequest(301, &r, QByteArray(), 20);
    QCOMPARE(QKVAdapterRemoteTest(h, &email), int(KV_TEST_UNDER_WAY));
    // An answer slower than the time-out ends the same way.
    fleet->setTestResult(403, QByteArray(132, '\0'), 0, 5000);
    const RemoteTestRequest id = testRequest(403, &r, QByteArray(), 20);
    QCOMPARE(QKVAdapterRemoteTest(h, &id), int(KV_TEST_UNDER_WAY));
    QTRY_COMPARE(r.ofType(KVSdkEvent::RemoteTestResult).size(), 2);
    for (const auto& e : r.ofType(KVSdkEvent::RemoteTestResult)) {
        QVERIFY(e.payload.size() >= 40);
        // The failure block keeps the layout of its id: -1 at offset 36 for 403 and at 0 for 301.
        // A zero in the first byte of the text means an empty text.
        if (e.code == 403) {
            QCOMPARE(qint32(u32At(e.payload, 36)), -1);
            QCOMPARE(int(e.payload[0]), 0);
        } else {
            QCOMPARE(qint32(u32At(e.payload, 0)), -1);
            QCOMPARE(int(e.payload[4]), 0);
        }
    }
}

void tst_AdapterAsync::lanSearchThenEnd()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    LanSearchResult empty = {};
    qstrncpy(empty.ip, "192.168.77.50", sizeof(empty.ip));
    qstrncpy(empty.typeName, "TQ-DVR", sizeof(empty.typeName));
    // A device without channels must still be listed, so this record is expected among the
    // results.
    empty.channelCount = 0;
    fleet->addLanRecord(empty);

    EventRecorder dialog;
    LanSearchRequest request;
    request.receiver = &dialog;
    request.user = &dialog;
    QCOMPARE(QKVAdapterSearchDev(-1, &request), 0);
    // An event with null data marks the end of the search. The list is checked for being empty
    // first, because last() must not be called on an empty list.
    QTRY_VERIFY(!dialog.events.isEmpty() && dialog.events.last().nullData);
    const auto results = dialog.ofType(KVSdkEvent::LanSearch);
    QCOMPARE(results.size(), 13);                    // 11 devices, the extra record, the end
    // Indexes 0 to 11 are records; index 12 is the end mark, which has no payload to check.
    for (int k = 0; k < 12; ++k) {
        QCOMPARE(results[k].payload.size(), int(sizeof(LanSearchResult)));
        QCOMPARE(results[k].user, static_cast<void*>(&dialog));
    }
    QCOMPARE(ipOf(results[0].payload), QStringLiteral("192.168.77.11"));
    QCOMPARE(u32At(results[2].payload, 276), 32u);   // NVR channel count
    QCOMPARE(u32At(results[11].payload, 276), 0u);   // the extra record
    QCOMPARE(QKVAdapterStopSearch(-1, -1), 0);
    // Stopping again when no search is running is accepted as well.
    QCOMPARE(QKVAdapterStopSearch(-1, -1), 0);

    // Stopped at once: no result reaches the dialog, even after a slower login finished.
    fleet->setLoginDelay(30);
    EventRecorder stopped, device;
    request.receiver = &stopped;
    QCOMPARE(QKVAdapterSearchDev(-1, &request), 0);
    QCOMPARE(QKVAdapterStopSearch(-1, -1), 0);
    QVERIFY(loggedIn(&device, kDvr4));
    QVERIFY(stopped.events.isEmpty());
}

void tst_AdapterAsync::networkChange()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    DeviceNetworkInfo change = {};
    qstrncpy(change.user, "admin", sizeof(change.user));
    qstrncpy(change.password, "admin123", sizeof(change.password));
    const quint8 oldIp[4] = {192, 168, 77, 11};
    const quint8 newIp[4] = {192, 168, 77, 111};
    std::memcpy(change.oldIp, oldIp, 4);
    std::memcpy(change.newIp, newIp, 4);
    change.mediaPort = 7071;
    change.webPort = 81;

    // A return value of 0 means refused. The copies are made before the tag is filled in, and each
    // refused call has to leave the device as it was, because the last call still addresses it by
    // its old IP.
    DeviceNetworkInfo wrong = change;
    qstrncpy(wrong.password, "nope", sizeof(wrong.password));
    QCOMPARE(QKVAdapterSetNewDevInfo(&wrong), 0);
    DeviceNetworkInfo nobody = change;
    nobody.oldIp[3] = 99;
    QCOMPARE(QKVAdapterSetNewDevInfo(&nobody), 0);
    QCOMPARE(QKVAdapterSetNewDevInfo(nullptr), 0);
    // From here on the request must carry the tag. The same request that lacks it is refused
    // first; once the tag is set, only the fleet's accept switch decides.
    fleet->setEnforceNetworkTag(true);
    QCOMPARE(QKVAdapterSetNewDevInfo(&change), 0);
    qstrncpy(change.tag, KV_NETWORK_INFO_TAG, sizeof(change.tag));
    fleet->setAcceptNetworkChange(false);
    QCOMPARE(QKVAdapterSetNewDevInfo(&change), 0);
    fleet->setAcceptNetworkChange(true);
    QVERIFY(QKVAdapterSetNewDevInfo(&change) != 0);

    // The next search shows the new address and ports, and the device answers there.
    EventRecorder dialog;
    LanSearchRequest request;
    request.receiver = &dialog;
    QCOMPARE(QKVAdapterSearchDev(-1, &request), 0);
    QTRY_VERIFY(!dialog.events.isEmpty() && dialog.events.last().nullData);
    // The changed device is the first one a search reports, as in the search test, so its record
    // is the first event.
    const QByteArray first = dialog.events.first().payload;
    QCOMPARE(ipOf(first), QStringLiteral("192.168.77.111"));
    // The port has 16 bits but the helper reads 32, so the bytes that follow the port are cut off.
    QCOMPARE(int(quint16(u32At(first, 116))), 7071);
    QCOMPARE(qint32(u32At(first, 120)), 81);
    EventRecorder session;
    QVERIFY(connectTo(&session, "192.168.77.111", "admin", "admin123", 0, 7071));
    QTRY_COMPARE(session.count(KVSdkEvent::Connection, 101), 1);
}

void tst_AdapterAsync::firmwareUpgrade()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    EventRecorder page;
    QTemporaryDir dir;
    // 4001 bytes in 4 chunks of 1001 or fewer: the progress follows what the device read.
    const QByteArray path = firmwareFile(dir, 4001);
    RemoteUpgradeRequest request;
    request.path = path.constData();
    request.mode = 1;
    request.receiver = &page;
    request.user = &page;
    void* upgrade = QKVAdapterStartRemoteUpgrade(h, &request);
    QVERIFY(upgrade);
    // Four progress events of 394 and the final 390. resetFleet() set the upgrade to 4 steps, and
    // the device will have read 1001, 2002, 3003 and 4001 bytes, which gives 25, 50, 75 and 100
    // percent.
    QTRY_COMPARE(page.ofType(KVSdkEvent::RemoteUpgrade).size(), 5);
    QCOMPARE(page.codes(KVSdkEvent::RemoteUpgrade), QList<int>({394, 394, 394, 394, 390}));
    quint32 percent = 0;
    for (const auto& e : page.ofType(KVSdkEvent::RemoteUpgrade).mid(0, 4)) {
        // Strictly greater, starting from 0: a repeated percentage, or a first report of 0, fails.
        QVERIFY(e.value > percent);
        percent = e.value;
    }
    QCOMPARE(percent, 100u);
    QCOMPARE(page.ofType(KVSdkEvent::RemoteUpgrade).first().value, 25u);   // 1001 of 4001
    // Stop after the final status is accepted and clears the handle.
    QCOMPARE(QKVAdapterStopRemoteUpgrade(h, &upgrade), 0);
    QVERIFY(!upgrade);

    // Stopped half-way: nothing more reaches the page.
    fleet->setUpgradeSteps(40, 2);
    fleet->setUpgradeFinalStatus(392);
    EventRecorder halfway, sentinel;
    request.receiver = &halfway;
    void* running = QKVAdapterStartRemoteUpgrade(h, &request);
    QVERIFY(running);
    QTRY_VERIFY(!halfway.events.isEmpty());
    QCOMPARE(QKVAdapterStopRemoteUpgrade(h, &running), 0);
    const int seen = int(halfway.events.size());
    request.receiver = &sentinel;
    void* other = QKVAdapterStartRemoteUpgrade(h, &request);
    // value(40) is the event after forty progress reports, and it gives 0 while the list is still
    // shorter, so it can be polled. A complete second upgrade has passed by then, time enough for
    // the stopped one to show itself.
    QTRY_COMPARE(sentinel.codes(KVSdkEvent::RemoteUpgrade).value(40), 392);
    QCOMPARE(int(halfway.events.size()), seen);
    QKVAdapterStopRemoteUpgrade(h, &other);

    // A file the device cannot read, or an empty one, is refused at once.
    QFile empty(dir.filePath("empty.sw"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile locked(dir.filePath("locked.sw"));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("firmware");
    locked.close();
    // All permissions are removed, so an ordinary user can no longer open the file. The next line
    // tries it, and the case is skipped where opening still works.
    locked.setPermissions(QFileDevice::Permissions());
    const bool lockable = !locked.open(QIODevice::ReadOnly);   // root reads anything
    // One path for each kind of refusal: an empty file, a missing one, a folder, a device file
    // that is not a regular file, and a file without read permission.
    for (const QString& refused : {empty.fileName(), dir.filePath("none.sw"), dir.path(),
                                   QStringLiteral("/dev/zero"), locked.fileName()}) {
        if (refused == locked.fileName() && !lockable)
            continue;
        // The request keeps only a pointer, so the converted path needs a variable that lives
        // through the call.
        const QByteArray bytes = refused.toUtf8();
        request.path = bytes.constData();
        QVERIFY2(!QKVAdapterStartRemoteUpgrade(h, &request), bytes.constData());
    }
    // Back to the file that worked before, so that only the scripted failure can explain the null
    // handle.
    request.path = path.constData();
    fleet->failOperation(QStringLiteral("StartRemoteUpgrade"), 0);
    QVERIFY(!QKVAdapterStartRemoteUpgrade(h, &request));
}

// A caller that looked at the file hands the device that file: the device reads it through the
// caller's descriptor whatever the path names by then, and a file over the caller's limit is
// refused.
void tst_AdapterAsync::firmwareReadThroughTheCallersHandle()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    fleet->setUpgradeSteps(4, 1);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    QTemporaryDir dir;
    // The two files differ in size, so the number of bytes read tells which one the device used.
    const QByteArray looked = firmwareFile(dir, 1500);
    const QByteArray other = firmwareFile(dir, 9000);
    QFile file(QString::fromUtf8(looked));
    // Opened for writing too, because the test later enlarges the file through this same QFile.
    QVERIFY(file.open(QIODevice::ReadWrite));
    RemoteUpgradeRequest request;
    request.path = other.constData();   // what the name holds now
    request.mode = 1;
    RemoteUpgradeFile handle;
    // The descriptor still belongs to the QFile, which has to stay open until the upgrade has read
    // everything.
    handle.fd = file.handle();
    // The limit lies above the 1500 bytes read first and one below the 2001 tried at the end.
    handle.maxBytes = 2000;

    // Read through the handle: 1500 bytes, not the 9000 of the name.
    EventRecorder whole;
    request.receiver = &whole;
    void* upgrade = QKVAdapterStartRemoteUpgradeFile(h, &request, &handle);
    QVERIFY(upgrade);
    // Index 4 is the event after the four progress reports, so the device has finished reading
    // before its bytes are counted.
    QTRY_COMPARE(whole.codes(KVSdkEvent::RemoteUpgrade).value(4), 390);
    QCOMPARE(fleet->upgradeBytesRead(), 1500);
    QKVAdapterStopRemoteUpgrade(h, &upgrade);

    // Over the limit at the start: refused, nothing read.
    QVERIFY(file.resize(2001));
    QVERIFY(!QKVAdapterStartRemoteUpgradeFile(h, &request, &handle));
    QCOMPARE(fleet->upgradeBytesRead(), 1500);
}

void tst_AdapterAsync::deviceLogs()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    // The period is built from the device's own clock, not the computer's. Read as UTC, its date
    // and time fields are those the device shows.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        fleet->device(kDvr4Name).nowUs() / 1000, Qt::UTC);
    DeviceLogQuery query = {};
    query.start = logTime(now.addDays(-2));
    query.end = logTime(now.addDays(1));
    // 255 stands for all types: this query returns all 24 records, while main type 3 further down
    // returns fewer.
    query.mainType = 255;
    query.subType = 255;
    EventRecorder page;
    DeviceLogQueryRequest request;
    request.query = &query;
    request.receiver = &page;

    QCOMPARE(QKVAdapterQueryLog(h, &request) & 0xFF, 1);
    QTRY_COMPARE(page.ofType(KVSdkEvent::DeviceLog).size(), 1);
    QByteArray block = page.events.last().payload;
    // The block starts with the number of records and the size of one, followed by the records: 8
    // + 24 * 64 = 1544 bytes.
    QCOMPARE(u32At(block, 0), 24u);
    QCOMPARE(u32At(block, 4), 64u);
    QCOMPARE(block.size(), 8 + 24 * 64);
    // The request set no user data, so the event has to carry null.
    QVERIFY(!page.events.last().user);

    // The request holds a pointer to the query, so changing the query here is enough for the next
    // call.
    query.mainType = 3;
    QCOMPARE(QKVAdapterQueryLog(h, &request), 1);
    QTRY_COMPARE(page.ofType(KVSdkEvent::DeviceLog).size(), 2);
    block = page.events.last().payload;
    const int n = int(u32At(block, 0));
    QVERIFY(n > 0 && n < 24);
    // The main type is byte 9 of each 64-byte record; for record 2 that is offset 8 + 128 + 9 =
    // 145.
    for (int k = 0; k < n; ++k)
        QCOMPARE(int(block[8 + 64 * k + 9]), 3);

    // At most 4000 records, whatever the device holds.
    fleet->editDevice(kDvr4Name, [](KVSimDevice& d) {
        // Copied by value, because the list it comes from is replaced on the next line.
        const DeviceLogRecord one = d.logs.last();
        d.logs = QVector<DeviceLogRecord>(4100, one);
    });
    query.mainType = 255;
    QCOMPARE(QKVAdapterQueryLog(h, &request), 1);
    QTRY_COMPARE(page.ofType(KVSdkEvent::DeviceLog).size(), 3);
    QCOMPARE(u32At(page.events.last().payload, 0), 4000u);

    // The query still starts and answers 1, but its event has null data, so a receiver must check
    // the pointer before it reads a count.
    fleet->setLogNullBlock(true);
    QCOMPARE(QKVAdapterQueryLog(h, &request), 1);
    QTRY_COMPARE(page.ofType(KVSdkEvent::DeviceLog).size(), 4);
    QVERIFY(page.events.last().nullData);
    // This failure shows in the return value itself: 0 means that the query was not started.
    fleet->failOperation(QStringLiteral("QueryLog"), 0);
    QCOMPARE(QKVAdapterQueryLog(h, &request), 0);
}

QTEST_MAIN(tst_AdapterAsync)
#include "tst_adapterasync.moc"
