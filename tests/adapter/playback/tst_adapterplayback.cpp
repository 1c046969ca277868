// Local playback through the adapter's calls: record files (made by the live engine or
// written from a camera loop) played with their own times, speeds, seeks, file lists with
// gaps, synchronous groups, pictures and clips, damaged files, and what a foreign reader
// sees in our record files.

#include "PlaybackTestSupport.h"

#include "KVRecordFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>

namespace {

struct LocalPlay
{
    void* handle = nullptr;
    quint32 id = 0;
};

LocalPlay openFile(const QString& path, QObject* receiver, QWidget* surface, int kind = 0,
                   quint32 option = 320)
{
    PlayWindowRecord window;
    window.surface = surface;
    window.option = option;
    LocalPlayFileRecord file;
    file.receiver = receiver;
    file.user = receiver;
    qstrncpy(file.path, path.toUtf8().constData(), sizeof file.path);
    LocalPlay p;
    p.handle = QKVAdapterStartLocalPlayHandle(kind, &window, &file);
    p.id = file.port;
    return p;
}

qint64 localPlayed(const LocalPlay& p)
{
    return QKVAdapterGetCurPlayedTime(p.handle, p.id, 256, nullptr);
}

QPair<qint64, qint64> range(const LocalPlay& p)
{
    qint64 a = -1, b = -1;
    QKVAdapterGetPlayTimeRange(p.handle, p.id, &a, &b);
    return qMakePair(a, b);
}

// The first frame of a play has been shown (the play stands there while paused).
bool firstShown(const LocalPlay& p)
{
    return QTest::qWaitFor([&] { return playInfo(p.id).shown > 0; }, kWaitMs);
}

} // namespace

class TestAdapterPlayback : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        resetFleet();
        simFleet()->setManualPlayClock(false);
        QVERIFY(m_dir.isValid());
    }
    void cleanup() { simFleet()->setManualPlayClock(false); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void liveRecordingPlaysOnItsOwnTimes();
    void speedModes_data();
    void speedModes();
    void seekShowsTheFrameOfThatMoment();
    void fileListSkipsGapsAndEndsOnce();
    void fileListLeavesOutUnreadableFiles();
    void damagedFiles_data();
    void damagedFiles();
    void groupMembersStayAlignedAfterASeek();
    void pictureProbeClipAndCapture();
    void foreignReaderSeesAPlainVideo_data();
    void foreignReaderSeesAPlainVideo();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A file recorded from a live stream plays with the times of its own frames: the range is
// its first and last frame, the played time runs inside it and ends on the last frame with
// one 1005/11. Opened as kind 1 the same file counts seconds and µs from its start.
void TestAdapterPlayback::liveRecordingPlaysOnItsOwnTimes()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    PreviewRequest request;
    request.channel = 0;
    request.stream = 1;
    request.receiver = &r;
    request.user = &r;
    request.mode = 3;
    PreviewWindow none;
    void* preview = QKVAdapterStartPreview(h, &request, &none);
    const quint32 player = kvAdapterObjectId(preview);
    QVERIFY(preview);
    QVERIFY(QTest::qWaitFor([&] { return QKVAdapterGetCurPlayedTime(h, player, 0, nullptr) > 0; },
                            kWaitMs));
    LocalRecordRequest record = {};
    qstrncpy(record.recordPath, path("live.rf").toUtf8().constData(), sizeof record.recordPath);
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, player, &record), 0);
    const qint64 startedAt = QKVAdapterGetCurPlayedTime(h, player, 0, nullptr);
    QVERIFY(QTest::qWaitFor(
        [&] { return QKVAdapterGetCurPlayedTime(h, player, 0, nullptr) > startedAt + 2500000; },
        kWaitMs));
    qint64 first = 0, last = 0;
    QCOMPARE(QKVAdapterStoplocalrecord(h, player, &first, &last, 0, 0), 0);
    QKVAdapterStopPreview(h, preview);
    QVERIFY(first > 0 && last > first);

    QWidget surface;
    surface.resize(352, 288);
    surface.show();
    EventRecorder player0;
    const LocalPlay p = openFile(path("live.rf"), &player0, &surface);
    QVERIFY(p.handle);
    QVERIFY(p.id != 0);
    QCOMPARE(range(p), qMakePair(first, last));
    QVERIFY(QTest::qWaitFor([&] { return localPlayed(p) > first; }, kWaitMs));
    const qint64 during = localPlayed(p);
    QVERIFY(during >= first && during <= last);
    QVERIFY(QTest::qWaitFor([&] { return player0.count(KVSdkEvent::PlayInfo, 11) == 1; },
                            kWaitMs));
    QCOMPARE(localPlayed(p), last);
    QTRY_VERIFY_WITH_TIMEOUT(playInfo(p.id).painted > 0, kWaitMs);
    QCOMPARE(QKVAdapterStopLocalPlayHandle(p.handle), 0);
    QCOMPARE(player0.count(KVSdkEvent::PlayInfo, 11), 1);
    QVERIFY(QKVAdapterStopLocalPlayHandle(p.handle) != 0);     // stale handle: refused

    // Kind 1: the range in seconds from the start, played time in µs from the start.
    simFleet()->setManualPlayClock(true);
    const LocalPlay k1 = openFile(path("live.rf"), &player0, &surface, 1);
    QVERIFY(k1.handle);
    QCOMPARE(range(k1), qMakePair(qint64(0), (last - first + 500000) / 1000000));
    QVERIFY(firstShown(k1));
    QCOMPARE(localPlayed(k1), qint64(0));
    QKVAdapterSetPlayTimePos(k1.handle, k1.id, 1000000);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(k1), qint64(1000000), kWaitMs);
    QKVAdapterStopLocalPlayHandle(k1.handle);
}

