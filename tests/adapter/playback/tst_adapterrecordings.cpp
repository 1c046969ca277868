// Recordings of the simulated devices through the adapter's calls: the catalogue and its
// day and month searches, net plays alone and in synchronous groups, and downloads into
// record files that the local player opens.

#include "PlaybackTestSupport.h"

#include "KVRecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// The files in `folder` this process holds open, named or not: a download's unfinished file is
// unnamed where the drive offers it ("#<inode> (deleted)" in its folder).
int filesHeldIn(const QString& folder)
{
    const QString inside = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QSet<QString> held;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd"))
                                  .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QFileInfo& fd : fds) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(inside) && !target.mid(inside.size()).contains(QLatin1Char('/')))
            held.insert(target);
    }
    return int(held.size());
}

// A catalogue that is easy to reason about: four recordings a day of the given types.
KVSimRecordCatalogue catalogue(QList<int> types, bool gaps = true, int perDay = 4)
{
    KVSimRecordCatalogue c;
    c.daysKept = 3;
    c.segmentsPerDay = perDay;
    c.types = types;
    c.gaps = gaps;
    return c;
}

RecordQueryRequest daySearch(int channel, qint64 dayUs, qint32 mask, QObject* receiver)
{
    RecordQueryRequest q;
    q.searchType = 101;
    q.channel = quint32(channel);
    q.from = sdkTime(dayUs);
    q.to = sdkTime(dayUs + 86399 * kSecondUs);
    q.typeMask = mask;
    q.receiver = receiver;
    q.user = receiver;
    return q;
}

struct NetPlay
{
    void* object = nullptr;
    quint32 id = 0;
};

NetPlay startNetPlay(KVHANDLE h, int channel, qint64 dayUs, QObject* window, QWidget* surface,
                     quint32 group = 0)
{
    RecordPlayRequest request;
    request.channel = quint32(channel);
    request.typeMask = -1;
    request.from = sdkTime(dayUs);
    request.to = sdkTime(dayUs + 86399 * kSecondUs);
    request.receiver = window;
    request.user = window;
    RecordPlayWindow w;
    w.surface = surface;
    w.groupId = group;
    w.option = group ? 128 : 64;
    NetPlay p;
    p.object = QKVAdapterStartNetRecordPlay(h, &request, &w);
    p.id = kvAdapterObjectId(p.object);
    return p;
}

// Starts downloading one recording into a file; the adapter copies the records at the start.
void* startDownload(KVHANDLE h, int channel, RecordSegmentInfo segment, const QString& path,
                    quint32 fileType, EventRecorder* dialog)
{
    RecordDownloadFile file = {};
    qstrncpy(file.path, path.toUtf8().constData(), sizeof file.path);
    file.fileType = fileType;
    RecordDownloadRequest request;
    request.channel = quint32(channel);
    request.segment = &segment;
    request.file = &file;
    request.receiver = dialog;
    request.user = dialog;
    return QKVAdapterStartDownloadRecord(h, &request);
}

qint64 netPlayed(KVHANDLE h, quint32 id)
{
    return QKVAdapterGetCurPlayedTime(h, id, 1, nullptr);
}

} // namespace

