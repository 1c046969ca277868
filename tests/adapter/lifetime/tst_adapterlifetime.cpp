#include "AdapterTestSupport.h"
#include "PlaybackTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>

namespace {

// A receiver that lives in another thread; the test reads it under a lock.
class ThreadRecorder : public QObject
{
public:
    QList<int> codes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_codes;
    }
    bool allInOwnThread() const
    {
        QMutexLocker lock(&m_mutex);
        return m_allInOwnThread;
    }

protected:
    void customEvent(QEvent* e) override
    {
        QMutexLocker lock(&m_mutex);
        m_codes.append(static_cast<KVSdkEvent*>(e)->code);
        m_allInOwnThread = m_allInOwnThread && QThread::currentThread() == thread();
    }

private:
    mutable QMutex m_mutex;
    QList<int> m_codes;
    bool m_allInOwnThread = true;
};

struct Reentry
{
    KVHANDLE handle = nullptr;
    int nestedResult = -1;
    int calls = 0;
};

void callsBackIntoTheAdapter(const void*, void* user)
{
    auto* r = static_cast<Reentry*>(user);
    QByteArray block(424, '\0');
    r->nestedResult = QKVAdapterGetDevInfo(r->handle, block.data(), 424);
    ++r->calls;
}

} // namespace

class tst_AdapterLifetime : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void queuedEventOfAStoppedConnectionIsDropped();
    void receiverDestroyedWithEventsUnderWay();
    void receiverInAnotherThread();
    void callbacksRunWithoutTheAdapterLock();
    void callsFromTwoThreads();
    void releaseEndsEverything();
    void streamsStoppedWhileDecodingAndRecording();
    void playsAndDownloadsStoppedWhileRunning();
    void streamRecordsStayBoundedAcrossDropOuts();
};

void tst_AdapterLifetime::queuedEventOfAStoppedConnectionIsDropped()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    QCOMPARE(QKVAdapterAlarmSubscribe(h, 1), 0);
    // These are posted at once, before the stop below; none may arrive after it.
    KVSimFleet::instance()->raiseAlarm(kDvr4Name, 191, 0, true);
    KVSimFleet::instance()->deviceDown(kDvr4Name, 103);
    QCOMPARE(QKVAdapterConnectionStop(h), 0);

    KVSimFleet::instance()->deviceUp(kDvr4Name);
    EventRecorder sentinel;
    QVERIFY(loggedIn(&sentinel, kDvr4));
    QCOMPARE(r.codes(KVSdkEvent::Connection), QList<int>({101}));
    QVERIFY(r.ofType(KVSdkEvent::DeviceNotify).isEmpty());
    // The fleet did post them: the relay dropped them at delivery.
    QVERIFY(KVSimFleet::instance()->postedEvents().size() >= 4);
}

void tst_AdapterLifetime::receiverDestroyedWithEventsUnderWay()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    auto* doomed = new EventRecorder;
    KVHANDLE h = loggedIn(doomed, kDvr4);
    QVERIFY(h);
    QCOMPARE(QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0), 0);
    const RemoteTestRequest test = [&] {
        RemoteTestRequest t;
        t.testId = 301;
        t.receiver = doomed;
        return t;
    }();
    QCOMPARE(QKVAdapterRemoteTest(h, &test), int(KV_TEST_UNDER_WAY));
    fleet->deviceDown(kDvr4Name, 104);               // queued for the receiver now
    delete doomed;

    // Everything under way finishes in the fleet without reaching the dead receiver.
    fleet->deviceUp(kDvr4Name);
    EventRecorder sentinel;
    QVERIFY(loggedIn(&sentinel, kDvr4));
    QTRY_VERIFY(!fleet->calls(QStringLiteral("login")).isEmpty());
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
}