void TestAdapterPlayback::speedModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("advanceMs");
    // Played time moved by (whole frames); -1: only key frames shown.
    QTest::addColumn<qint64>("expectedUs");

    QTest::newRow("normal") << 1 << qint64(1000) << qint64(1000000);
    QTest::newRow("pause holds") << 3 << qint64(1000) << qint64(0);
    QTest::newRow("slow 1/2") << 4 << qint64(1040) << qint64(520000);
    QTest::newRow("slow 1/16") << 7 << qint64(1920) << qint64(120000);
    QTest::newRow("fast x2") << 16 << qint64(1000) << qint64(2000000);
    QTest::newRow("fast x4") << 17 << qint64(500) << qint64(2000000);
    QTest::newRow("fast x16 key frames") << 19 << qint64(500) << qint64(-1);
}

// Under a manual clock every speed moves the played time by exactly its share of the time
// that passed; fast modes above x4 show key frames only.
void TestAdapterPlayback::speedModes()
{
    QFETCH(int, mode);
    QFETCH(qint64, advanceMs);
    QFETCH(qint64, expectedUs);
    const qint64 first = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path("speed.rf"), first, 20));
    simFleet()->setManualPlayClock(true);
    EventRecorder r;
    QWidget surface;
    surface.resize(176, 144);
    surface.show();
    const LocalPlay p = openFile(path("speed.rf"), &r, &surface);
    QVERIFY(p.handle);
    QVERIFY(firstShown(p));
    QCOMPARE(localPlayed(p), first);

    QCOMPARE(QKVAdapterSetPlayMode(p.handle, p.id, mode, 256, nullptr, 0), 0);
    QVERIFY(stepPlayClock(advanceMs));
    if (expectedUs > 0) {
        QCOMPARE(localPlayed(p), first + expectedUs);
    } else if (expectedUs == 0) {
        QCOMPARE(playInfo(p.id).clockUs, first);
        QCOMPARE(localPlayed(p), first);
    } else {
        // x16 for 0.5 s: 8 s on; what is shown is a key frame (whole seconds) on the way.
        QTRY_COMPARE_WITH_TIMEOUT(localPlayed(p), first + 8 * kSecondUs, kWaitMs);
        QVERIFY(playInfo(p.id).skipped > 0);
    }
    QCOMPARE(r.count(KVSdkEvent::PlayInfo, 11), 0);
    QKVAdapterStopLocalPlayHandle(p.handle);
}