class TestAdapterRecordings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        resetFleet();
        simFleet()->setManualPlayClock(false);
        QVERIFY(m_dir.isValid());
        // A folder of its own per case: the tests count the files in it.
        m_case = QStringLiteral("%1-%2").arg(QTest::currentTestFunction(),
                                             QTest::currentDataTag());
        QVERIFY(QDir(folder()).mkpath(m_case));
    }
    void cleanup() { simFleet()->setManualPlayClock(false); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void catalogueFollowsTheFleetFile();
    void daySearchDeliversTheCatalogueInsideTheCall_data();
    void daySearchDeliversTheCatalogueInsideTheCall();
    void monthSearchPostsEachRecordedDay();
    void netPlaySkipsGapsAndEnds();
    void remoteGroupSeeksAndEndsTogether();
    void downloadByTimeWritesFilesThePlayerOpens();
    void cancelledOrFailedDownloadLeavesNothing_data();
    void cancelledOrFailedDownloadLeavesNothing();
    void searchReportsTheSizeTheDownloadWrites_data();
    void searchReportsTheSizeTheDownloadWrites();

private:
    QString folder() const { return m_dir.filePath(m_case); }
    QString path(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
    QString m_case;
};

// The generated catalogue depends on the fleet file only: loaded twice it is the same; the
// file's own recordings come on top; days beyond those kept have none.
void TestAdapterRecordings::catalogueFollowsTheFleetFile()
{
    const QDate day = QDate::currentDate().addDays(-1);
    const QString fleet = path("fleet.json");
    QFile out(fleet);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral(R"({"devices": [{"name": "Lab", "model": "dvr4",
        "address": "10.0.0.5", "recordings": {"daysKept": 2, "segmentsPerDay": 5,
        "types": [2, 8], "gaps": true, "segments": [{"channel": 1,
        "start": "%1T10:00:00", "end": "%1T10:05:00", "type": 256}]}}]})")
                  .arg(day.toString(Qt::ISODate)).toUtf8());
    out.close();
    QVERIFY(simFleet()->loadFleetFile(fleet));
    const qint64 dayUs = yesterdayUs();
    const auto first = simFleet()->recordSegments(QStringLiteral("Lab"), 1, dayUs);
    QVERIFY(simFleet()->loadFleetFile(fleet));
    const auto again = simFleet()->recordSegments(QStringLiteral("Lab"), 1, dayUs);
    QCOMPARE(first.size(), 6);
    QCOMPARE(again.size(), first.size());
    int added = 0;
    for (int k = 0; k < first.size(); ++k) {
        QCOMPARE(again[k].startUs, first[k].startUs);
        QCOMPARE(again[k].endUs, first[k].endUs);
        QCOMPARE(again[k].type, first[k].type);
        QCOMPARE(again[k].opaque, first[k].opaque);
        QVERIFY(first[k].startUs >= dayUs && first[k].endUs < dayUs + 86400 * kSecondUs);
        QVERIFY(first[k].endUs > first[k].startUs);
        if (k > 0)
            QVERIFY(first[k].startUs >= first[k - 1].startUs);
        added += first[k].type == 256 ? 1 : 0;
        QVERIFY(first[k].type == 2 || first[k].type == 8 || first[k].type == 256);
    }
    QCOMPARE(added, 1);
    QCOMPARE(simFleet()
                 ->recordSegments(QStringLiteral("Lab"), 1, dayUs - 2 * 86400 * kSecondUs)
                 .size(),
             0);
    // The other channel has its own recordings.
    QVERIFY(simFleet()->recordSegments(QStringLiteral("Lab"), 0, dayUs).size() == 5);
}

void TestAdapterRecordings::daySearchDeliversTheCatalogueInsideTheCall_data()
{
    QTest::addColumn<qint32>("mask");
    QTest::newRow("all") << qint32(-1);
    QTest::newRow("regular") << qint32(1);
    QTest::newRow("alarm kinds 112") << qint32(112);
    QTest::newRow("256") << qint32(256);
    QTest::newRow("2 and 8") << qint32(2 | 8);
}