void tst_AdapterLifetime::receiverInAnotherThread()
{
    QThread thread;
    auto* receiver = new ThreadRecorder;
    receiver->moveToThread(&thread);
    thread.start();

    KVConnectionInfo info;
    info.address = kDvr4;
    info.port = 7070;
    info.userName = "admin";
    info.password = "admin123";
    info.receiver = receiver;
    KVHANDLE h = QKVAdapterConnectionStartEx(0, &info);
    QVERIFY(h);
    QTRY_COMPARE(receiver->codes(), QList<int>({101}));
    QCOMPARE(QKVAdapterSimpleCmd(h, 610, 890, nullptr, 0), 0);
    QTRY_COMPARE(receiver->codes(), QList<int>({101, 610}));
    QVERIFY(receiver->allInOwnThread());

    // The receiver's thread ends: later events for it are dropped quietly.
    thread.quit();
    QVERIFY(thread.wait(5000));
    KVSimFleet::instance()->deviceDown(kDvr4Name, 103);
    KVSimFleet::instance()->deviceUp(kDvr4Name);
    EventRecorder sentinel;
    QVERIFY(loggedIn(&sentinel, kDvr4));
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
    QCOMPARE(receiver->codes(), QList<int>({101, 610}));
    delete receiver;
}

void tst_AdapterLifetime::callbacksRunWithoutTheAdapterLock()
{
    EventRecorder r;
    Reentry reentry;
    reentry.handle = loggedIn(&r, kDvr4);
    QVERIFY(reentry.handle);
    ParamQueryRequest q;
    q.paramId = 501;
    q.headerSize = 8;
    q.headerCallback = callsBackIntoTheAdapter;
    q.itemSize = 104;
    q.itemCallback = callsBackIntoTheAdapter;
    q.user = &reentry;
    QCOMPARE(QKVAdapterQueryParam(reentry.handle, &q), 0);
    QCOMPARE(reentry.calls, 5);                      // header and four channels
    QCOMPARE(reentry.nestedResult, 0);
}

void tst_AdapterLifetime::callsFromTwoThreads()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    QCOMPARE(QKVAdapterAlarmSubscribe(h, 1), 0);
    std::atomic<int> failures{0};
    QThread* worker = QThread::create([h, &failures] {
        QByteArray block(424, '\0');
        QByteArray network(272, '\0');
        for (int k = 0; k < 300; ++k) {
            ParamQueryExRequest q;
            q.paramId = 511;
            q.header = network.data();
            q.headerSize = 272;
            ParamSetRequest s;
            s.paramId = 511;
            s.header = network.constData();
            if (QKVAdapterGetDevInfo(h, block.data(), 424) || QKVAdapterQueryParamEx(h, &q)
                || QKVAdapterSetParam(h, &s))
                ++failures;
        }
    });
    worker->start();
    for (int k = 0; k < 100; ++k) {
        KVSimFleet::instance()->raiseAlarm(kDvr4Name, 192, k % 4, k % 2);
        QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0);
    }
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(failures.load(), 0);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 611), 100);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 192), 100);
}

void tst_AdapterLifetime::releaseEndsEverything()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    RemoteTestRequest t;
    t.testId = 301;
    t.receiver = &r;
    QCOMPARE(QKVAdapterRemoteTest(h, &t), int(KV_TEST_UNDER_WAY));
    LanSearchRequest search;
    search.receiver = &r;
    QCOMPARE(QKVAdapterSearchDev(-1, &search), 0);
    QTemporaryDir dir;
    const QByteArray firmware = firmwareFile(dir);
    RemoteUpgradeRequest upgrade;
    upgrade.path = firmware.constData();
    upgrade.receiver = &r;
    QVERIFY(QKVAdapterStartRemoteUpgrade(h, &upgrade));
    KVSimFleet::instance()->deviceDown(kDvr4Name, 103);   // queued now
    const int before = int(r.events.size());

    QKVAdapterRelease();
    QCoreApplication::processEvents();
    QCOMPARE(int(r.events.size()), before);
    QVERIFY(!KVSimFleet::instance()->isRunning());
    QVERIFY(QKVAdapterConnectionStop(h) != 0);

    // A new start knows none of the old handles and works as before.
    QKVAdapterInit();
    QByteArray block(424, '\0');
    QVERIFY(QKVAdapterGetDevInfo(h, block.data(), 424) != 0);
    KVSimFleet::instance()->deviceUp(kDvr4Name);
    EventRecorder fresh;
    QVERIFY(loggedIn(&fresh, kDvr4));
    QCOMPARE(int(r.events.size()), before);
}