// Seeking shows the frame of the asked moment, not the key frame before it (the painted
// picture is that frame's), and single-frame mode steps exactly one frame per call.
void TestAdapterPlayback::seekShowsTheFrameOfThatMoment()
{
    const qint64 first = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path("seek.avi"), first, 12));
    simFleet()->setManualPlayClock(true);
    EventRecorder r;
    QWidget surface;
    surface.resize(352, 288);
    surface.show();
    const LocalPlay p = openFile(path("seek.avi"), &r, &surface);
    QVERIFY(p.handle);
    QVERIFY(firstShown(p));
    QKVAdapterSetPlayMode(p.handle, p.id, 3, 256, nullptr, 0);

    const int frame = 5 * 25 + 13;                  // mid-second: 12 frames after a key frame
    QCOMPARE(QKVAdapterSetPlayTimePosEx(p.handle, p.id, first + frame * kFrameUs), 0);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(p), first + frame * kFrameUs, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(playInfo(p.id).paintedFrameUs, first + frame * kFrameUs, kWaitMs);
    CaptureRequest capture;
    qstrncpy(capture.path, path("seek.png").toUtf8().constData(), sizeof capture.path);
    capture.source = 256;
    QCOMPARE(QKVAdapterCapture(p.handle, &capture, 1, p.id), 0);
    QCOMPARE(QImage(path("seek.png")).convertToFormat(QImage::Format_RGB32),
             frameOfRecord(frame).convertToFormat(QImage::Format_RGB32));

    for (int k = 1; k <= 3; ++k) {
        QKVAdapterSetPlayMode(p.handle, p.id, 48, 256, nullptr, 0);
        QTRY_COMPARE_WITH_TIMEOUT(localPlayed(p), first + (frame + k) * kFrameUs, kWaitMs);
    }
    QVERIFY(stepPlayClock(1000));
    QCOMPARE(localPlayed(p), first + (frame + 3) * kFrameUs);
    QKVAdapterStopLocalPlayHandle(p.handle);
}

// Three files with gaps between them (the second entered mid-file) play in order, from each
// entry's start, with the gaps skipped, and the list ends with exactly one 1005/11. The
// entries are the caller's: they are freed right after the call.
void TestAdapterPlayback::fileListSkipsGapsAndEndsOnce()
{
    const qint64 t0 = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path("a.rf"), t0, 2));
    QVERIFY(writeRecord(path("b.rf"), t0 + 3600 * kSecondUs, 3));
    QVERIFY(writeRecord(path("c.avi"), t0 + 7200 * kSecondUs, 2));
    const qint64 bStart = t0 + 3601 * kSecondUs + 12 * kFrameUs;
    simFleet()->setManualPlayClock(true);

    auto* entries = new FileListEntry[3]();
    const QStringList names = {path("a.rf"), path("b.rf"), path("c.avi")};
    const qint64 starts[3] = {t0, bStart, t0 + 7200 * kSecondUs};
    for (int k = 0; k < 3; ++k) {
        qstrncpy(entries[k].path, names[k].toUtf8().constData(), sizeof entries[k].path);
        entries[k].start = starts[k];
        entries[k].end = 0;
    }
    EventRecorder window;
    QWidget surface;
    surface.resize(176, 144);
    surface.show();
    PlayWindowRecord w;
    w.surface = &surface;
    w.option = 64;
    w.windowIndex = 3;
    LocalFileListRecord list;
    list.receiver = &window;
    list.user = &window;
    list.entries = entries;
    list.count = 3;
    void* handle = QKVAdapterStartLocalFileListPlay(0, &w, &list);
    delete[] entries;
    QVERIFY(handle);
    QVERIFY(list.playId != 0);

    QSet<qint64> seen;
    QVERIFY(runClockUntil([&] {
        seen.insert(QKVAdapterGetCurPlayedTime(handle, list.playId, 256, nullptr));
        return window.count(KVSdkEvent::PlayInfo, 11) > 0;
    }));
    seen.remove(0);
    bool inA = false, inB = false, inC = false;
    for (qint64 t : std::as_const(seen)) {
        const bool a = t >= t0 && t < t0 + 2 * kSecondUs;
        const bool b = t >= bStart && t < t0 + 3603 * kSecondUs;
        const bool c = t >= t0 + 7200 * kSecondUs && t < t0 + 7202 * kSecondUs;
        QVERIFY2(a || b || c, qPrintable(QString::number(t - t0)));
        inA = inA || a;
        inB = inB || b;
        inC = inC || c;
    }
    QVERIFY(inA && inB && inC);
    QCOMPARE(QKVAdapterGetCurPlayedTime(handle, list.playId, 256, nullptr),
             t0 + 7202 * kSecondUs - kFrameUs);
    QVERIFY(stepPlayClock(2000));
    QCOMPARE(window.count(KVSdkEvent::PlayInfo, 11), 1);
    QCOMPARE(QKVAdapterStopLocalPlayHandle(handle), 0);
}