// A day search delivers exactly the catalogue's recordings of the channel and type mask,
// as 1003 events that have all arrived when the call returns.
void TestAdapterRecordings::daySearchDeliversTheCatalogueInsideTheCall()
{
    QFETCH(qint32, mask);
    simFleet()->setRecordCatalogue(kDvr4Name, catalogue({1, 2, 8, 16, 32, 64, 256}, true, 24));
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    const qint64 dayUs = yesterdayUs();
    EventRecorder page;
    const RecordQueryRequest q = daySearch(2, dayUs, mask, &page);
    QKVAdapterQueryRecord(h, &q, 0);
    const auto received = page.ofType(KVSdkEvent::DaySegment);
    QList<KVSimRecordSegment> expected;
    for (const KVSimRecordSegment& s : simFleet()->recordSegments(kDvr4Name, 2, dayUs)) {
        if (mask == -1 || (s.type & mask))
            expected.append(s);
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(received.size(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        QCOMPARE(received[k].payload.size(), int(sizeof(RecordSegmentInfo)));
        RecordSegmentInfo info;
        std::memcpy(&info, received[k].payload.constData(), sizeof info);
        QCOMPARE(usOf(info.start), expected[k].startUs);
        QCOMPARE(usOf(info.end), expected[k].endUs);
        QCOMPARE(info.recordType, expected[k].type);
        QCOMPARE(info.opaque, expected[k].opaque);
        QVERIFY(info.size > 0);
        QCOMPARE(received[k].user, static_cast<void*>(&page));
    }
}

// A month search posts, later, one 1004 per day that holds recordings of the asked
// channels: the kept days only.
void TestAdapterRecordings::monthSearchPostsEachRecordedDay()
{
    // Without gaps today's first recording starts at midnight: with them it may start up to an
    // hour and a half later, and a run just after midnight would find no recording today yet.
    simFleet()->setRecordCatalogue(kDvr4Name, catalogue({1}, false));
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    const QDate today = QDate::currentDate();
    EventRecorder page;
    RecordQueryRequest q;
    q.searchType = 102;
    q.channel = 0x5;                                 // channels 0 and 2
    const qint64 from = QDateTime(today.addDays(-20), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    q.from = sdkTime(from * 1000);
    q.to = sdkTime((from + 31LL * 86400 * 1000 - 1000) * 1000);
    q.typeMask = -1;
    q.receiver = &page;
    q.user = &page;
    QKVAdapterQueryRecord(h, &q, 0);
    QCOMPARE(page.events.size(), 0);                 // not inside the call
    QTRY_COMPARE_WITH_TIMEOUT(page.ofType(KVSdkEvent::MonthDay).size(), 3, kWaitMs);
    QSet<QDate> days;
    for (const auto& e : page.ofType(KVSdkEvent::MonthDay)) {
        RecordDateInfo info;
        QCOMPARE(e.payload.size(), int(sizeof info));
        std::memcpy(&info, e.payload.constData(), sizeof info);
        days.insert(QDate(info.year, info.month, info.day));
    }
    QCOMPARE(days, (QSet<QDate>{today, today.addDays(-1), today.addDays(-2)}));
}

// A net play shows the day's recordings in order from the start of the day, with the gaps
// between them skipped and the pictures stamped with the recordings' times; it ends with
// one 1005/11, and a play error comes as 1005/306 on demand.
void TestAdapterRecordings::netPlaySkipsGapsAndEnds()
{
    KVSimRecordCatalogue c = catalogue({1}, true, 0);
    const qint64 day = yesterdayUs();
    c.added = {{0, day + 8 * 3600 * kSecondUs, day + 8 * 3600 * kSecondUs + 3 * kSecondUs, 1},
               {0, day + 15 * 3600 * kSecondUs, day + 15 * 3600 * kSecondUs + 2 * kSecondUs, 2}};
    simFleet()->setRecordCatalogue(kDvr4Name, c);
    simFleet()->setManualPlayClock(true);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    EventRecorder window;
    QWidget surface;
    surface.resize(176, 144);
    surface.show();
    const NetPlay p = startNetPlay(h, 0, day, &window, &surface);
    QVERIFY(p.object);
    QVERIFY(p.id != 0);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, p.id), c.added[0].startUs, kWaitMs);
    QSet<qint64> seen;
    QVERIFY(runClockUntil([&] {
        seen.insert(netPlayed(h, p.id));
        return window.count(KVSdkEvent::PlayInfo, 11) > 0;
    }));
    for (qint64 t : std::as_const(seen)) {
        QVERIFY(t >= 0);
        QVERIFY((t >= c.added[0].startUs && t <= c.added[0].endUs)
                || (t >= c.added[1].startUs && t <= c.added[1].endUs));
    }
    QCOMPARE(netPlayed(h, p.id), c.added[1].endUs);
    QTRY_VERIFY_WITH_TIMEOUT(simFleet()->play(p.id).painted > 0, kWaitMs);

    // Seek back into the first recording; fast control and its extra value are kept.
    RecordTimeSpan span;
    span.start = sdkTime(c.added[0].startUs + kSecondUs);
    span.end = sdkTime(c.added[0].endUs);
    QKVAdapterReqRecordPlayCtrol(h, p.object, 2);
    QKVAdapterSetPlayMode(h, p.id, 16, 1, nullptr, 2000);
    QCOMPARE(QKVAdapterReposRecordData(h, p.object, &span), 0);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, p.id), c.added[0].startUs + kSecondUs, kWaitMs);
    QCOMPARE(simFleet()->play(p.id).control, 2);
    QCOMPARE(simFleet()->play(p.id).extra, 2000);

    simFleet()->failPlay(p.id);
    QTRY_COMPARE_WITH_TIMEOUT(window.count(KVSdkEvent::PlayInfo, 306), 1, kWaitMs);
    QCOMPARE(QKVAdapterStopNetRecordPlay(h, p.object, 0), 0);
    simFleet()->failPlay(p.id);
    QTest::qWait(50);
    QCOMPARE(window.count(KVSdkEvent::PlayInfo, 306), 1);
    QCOMPARE(window.count(KVSdkEvent::PlayInfo, 11), 1);

    // A day without recordings of the mask: nothing to play.
    EventRecorder other;
    QVERIFY(!startNetPlay(h, 1, day, &other, &surface).object);
}