void tst_AdapterLifetime::streamsStoppedWhileDecodingAndRecording()
{
    QTemporaryDir dir;
    EventRecorder session;
    KVHANDLE h = loggedIn(&session, kDvr4);
    QVERIFY(h);
    struct Running
    {
        EventRecorder* receiver;
        QWidget* widget;
        void* preview;
    };
    QList<Running> streams;
    for (int k = 0; k < 6; ++k) {
        Running s{new EventRecorder, new QWidget, nullptr};
        s.widget->resize(160, 120);
        s.widget->show();
        PreviewRequest request;
        request.channel = quint32(k % 4);
        request.stream = quint8(k % 2);
        request.receiver = s.receiver;
        request.user = s.receiver;
        PreviewWindow window;
        window.widget = s.widget;
        s.preview = QKVAdapterStartPreview(h, &request, &window);
        QVERIFY(s.preview);
        LocalRecordRequest record = {};
        qstrncpy(record.recordPath, qPrintable(dir.filePath(QString::number(k) + ".rf")),
                 sizeof record.recordPath);
        QCOMPARE(QKVAdapterStartlocalrecordEx(h, kvAdapterObjectId(s.preview), &record), 0);
        streams.append(s);
    }
    KVSimFleet::instance()->setRecordFileRule(1, 0);   // 1012 at every key frame
    QTRY_VERIFY(streams.last().receiver->count(KVSdkEvent::FrameDrawn, 0) > 0);
    // Stopped with pictures and events under way; receivers and widgets go at once.
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(QKVAdapterStopPreview(h, streams[k].preview), 0);
        delete streams[k].widget;
        delete streams[k].receiver;
    }
    // The others end with the connection and the release.
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
    delete streams[4].widget;
    delete streams[4].receiver;
    QKVAdapterRelease();
    delete streams[5].widget;
    delete streams[5].receiver;
    QTest::qWait(300);
    QKVAdapterInit();
}

// A device that keeps dropping and coming back, its four channels streamed again after every
// return: the fleet's records of stopped streams stay within their bound, however many drop-outs
// there were, and every running stream is still known.
void tst_AdapterLifetime::streamRecordsStayBoundedAcrossDropOuts()
{
    KVSimFleet::prepareDefaultMedia();
    EventRecorder session;
    KVHANDLE h = loggedIn(&session, kDvr4);
    QVERIFY(h);
    const QString name = simFleet()->device(QStringLiteral("Shop DVR 4")).name;
    const int cycles = KVSimFleet::kStoppedStreamsKept / 4 + 40;
    quint32 lastId = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        QList<void*> previews;
        for (int channel = 0; channel < 4; ++channel) {
            PreviewRequest request;
            request.channel = quint32(channel);
            request.stream = 1;
            previews << QKVAdapterStartPreview(h, &request, nullptr);
            QVERIFY2(previews.last(), qPrintable(QString::number(cycle)));
            lastId = kvAdapterObjectId(previews.last());
        }
        const int logins = session.count(KVSdkEvent::Connection, 101);
        // The streams freeze with the device; the client stops them.
        simFleet()->deviceDown(name, 103);
        for (void* preview : std::as_const(previews))
            QCOMPARE(QKVAdapterStopPreview(h, preview), 0);
        simFleet()->deviceUp(name);
        QVERIFY(QTest::qWaitFor(
            [&] { return session.count(KVSdkEvent::Connection, 101) > logins; }, kTestWaitMs));
    }
    // The last drop-out's four are forgotten at the next start.
    const QList<KVSimFleet::StreamInfo> known = simFleet()->streams();
    QVERIFY2(known.size() <= KVSimFleet::kStoppedStreamsKept + 4,
             qPrintable(QString::number(known.size())));
    // The newest are the ones kept.
    QVERIFY(std::any_of(known.cbegin(), known.cend(),
                        [lastId](const KVSimFleet::StreamInfo& s) { return s.id == lastId; }));
    PreviewRequest request;
    request.channel = 0;
    request.stream = 1;
    void* running = QKVAdapterStartPreview(h, &request, nullptr);
    QVERIFY(running);
    QVERIFY(simFleet()->stream(kvAdapterObjectId(running)).running);
    QVERIFY(simFleet()->streams().size() <= KVSimFleet::kStoppedStreamsKept + 1);
    QCOMPARE(QKVAdapterStopPreview(h, running), 0);
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
}