// Files that cannot be read are left out wherever they stand in the list, the first place
// included: the play takes its picture format and range from the files that read, and a list
// of none that read is refused.
void TestAdapterPlayback::fileListLeavesOutUnreadableFiles()
{
    const qint64 t0 = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path("good-a.rf"), t0, 2));
    QVERIFY(writeRecord(path("good-b.avi"), t0 + 60 * kSecondUs, 2));
    {
        QFile text(path("text.rf"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a record file\n");
    }
    const QStringList readable = {path("missing.rf"), path("text.rf"), path("good-a.rf"),
                                  path("text.rf"), path("good-b.avi")};
    const QStringList unreadable = {path("missing.rf"), path("text.rf")};
    QWidget surface;
    surface.resize(176, 144);
    surface.show();
    EventRecorder window;
    for (const QStringList& names : {readable, unreadable}) {
        QVector<FileListEntry> entries(names.size());
        for (int k = 0; k < names.size(); ++k)
            qstrncpy(entries[k].path, names[k].toUtf8().constData(), sizeof entries[k].path);
        PlayWindowRecord w;
        w.surface = &surface;
        w.option = 64;
        LocalFileListRecord list;
        list.receiver = &window;
        list.user = &window;
        list.entries = entries.constData();
        list.count = quint32(entries.size());
        const LocalPlay p{QKVAdapterStartLocalFileListPlay(0, &w, &list), list.playId};
        if (names == unreadable) {
            QVERIFY(!p.handle);
            QCOMPARE(p.id, quint32(0));
            continue;
        }
        QVERIFY(p.handle);
        const auto times = range(p);
        QCOMPARE(times.first, t0);
        QCOMPARE(times.second, t0 + 62 * kSecondUs - kFrameUs);
        QVERIFY(firstShown(p));
        QCOMPARE(QKVAdapterStopLocalPlayHandle(p.handle), 0);
    }
}

void TestAdapterPlayback::damagedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("text") << "text";
    QTest::newRow("matroska cut in the middle") << "cut.rf";
    QTest::newRow("avi cut in the middle") << "cut.avi";
}

// A damaged file is refused (null handle, no picture) or plays to its last good frame and
// ends with 1005/11; nothing crashes or hangs.
void TestAdapterPlayback::damagedFiles()
{
    QFETCH(QString, kind);
    const qint64 first = 1700000000LL * kSecondUs;
    const QString file = path(QStringLiteral("damaged-") + kind);
    bool playable = false;
    if (kind == QLatin1String("empty")) {
        QFile(file).open(QIODevice::WriteOnly);
    } else if (kind == QLatin1String("random")) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QByteArray bytes(256 * 1024, '\0');
        QRandomGenerator gen(7);
        for (char& c : bytes)
            c = char(gen.bounded(256));
        out.write(bytes);
    } else if (kind == QLatin1String("text")) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not a record file\n");
    } else if (kind.startsWith(QLatin1String("cut"))) {
        const QString whole = path(QStringLiteral("whole-") + kind);
        QVERIFY(writeRecord(whole, first, 6));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2));
        playable = true;
    }
    EventRecorder r;
    QWidget surface;
    surface.resize(176, 144);
    const LocalPlay p = openFile(file, &r, &surface);
    PictureFromRecordRequest picture = {};
    qstrncpy(picture.recordPath, file.toUtf8().constData(), sizeof picture.recordPath);
    qstrncpy(picture.picturePath, path("damaged.png").toUtf8().constData(),
             sizeof picture.picturePath);
    QKVAdapterCreatePicbylocalFile(&picture);
    if (!playable) {
        QVERIFY(!p.handle);
        QCOMPARE(p.id, quint32(0));
        QVERIFY(!QFile::exists(path("damaged.png")));
        return;
    }
    QVERIFY(p.handle);
    const auto times = range(p);
    QCOMPARE(times.first, first);
    QVERIFY(times.second > first && times.second < first + 6 * kSecondUs);
    QVERIFY(QFile::exists(path("damaged.png")));
    QKVAdapterSetPlayMode(p.handle, p.id, 17, 256, nullptr, 0);
    QVERIFY(QTest::qWaitFor([&] { return r.count(KVSdkEvent::PlayInfo, 11) == 1; }, kWaitMs));
    QCOMPARE(localPlayed(p), times.second);
    QKVAdapterStopLocalPlayHandle(p.handle);
    QFile::remove(path("damaged.png"));
}