// Members of a remote group start together, move together on a group seek (factory type 1)
// and, at the end, every member and the page hear 1005/11.
void TestAdapterRecordings::remoteGroupSeeksAndEndsTogether()
{
    KVSimRecordCatalogue c = catalogue({1}, true, 0);
    const qint64 day = yesterdayUs();
    const qint64 at = day + 9 * 3600 * kSecondUs;
    c.added = {{0, at, at + 4 * kSecondUs, 1}, {1, at + kSecondUs, at + 4 * kSecondUs, 1}};
    simFleet()->setRecordCatalogue(kDvr4Name, c);
    simFleet()->setManualPlayClock(true);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    EventRecorder page;
    SysPlayContext context;
    context.receiver = &page;
    context.user = &page;
    void* session = h;
    void* group = QKVAdapterCreateSysRecordPlay(1, &session, &context, 0);
    QVERIFY(group);
    QCOMPARE(session, static_cast<void*>(h));        // the device handle stays
    const quint32 sync = kvAdapterObjectId(group);
    EventRecorder w1, w2;
    QWidget s1, s2;
    s1.resize(176, 144);
    s2.resize(176, 144);
    const NetPlay a = startNetPlay(h, 0, day, &w1, &s1, sync);
    const NetPlay b = startNetPlay(h, 1, day, &w2, &s2, sync);
    QVERIFY(a.object && b.object);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, a.id), at, kWaitMs);
    QVERIFY(stepPlayClock(500));
    QCOMPARE(netPlayed(h, a.id), at);                   // waits for the group
    QKVAdapterStartSysRecordPlay(h, group, 0);
    simFleet()->advancePlayClock(1520);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, a.id), at + 1520000, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, b.id), at + 1520000, kWaitMs);

    RecordTimeSpan span;
    span.start = sdkTime(at + 3 * kSecondUs);
    span.end = sdkTime(at + 4 * kSecondUs);
    QCOMPARE(QKVAdapterReposRecordData(h, group, &span), 0);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, a.id), at + 3 * kSecondUs, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(netPlayed(h, b.id), at + 3 * kSecondUs, kWaitMs);
    QCOMPARE(QKVAdapterGetCurPlayedTime(h, sync, 1, nullptr), at + 3 * kSecondUs);
    QVERIFY(runClockUntil([&] { return page.count(KVSdkEvent::PlayInfo, 11) > 0; }));
    QTRY_COMPARE_WITH_TIMEOUT(w1.count(KVSdkEvent::PlayInfo, 11), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w2.count(KVSdkEvent::PlayInfo, 11), 1, kWaitMs);
    QCOMPARE(page.count(KVSdkEvent::PlayInfo, 11), 1);
    QKVAdapterStopSysRecordPlay(h, group, 0);
    QKVAdapterDestroySysRecordPlay(&session, group, 0);
    QKVAdapterStopNetRecordPlay(h, a.object, 0);
    QKVAdapterStopNetRecordPlay(h, b.object, 0);
}