// Plays (alone, in a group, remote) and a download stopped with frames, clips and events
// under way; their receivers and widgets go at once, some before their play is stopped.
void tst_AdapterLifetime::playsAndDownloadsStoppedWhileRunning()
{
    QTemporaryDir dir;
    const qint64 first = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(dir.filePath("a.rf"), first, 3));
    const qint64 day = yesterdayUs();
    KVSimRecordCatalogue c;
    c.segmentsPerDay = 0;
    c.added = {{0, day + 3600 * kSecondUs, day + 3700 * kSecondUs, 1}};
    KVSimFleet::instance()->setRecordCatalogue(kDvr4Name, c);
    KVSimFleet::instance()->setDownloadSpeed(1);
    EventRecorder session;
    KVHANDLE h = loggedIn(&session, kDvr4);
    QVERIFY(h);

    auto* localReceiver = new EventRecorder;
    auto* localWidget = new QWidget;
    localWidget->resize(160, 120);
    localWidget->show();
    PlayWindowRecord window;
    window.surface = localWidget;
    window.option = 320;
    LocalPlayFileRecord file;
    file.receiver = localReceiver;
    file.user = localReceiver;
    qstrncpy(file.path, qPrintable(dir.filePath("a.rf")), sizeof file.path);
    void* local = QKVAdapterStartLocalPlayHandle(0, &window, &file);
    QVERIFY(local);
    QKVAdapterSetPlayMode(local, file.port, 19, 256, nullptr, 0);   // ends soon: 1005/11
    LocalRecordRequest clip = {};
    qstrncpy(clip.recordPath, qPrintable(dir.filePath("clip.rf")), sizeof clip.recordPath);
    QKVAdapterStartlocalrecordEx(local, file.port, &clip);

    auto* page = new EventRecorder;
    SysPlayContext pair{page, page};
    void* groupId = nullptr;
    void* group = QKVAdapterCreateSysRecordPlay(0, &groupId, &pair, 1);
    QVERIFY(group);
    FileListEntry entry = {};
    qstrncpy(entry.path, qPrintable(dir.filePath("a.rf")), sizeof entry.path);
    auto* memberWidget = new QWidget;
    PlayWindowRecord memberWindow;
    memberWindow.surface = memberWidget;
    memberWindow.groupId = kvAdapterObjectId(group);
    memberWindow.option = 128;
    LocalFileListRecord list;
    list.receiver = page;
    list.user = page;
    list.entries = &entry;
    list.count = 1;
    QVERIFY(QKVAdapterStartLocalFileListPlay(0, &memberWindow, &list));
    QKVAdapterStartSysRecordPlay(groupId, group, 1);

    auto* window2 = new EventRecorder;
    auto* netWidget = new QWidget;
    RecordPlayRequest net;
    net.from = sdkTime(day);
    net.to = sdkTime(day + 86399 * kSecondUs);
    net.receiver = window2;
    net.user = window2;
    RecordPlayWindow netWindow;
    netWindow.surface = netWidget;
    netWindow.option = 64;
    QVERIFY(QKVAdapterStartNetRecordPlay(h, &net, &netWindow));

    auto* dialog = new EventRecorder;
    RecordSegmentInfo segment = {};
    segment.start = sdkTime(day + 3600 * kSecondUs);
    segment.end = sdkTime(day + 3700 * kSecondUs);
    RecordDownloadFile target = {};
    qstrncpy(target.path, qPrintable(dir.filePath("d.rf")), sizeof target.path);
    RecordDownloadRequest download;
    download.segment = &segment;
    download.file = &target;
    download.receiver = dialog;
    download.user = dialog;
    QVERIFY(QKVAdapterStartDownloadRecord(h, &download));
    QTRY_VERIFY(dialog->count(KVSdkEvent::Download, 295) > 0);

    // The player's receiver goes first, with its end and frames still to come.
    delete localReceiver;
    delete localWidget;
    QTest::qWait(100);
    QCOMPARE(QKVAdapterStopLocalPlayHandle(local), 0);
    // The connection takes the net play and the download with it.
    QCOMPARE(QKVAdapterConnectionStop(h), 0);
    delete window2;
    delete netWidget;
    delete dialog;
    QVERIFY(!QFile::exists(dir.filePath("d.rf")));
    // The group ends with the release.
    QKVAdapterRelease();
    delete page;
    delete memberWidget;
    QTest::qWait(100);
    QVERIFY(QDir(dir.path())
                .entryList({QStringLiteral(".vexa-partial-*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
    QKVAdapterInit();
}

QTEST_MAIN(tst_AdapterLifetime)
#include "tst_adapterlifetime.moc"