// Two members of a local group wait for the group's start, then run on one clock; after a
// seek made between Stop and Start they stay within one frame of each other, and the group
// answers its own played time.
void TestAdapterPlayback::groupMembersStayAlignedAfterASeek()
{
    const qint64 t0 = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path("g1.rf"), t0, 10));
    QVERIFY(writeRecord(path("g2.avi"), t0 + 2 * kSecondUs, 10));
    simFleet()->setManualPlayClock(true);
    EventRecorder page;
    SysPlayContext pair;
    pair.receiver = &page;
    pair.user = &page;
    void* groupId = nullptr;
    void* group = QKVAdapterCreateSysRecordPlay(0, &groupId, &pair, 1);
    QVERIFY(group);
    QVERIFY(groupId);
    const quint32 groupPlay = kvAdapterObjectId(group);

    QWidget s1, s2;
    s1.resize(176, 144);
    s2.resize(176, 144);
    EventRecorder w1, w2;
    auto member = [&](const QString& file, qint64 start, EventRecorder* w, QWidget* s) {
        FileListEntry e = {};
        qstrncpy(e.path, file.toUtf8().constData(), sizeof e.path);
        e.start = start;
        PlayWindowRecord window;
        window.surface = s;
        window.groupId = groupPlay;
        window.option = 128;
        LocalFileListRecord list;
        list.receiver = w;
        list.user = w;
        list.entries = &e;
        list.count = 1;
        LocalPlay p;
        p.handle = QKVAdapterStartLocalFileListPlay(0, &window, &list);
        p.id = list.playId;
        return p;
    };
    const LocalPlay a = member(path("g1.rf"), t0, &w1, &s1);
    const LocalPlay b = member(path("g2.avi"), t0 + 2 * kSecondUs, &w2, &s2);
    QVERIFY(a.handle && b.handle);
    QVERIFY(firstShown(a) && firstShown(b));
    QVERIFY(stepPlayClock(1000));
    QCOMPARE(localPlayed(a), t0);                         // waiting for the group

    QKVAdapterStartSysRecordPlay(groupId, group, 1);
    QKVAdapterStopSysRecordPlay(groupId, group, 1);
    const qint64 target = t0 + 4 * kSecondUs + 7 * kFrameUs;
    QKVAdapterSetPlayTimePosEx(a.handle, a.id, target);
    QKVAdapterSetPlayTimePosEx(b.handle, b.id, target);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(a), target, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(b), target, kWaitMs);
    QKVAdapterStartSysRecordPlay(groupId, group, 1);
    QKVAdapterSetPlayMode(groupId, groupPlay, 16, 256, nullptr, 0);
    simFleet()->advancePlayClock(700);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(a), target + 1400000, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(b), target + 1400000, kWaitMs);
    QVERIFY(qAbs(localPlayed(a) - localPlayed(b)) <= kFrameUs);
    QCOMPARE(QKVAdapterGetCurPlayedTime(groupId, groupPlay, 256, nullptr), target + 1400000);

    QKVAdapterStopSysRecordPlay(groupId, group, 1);
    QKVAdapterDestroySysRecordPlay(&groupId, group, 1);
    QKVAdapterStopLocalPlayHandle(a.handle);
    QKVAdapterStopLocalPlayHandle(b.handle);
    QCOMPARE(page.events.size(), 0);
}