// A download by time writes one record file per span, of what was recorded inside it,
// under a temporary name until complete; progress rises with the span index, one 290
// ends it, and the local player opens the files with the right first frame times.
void TestAdapterRecordings::downloadByTimeWritesFilesThePlayerOpens()
{
    KVSimRecordCatalogue c = catalogue({1}, true, 0);
    const qint64 day = yesterdayUs();
    const qint64 at = day + 11 * 3600 * kSecondUs;
    c.added = {{3, at, at + 4 * kSecondUs, 1}, {3, at + 60 * kSecondUs, at + 63 * kSecondUs, 1}};
    simFleet()->setRecordCatalogue(kDvr4Name, c);
    simFleet()->setDownloadSpeed(40);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    RecordSegmentInfo spans[3] = {};
    spans[0].start = sdkTime(at - 10 * kSecondUs);   // starts before the recording
    spans[0].end = sdkTime(at + 2 * kSecondUs);
    spans[1].start = sdkTime(at + 30 * kSecondUs);
    spans[1].end = sdkTime(at + 70 * kSecondUs);
    spans[2].start = sdkTime(at - 5 * kSecondUs);    // both recordings and the gap between
    spans[2].end = sdkTime(at + 65 * kSecondUs);
    RecordDownloadFile files[3] = {};
    qstrncpy(files[0].path, path("d0.rf").toUtf8().constData(), sizeof files[0].path);
    files[0].fileType = 1;
    qstrncpy(files[1].path, path("d1.avi").toUtf8().constData(), sizeof files[1].path);
    files[1].fileType = 2;
    qstrncpy(files[2].path, path("d2.rf").toUtf8().constData(), sizeof files[2].path);
    files[2].fileType = 1;
    EventRecorder dialog;
    RecordDownloadExRequest request;
    request.channel = 3;
    request.spans = spans;
    request.files = files;
    request.count = 3;
    request.receiver = &dialog;
    request.user = &dialog;
    void* download = QKVAdapterStartDownloadRecordEx(h, &request);
    QVERIFY(download);
    QVERIFY(QTest::qWaitFor([&] { return dialog.count(KVSdkEvent::Download, 290) == 1; },
                            kWaitMs));
    QCOMPARE(QKVAdapterStopDownloadRecord(h, download), 0);
    const auto progress = dialog.ofType(KVSdkEvent::Download);
    QVERIFY(progress.size() > 3);
    QCOMPARE(progress.last().code, 290);
    quint32 lastPercent = 0;
    qint32 lastIndex = 0;
    for (int k = 0; k + 1 < progress.size(); ++k) {
        QCOMPARE(progress[k].code, 295);
        QVERIFY(progress[k].value >= lastPercent && progress[k].value <= 100);
        QVERIFY(progress[k].index >= lastIndex && progress[k].index <= 2);
        lastPercent = progress[k].value;
        lastIndex = progress[k].index;
    }
    QCOMPARE(lastIndex, 2);
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    const qint64 expectFirst[3] = {at, at + 60 * kSecondUs, at};
    const qint64 expectLast[3] = {at + 2 * kSecondUs, at + 63 * kSecondUs, at + 63 * kSecondUs};
    const QStringList names = {path("d0.rf"), path("d1.avi"), path("d2.rf")};
    for (int k = 0; k < 3; ++k) {
        EventRecorder player;
        PlayWindowRecord window;
        window.option = 192;
        LocalPlayFileRecord file;
        qstrncpy(file.path, names[k].toUtf8().constData(), sizeof file.path);
        void* handle = QKVAdapterStartLocalPlayHandle(0, &window, &file);
        QVERIFY(handle);
        qint64 first = 0, last = 0;
        QKVAdapterGetPlayTimeRange(handle, file.port, &first, &last);
        QCOMPARE(first, expectFirst[k]);
        QCOMPARE(last, expectLast[k]);
        QKVAdapterStopLocalPlayHandle(handle);
    }
    // The gap between the recordings is not in the file: only their frames are.
    KVRecordFile both;
    QVERIFY(KVRecordFile::probe(path("d2.rf"), &both));
    QCOMPARE(both.frames, qint64(4 * 25 + 1 + 3 * 25 + 1));
}

void TestAdapterRecordings::cancelledOrFailedDownloadLeavesNothing_data()
{
    QTest::addColumn<bool>("fail");
    QTest::newRow("cancelled") << false;
    QTest::newRow("disk full at 30%") << true;
}