// The picture of a record file is its first key frame; the probe form only reads the
// times; a clip of a local play holds the frames played in its window, with their times;
// a capture writes the frame shown.
void TestAdapterPlayback::pictureProbeClipAndCapture()
{
    const qint64 first = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path("p.rf"), first, 8));
    PictureFromRecordRequest picture = {};
    qstrncpy(picture.recordPath, path("p.rf").toUtf8().constData(), sizeof picture.recordPath);
    qstrncpy(picture.picturePath, path("p.jpg").toUtf8().constData(),
             sizeof picture.picturePath);
    QCOMPARE(QKVAdapterCreatePicbylocalFile(&picture), 0);
    QImage made(path("p.jpg"));
    QCOMPARE(made.size(), QSize(352, 288));

    const LocalPlay probe = openFile(path("p.rf"), nullptr, nullptr, 0, 192);
    QVERIFY(probe.handle);
    QCOMPARE(range(probe), qMakePair(first, first + 8 * kSecondUs - kFrameUs));
    QCOMPARE(playInfo(probe.id).shown, qint64(0));
    QKVAdapterStopLocalPlayHandle(probe.handle);

    simFleet()->setManualPlayClock(true);
    EventRecorder r;
    QWidget surface;
    surface.resize(176, 144);
    const LocalPlay p = openFile(path("p.rf"), &r, &surface);
    QVERIFY(firstShown(p));
    LocalRecordRequest clip = {};
    clip.fileType = 1;
    clip.source = 256;
    qstrncpy(clip.recordPath, path("clip.rf").toUtf8().constData(), sizeof clip.recordPath);
    qstrncpy(clip.picturePath, path("clip.png").toUtf8().constData(), sizeof clip.picturePath);
    QCOMPARE(QKVAdapterStartlocalrecordEx(p.handle, p.id, &clip), 0);
    QVERIFY(playInfo(p.id).clipping);
    simFleet()->advancePlayClock(3000);
    QTRY_COMPARE_WITH_TIMEOUT(localPlayed(p), first + 3 * kSecondUs, kWaitMs);
    qint64 a = 0, b = 0;
    QCOMPARE(QKVAdapterStoplocalrecord(p.handle, p.id, &a, &b, 256, 0), 0);
    QCOMPARE(a, first + kSecondUs);                  // from the next key frame on
    QCOMPARE(b, first + 3 * kSecondUs);
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(path("clip.rf"), &info));
    QCOMPARE(info.firstUs, a);
    QCOMPARE(info.lastUs, b);
    QVERIFY(QFile::exists(path("clip.png")));
    QKVAdapterStoplocalrecord(p.handle, p.id, &a, &b, 256, 0);
    QCOMPARE(a, qint64(0));

    CaptureRequest capture;
    qstrncpy(capture.path, path("shown.png").toUtf8().constData(), sizeof capture.path);
    QCOMPARE(QKVAdapterCapture(p.handle, &capture, 1, p.id), 0);
    QCOMPARE(QImage(path("shown.png")).convertToFormat(QImage::Format_RGB32),
             frameOfRecord(3 * 25).convertToFormat(QImage::Format_RGB32));
    QKVAdapterStopLocalPlayHandle(p.handle);
}

void TestAdapterPlayback::foreignReaderSeesAPlainVideo_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("client's own .rf") << "foreign.rf";
    QTest::newRow("AVI") << "foreign.avi";
}

// A file the client records opens in any player: probed with libavformat as a foreign
// reader would, it is H.264 with a duration and every frame in it.
void TestAdapterPlayback::foreignReaderSeesAPlainVideo()
{
    QFETCH(QString, name);
    const qint64 first = 1700000000LL * kSecondUs;
    QVERIFY(writeRecord(path(name), first, 4));
    AVFormatContext* format = nullptr;
    QCOMPARE(avformat_open_input(&format, QFile::encodeName(path(name)).constData(), nullptr,
                                 nullptr),
             0);
    QVERIFY(avformat_find_stream_info(format, nullptr) >= 0);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    QVERIFY(index >= 0);
    AVStream* stream = format->streams[index];
    QCOMPARE(int(stream->codecpar->codec_id), int(AV_CODEC_ID_H264));
    QCOMPARE(stream->codecpar->width, 352);
    QCOMPARE(stream->codecpar->height, 288);
    const double seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE
                                                : double(stream->duration)
                                                      * av_q2d(stream->time_base);
    QVERIFY2(seconds > 3.5 && seconds < 4.5, qPrintable(QString::number(seconds)));
    int frames = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(format, pkt) >= 0) {
        frames += pkt->stream_index == index ? 1 : 0;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&format);
    QCOMPARE(frames, 4 * 25);
}

QTEST_MAIN(TestAdapterPlayback)
#include "tst_adapterplayback.moc"