// A download stopped half-way or failing (as on a full disk) leaves no file, finished or
// partial; a failure is reported and never as 290; nothing comes after the stop.
void TestAdapterRecordings::cancelledOrFailedDownloadLeavesNothing()
{
    QFETCH(bool, fail);
    KVSimRecordCatalogue c = catalogue({1}, true, 0);
    const qint64 day = yesterdayUs();
    const qint64 at = day + 13 * 3600 * kSecondUs;
    c.added = {{0, at, at + 60 * kSecondUs, 1}};
    simFleet()->setRecordCatalogue(kDvr4Name, c);
    simFleet()->setDownloadSpeed(fail ? 0 : 8);
    if (fail)
        simFleet()->failDownloads(30);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    RecordSegmentInfo segment = {};
    segment.start = sdkTime(at);
    segment.end = sdkTime(at + 60 * kSecondUs);
    EventRecorder dialog;
    void* download = startDownload(h, 0, segment, path("whole.rf"), 1, &dialog);
    QVERIFY(download);
    if (fail) {
        QTRY_COMPARE_WITH_TIMEOUT(dialog.count(KVSdkEvent::Download, 291), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(simFleet()->runningDownloads(), 0, kWaitMs);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return dialog.count(KVSdkEvent::Download, 295) > 0; },
                                kWaitMs));
        // The file being written is held, and shows under no name until it is whole.
        QCOMPARE(filesHeldIn(folder()), 1);
        QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    QCOMPARE(QKVAdapterStopDownloadRecord(h, download), 0);
    const int events = dialog.events.size();
    QTest::qWait(100);
    QCOMPARE(dialog.events.size(), events);
    QCOMPARE(dialog.count(KVSdkEvent::Download, 290), 0);
    QVERIFY(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(filesHeldIn(folder()), 0);
}

void TestAdapterRecordings::searchReportsTheSizeTheDownloadWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("fileType");
    QTest::addColumn<int>("seconds");
    QTest::newRow("record file, two minutes") << QStringLiteral("a.rf") << 1u << 120;
    QTest::newRow("avi, two minutes") << QStringLiteral("a.avi") << 2u << 120;
    QTest::newRow("record file, seven seconds") << QStringLiteral("b.rf") << 1u << 7;
}

// The size a day search reports for a recording is, within a few per cent, the size of the
// file that downloading it writes, so the download dialog's estimate can be believed.
void TestAdapterRecordings::searchReportsTheSizeTheDownloadWrites()
{
    QFETCH(QString, name);
    QFETCH(quint32, fileType);
    QFETCH(int, seconds);
    KVSimRecordCatalogue c = catalogue({1}, true, 0);
    const qint64 day = yesterdayUs();
    const qint64 at = day + 9 * 3600 * kSecondUs;
    simFleet()->setRecordCatalogue(kDvr4Name, c);
    simFleet()->addRecordSegment(kDvr4Name, {1, at, at + seconds * kSecondUs, 1});
    simFleet()->setDownloadSpeed(0);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    EventRecorder page;
    const RecordQueryRequest q = daySearch(1, day, -1, &page);
    QKVAdapterQueryRecord(h, &q, 0);
    const auto received = page.ofType(KVSdkEvent::DaySegment);
    QCOMPARE(received.size(), 1);
    RecordSegmentInfo segment;
    std::memcpy(&segment, received[0].payload.constData(), sizeof segment);

    EventRecorder dialog;
    void* download = startDownload(h, 1, segment, path(name), fileType, &dialog);
    QVERIFY(download);
    QVERIFY(QTest::qWaitFor([&] { return dialog.count(KVSdkEvent::Download, 290) == 1; },
                            kWaitMs));
    QCOMPARE(QKVAdapterStopDownloadRecord(h, download), 0);
    const qint64 written = QFileInfo(path(name)).size();
    QVERIFY2(qAbs(written - qint64(segment.size)) * 100 <= 3 * written,
             qPrintable(QStringLiteral("reported %1, written %2").arg(segment.size)
                            .arg(written)));
}

QTEST_MAIN(TestAdapterRecordings)
#include "tst_adapterrecordings.moc"
