// Live streams of the simulated fleet through the adapter's calls: decoded pictures in a
// widget (their scaling and geometry alone are tst_framescaling), view area and display scale, OSD and draw callbacks, captures, record files
// (contents, times, switch, new-file requests, a killed writer), sound, talk and PTZ.

#include "AdapterTestSupport.h"
#include "FileSizeLimit.h"

#include "KVFrameGeometry.h"
#include "KVFramePainter.h"
#include "KVDecodePool.h"
#include "KVLiveStream.h"
#include "KVMediaLoop.h"
#include "KVPacketSource.h"
#include "KVPlaneShrink.h"
#include "KVPtzView.h"
#include "KVRecordFile.h"
#include "KVVideoDecoder.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>

#include <memory>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace {

struct Preview
{
    void* object = nullptr;
    quint32 id = 0;
};

Preview startPreview(KVHANDLE h, int channel, int stream, QObject* receiver, QWidget* widget)
{
    PreviewRequest request;
    request.channel = quint32(channel);
    request.stream = quint8(stream);
    request.receiver = receiver;
    request.user = receiver;
    request.mode = 3;
    PreviewWindow window;
    window.widget = widget;
    Preview p;
    p.object = QKVAdapterStartPreview(h, &request, &window);
    p.id = kvAdapterObjectId(p.object);
    return p;
}

LocalRecordRequest recordRequest(const QString& path, const QString& picture = QString())
{
    LocalRecordRequest r = {};
    qstrncpy(r.recordPath, path.toUtf8().constData(), sizeof r.recordPath);
    qstrncpy(r.picturePath, picture.toUtf8().constData(), sizeof r.picturePath);
    return r;
}

qint64 previewPlayed(quint32 id)
{
    return QKVAdapterGetCurPlayedTime(nullptr, id, 0, nullptr);
}

// Waits until the stream's device clock moved `us` past `from`.
bool waitPlayed(quint32 id, qint64 from, qint64 us)
{
    return QTest::qWaitFor([&] { return previewPlayed(id) >= from + us; }, kTestWaitMs);
}

int drawCalls = 0;
int drawRed(QPainter* p, int width, int height, void*, int, int)
{
    ++drawCalls;
    p->fillRect(QRect(0, 0, 12, 12), QColor(255, 0, 0));
    return 0;
}

int countColour(const QImage& image, QRgb colour, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAbs(qRed(c) - qRed(colour)) < tolerance
                && qAbs(qGreen(c) - qGreen(colour)) < tolerance
                && qAbs(qBlue(c) - qBlue(colour)) < tolerance)
                ++n;
        }
    }
    return n;
}

// The child of the kill test: records a main stream and reports its played time until it
// is killed.
int recordUntilKilled(const QString& path)
{
    resetFleet();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview p = startPreview(h, 0, 0, &r, nullptr);
    if (!p.object || !QTest::qWaitFor([&] { return previewPlayed(p.id) > 0; }, kTestWaitMs))
        return 2;
    const LocalRecordRequest request = recordRequest(path);
    if (QKVAdapterStartlocalrecordEx(h, p.id, &request) != 0)
        return 3;
    QTextStream out(stdout);
    for (;;) {
        out << "played " << previewPlayed(p.id) << Qt::endl;
        QTest::qWait(50);
    }
}

} // namespace

class TestAdapterMedia : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void previewPaintsDecodedPicturesWithOsdAndCallback();
    void paintersOfAGridShareTheirWakeUps();
    void viewAreaAndDisplayScaleChangeThePicture();
    void refusedStarts();
    void playedTimeStartsAtZeroAndFollowsTheDeviceClock();
    void captureWritesPictures_data();
    void captureWritesPictures();
    void recordFileHoldsTheStream_data();
    void recordFileHoldsTheStream();
    void switchAndNewFileRequestContinueWithoutGap();
    void refusedWriteEndsTheFileAndSaysWhy();
    void killedRecordingStillPlays();
    void stoppedStreamPostsNothing();
    void stopDoesNotWaitForABusyDecodePool();
    void lostStreamFreezes();
    void sourceAddedDuringARoundIsServed();
    void damagedLoopCacheIsRebuilt();
    void loopCacheIsOwnerOnly();
    void soundTalkAndPtz();
};

void TestAdapterMedia::previewPaintsDecodedPicturesWithOsdAndCallback()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    QWidget w;
    w.resize(352, 288);
    w.show();
    const Preview p = startPreview(h, 1, 1, &r, &w);
    QVERIFY(p.object);
    QVERIFY(p.id != 0);
    QTRY_VERIFY(KVSimFleet::instance()->stream(p.id).painted >= 3);

    const QImage first = w.grab().toImage();
    const qint64 painted = KVSimFleet::instance()->stream(p.id).painted;
    QTRY_VERIFY(KVSimFleet::instance()->stream(p.id).painted >= painted + 3);
    const QImage later = w.grab().toImage();
    QVERIFY(first != later);
    // A real picture, not a blank fill: many distinct grey levels.
    QSet<int> levels;
    for (int x = 0; x < later.width(); x += 3)
        levels.insert(qGray(later.pixel(x, later.height() / 2)));
    QVERIFY(levels.size() > 20);

    OsdTextRecord osd = {};
    qstrncpy(osd.fontName, "Arial", sizeof osd.fontName);
    osd.fontSize = 40;
    osd.green = 255;
    osd.left = 200;
    osd.top = 200;
    osd.right = 340;
    osd.bottom = 280;
    qstrncpy(osd.text, "MMM", sizeof osd.text);
    QCOMPARE(QKVAdapterSetOsdString(h, p.id, 3, &osd), 0);
    QCOMPARE(QKVAdapterPlayRegisterDrawFun(nullptr, p.id, &drawRed, nullptr, &w), 0);
    drawCalls = 0;
    QTRY_VERIFY(drawCalls >= 2);
    const QImage marked = w.grab().toImage();
    QVERIFY(countColour(marked.copy(0, 0, 12, 12), qRgb(255, 0, 0), 10) == 144);
    QVERIFY(countColour(marked.copy(200, 200, 140, 80), qRgb(0, 255, 0)) > 30);
    QCOMPARE(QKVAdapterPlayNSynchroRePaint(nullptr, p.id), 1);
    QCOMPARE(QKVAdapterRemoveOsdstring(h, p.id, 3), 0);
    QTRY_VERIFY(countColour(w.grab().toImage().copy(200, 200, 140, 80), qRgb(0, 255, 0)) < 5);

    QTRY_VERIFY(r.count(KVSdkEvent::FrameDrawn, 0) > 0);
    QCOMPARE(r.ofType(KVSdkEvent::FrameDrawn).first().user, static_cast<void*>(&r));
    QCOMPARE(QKVAdapterStopPreview(h, p.object), 0);
    const KVSimFleet::StreamInfo info = KVSimFleet::instance()->stream(p.id);
    QVERIFY(info.decoded >= info.painted);
}

// Pictures from a decoder thread for a grid of painters, faster than the queue's turn: every
// widget shows its own picture, and a painter deleted with a picture still queued is neither
// called nor leaves its widget opaque.
void TestAdapterMedia::paintersOfAGridShareTheirWakeUps()
{
    QWidget window;
    QList<QWidget*> cells;
    QList<KVFramePainter*> painters;
    for (int k = 0; k < 6; ++k) {
        auto* cell = new QWidget(&window);
        cell->setGeometry(k * 40, 0, 40, 30);
        cells.append(cell);
        painters.append(new KVFramePainter(cell));
    }
    window.resize(240, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto colourOf = [](int k, int round) { return QColor::fromHsv(k * 50, 255, 100 + round); };
    // Rounds of pictures, each round for every painter at once.
    auto presentAll = [&](int round, int count) {
        std::thread decoder([&]() {
            for (int k = 0; k < count; ++k) {
                QImage image(40, 30, QImage::Format_RGB32);
                image.fill(colourOf(k, round));
                painters[k]->present(image, QRect(0, 0, 40, 30));
            }
        });
        decoder.join();
    };
    for (int round = 0; round < 20; ++round) {
        presentAll(round, 6);
        QCoreApplication::processEvents();
    }
    for (int k = 0; k < 6; ++k) {
        const QColor want = colourOf(k, 19);
        QTRY_COMPARE(cells[k]->grab().toImage().pixelColor(20, 15).rgb(), want.rgb());
        QVERIFY(cells[k]->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(painters[k]->painted() > 0);
        QCOMPARE(painters[k]->painted() + painters[k]->dropped(), qint64(20));
    }

    // The last painter's picture is queued; the painter goes before the queue is taken.
    presentAll(20, 6);
    delete painters.takeLast();
    QVERIFY(!cells[5]->testAttribute(Qt::WA_OpaquePaintEvent));
    for (int k = 0; k < 5; ++k)
        QTRY_COMPARE(cells[k]->grab().toImage().pixelColor(20, 15).rgb(),
                     colourOf(k, 20).rgb());
    qDeleteAll(painters);
}

void TestAdapterMedia::viewAreaAndDisplayScaleChangeThePicture()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QWidget w;
    w.resize(600, 200);
    w.show();
    const Preview p = startPreview(h, 0, 1, &r, &w);
    QVERIFY(p.object);
    QTRY_VERIFY(KVSimFleet::instance()->stream(p.id).painted >= 2);
    // Filling the window: the left edge shows picture.
    QTRY_VERIFY(countColour(w.grab().toImage().copy(0, 0, 40, 200), qRgb(0, 0, 0), 8) < 100);

    QKVAdapterVideoDisplayscale(h, p.id, 1);
    auto marginIsBlack = [&]() {
        return countColour(w.grab().toImage().copy(0, 0, 40, 200), qRgb(0, 0, 0), 8)
               == 40 * 200;
    };
    QTRY_VERIFY(marginIsBlack());
    QKVAdapterVideoDisplayscale(h, p.id, 0);
    QTRY_VERIFY(!marginIsBlack());

    // The view area enlarges a quarter of the picture: the bouncing block is drawn bigger or
    // leaves it, either way the picture is no longer the whole scene. Compare the sweep bar's
    // row: at the top of the whole picture, absent from the lower-right quarter.
    const KVViewAreaRect quarter = {300, 100, 600, 200};
    QCOMPARE(QKVAdapterSetViewArea(nullptr, p.id, &quarter, 600, 200, 0), 0);
    QCOMPARE(KVSimFleet::instance()->stream(p.id).viewWidth, 600);
    const qint64 painted = KVSimFleet::instance()->stream(p.id).painted;
    QTRY_VERIFY(KVSimFleet::instance()->stream(p.id).painted > painted + 2);
    auto topRowBright = [&]() {
        const QImage g = w.grab().toImage();
        int bright = 0;
        for (int x = 0; x < g.width(); ++x)
            bright += qGray(g.pixel(x, 2)) > 190;
        return bright;
    };
    // The sweep bar (bright, top sixteenth) runs over the whole width within a second.
    QVERIFY(!QTest::qWaitFor([&] { return topRowBright() > 300; }, 1500));
    const KVViewAreaRect none = {0, 0, 0, 0};
    QKVAdapterSetViewArea(nullptr, p.id, &none, 0, 0, 0);
    QTRY_VERIFY(topRowBright() > 300);
    QKVAdapterStopPreview(h, p.object);
}

void TestAdapterMedia::refusedStarts()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);
    int noCamera = -1;
    const KVSimDevice nvr = KVSimFleet::instance()->device(kNvrName);
    for (int ch = 0; ch < nvr.channels.size() && noCamera < 0; ++ch) {
        if (nvr.channels[ch].state != 2)
            noCamera = ch;
    }
    QVERIFY(noCamera >= 0);
    QVERIFY(!startPreview(h, noCamera, 1, &r, nullptr).object);
    QVERIFY(!startPreview(h, 99, 1, &r, nullptr).object);
    QVERIFY(!startPreview(h, 0, 3, &r, nullptr).object);
    QVERIFY(!startPreview(nullptr, 0, 1, &r, nullptr).object);
    KVSimFleet::instance()->failOperation(QStringLiteral("StartPreview"), 1, kNvrName, 0, true);
    QVERIFY(!startPreview(h, 0, 1, &r, nullptr).object);
    // The zero channel: channel 0, code 4, a composite picture.
    const Preview zero = startPreview(h, 0, 4, &r, nullptr);
    QVERIFY(zero.object);
    QTRY_VERIFY(previewPlayed(zero.id) > 0);
    // Stale and unknown handles fail without harm.
    QVERIFY(QKVAdapterStopPreview(h, zero.object) == 0);
    QVERIFY(QKVAdapterStopPreview(h, zero.object) != 0);
    QCOMPARE(previewPlayed(zero.id), qint64(0));
    qint64 a = 1, b = 1;
    QCOMPARE(QKVAdapterStoplocalrecord(h, zero.id, &a, &b, 0, 0), 0);
    QCOMPARE(a, qint64(0));
    QCOMPARE(b, qint64(0));
    QVERIFY(QKVAdapterSetOsdString(h, zero.id, 0, nullptr) != 0);
}

void TestAdapterMedia::playedTimeStartsAtZeroAndFollowsTheDeviceClock()
{
    KVSimFleet* f = KVSimFleet::instance();
    f->editDevice(kDvr4Name, [](KVSimDevice& d) { d.clockOffsetUs = -3600LL * 1000000; });
    f->setFirstFrameDelay(300);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview p = startPreview(h, 0, 1, &r, nullptr);
    QVERIFY(p.object);
    QCOMPARE(previewPlayed(p.id), qint64(0));
    QTRY_VERIFY(previewPlayed(p.id) > 0);
    const qint64 first = previewPlayed(p.id);
    const qint64 deviceNow = f->device(kDvr4Name).nowUs();
    QVERIFY(qAbs(deviceNow - first) < 5LL * 1000000);
    QTRY_VERIFY(previewPlayed(p.id) > first);
    QKVAdapterStopPreview(h, p.object);
}

void TestAdapterMedia::captureWritesPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("windowed");
    QTest::newRow("jpeg, windowed") << "c.jpg" << QByteArray("jpeg") << true;
    QTest::newRow("png, windowless") << "c.png" << QByteArray("png") << false;
    QTest::newRow("bmp") << "c.bmp" << QByteArray("bmp") << true;
}

void TestAdapterMedia::captureWritesPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, windowed);
    QTemporaryDir dir;
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QWidget w;
    w.resize(200, 150);
    w.show();
    const Preview p = startPreview(h, 0, 0, &r, windowed ? &w : nullptr);
    QVERIFY(p.object);
    QTRY_VERIFY(previewPlayed(p.id) > 0
                && (!windowed || simFleet()->stream(p.id).painted > 0));
    CaptureRequest c;
    const QString path = dir.filePath(name);
    qstrncpy(c.path, path.toUtf8().constData(), sizeof c.path);
    QCOMPARE(QKVAdapterCapture(h, &c, 1, p.id), 0);
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(704, 576));

    // A path that cannot be written: failure and no file.
    const QString bad = dir.filePath(QStringLiteral("missing/c.jpg"));
    qstrncpy(c.path, bad.toUtf8().constData(), sizeof c.path);
    QVERIFY(QKVAdapterCapture(h, &c, 1, p.id) != 0);
    QVERIFY(!QFile::exists(bad));

    // The alarm form: the channel's picture without a stream.
    CaptureRequest alarm;
    alarm.channel = 2;
    const QString alarmPath = dir.filePath(QStringLiteral("alarm.jpg"));
    qstrncpy(alarm.path, alarmPath.toUtf8().constData(), sizeof alarm.path);
    QCOMPARE(QKVAdapterCapture(h, &alarm, 0, 0), 0);
    QCOMPARE(QImage(alarmPath).size(), QSize(704, 576));
    QKVAdapterStopPreview(h, p.object);
}

void TestAdapterMedia::recordFileHoldsTheStream_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QByteArray>("container");
    QTest::newRow("rf, three seconds") << "r.rf" << 3 << QByteArray("matroska");
    QTest::newRow("avi") << "r.avi" << 1 << QByteArray("avi");
    QTest::newRow("rm in front changes nothing") << "r.rm.rf" << 1 << QByteArray("matroska");
}

void TestAdapterMedia::recordFileHoldsTheStream()
{
    QFETCH(QString, name);
    QFETCH(int, seconds);
    QFETCH(QByteArray, container);
    QTemporaryDir dir;
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview p = startPreview(h, 0, 0, &r, nullptr);
    QVERIFY(p.object);
    QTRY_VERIFY(previewPlayed(p.id) > 0);
    const QString path = dir.filePath(name);
    // A Windows-style separator is accepted.
    QString requested = path;
    requested.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const LocalRecordRequest request = recordRequest(requested, dir.filePath("thumb.jpg"));
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, p.id, &request), 0);
    QVERIFY(QFile::exists(path));
    QVERIFY(simFleet()->stream(p.id).recording);
    const qint64 from = previewPlayed(p.id);
    QVERIFY(waitPlayed(p.id, from, seconds * 1000000LL));
    qint64 first = 0, last = 0;
    QCOMPARE(QKVAdapterStoplocalrecord(h, p.id, &first, &last, 0, 0), 0);
    QVERIFY(first > 0);
    QVERIFY(last - first >= (seconds - 0.1) * 1000000);
    QVERIFY(last - first <= (seconds + 1.2) * 1000000);

    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(path, &info));
    QCOMPARE(info.width, 704);
    QCOMPARE(info.height, 576);
    QCOMPARE(info.firstUs, first);
    QCOMPARE(info.lastUs, last);
    // 25 frames a second, none lost.
    QCOMPARE(info.frames, (last - first) / 40000 + 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(16);
    if (container == "avi")
        QVERIFY(head.startsWith("RIFF") && head.mid(8, 4) == "AVI ");
    else
        QVERIFY(head.startsWith("\x1A\x45\xDF\xA3"));
    QCOMPARE(QImageReader(dir.filePath("thumb.jpg")).format(), QByteArray("jpeg"));
    QKVAdapterStopPreview(h, p.object);
}

void TestAdapterMedia::switchAndNewFileRequestContinueWithoutGap()
{
    QTemporaryDir dir;
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview p = startPreview(h, 1, 0, &r, nullptr);
    QVERIFY(p.object);
    QTRY_VERIFY(previewPlayed(p.id) > 0);
    const LocalRecordRequest a = recordRequest(dir.filePath("a.rf"));
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, p.id, &a), 0);
    // More than a key-frame group (a second): the switch hands the group in progress to the
    // new file (a file holding only its first group keeps it).
    QVERIFY(waitPlayed(p.id, previewPlayed(p.id), 1200000));

    SwitchRecordRequest sw = {};
    qstrncpy(sw.path, dir.filePath("b.rf").toUtf8().constData(), sizeof sw.path);
    QCOMPARE(QKVAdapterSwitchRecordFile(h, p.id, &sw), 0);
    QTRY_VERIFY(QFile::exists(dir.filePath("b.rf")));
    QVERIFY(waitPlayed(p.id, previewPlayed(p.id), 1200000));

    // The recorder's cycle: 1012, stop (times of the closed file), a new file at once.
    simFleet()->forceNewRecordFile(p.id);
    QTRY_VERIFY(r.count(KVSdkEvent::NewRecordFile, 0) == 1);
    QCOMPARE(r.ofType(KVSdkEvent::NewRecordFile).first().user, p.object);
    qint64 bFirst = 0, bLast = 0;
    QCOMPARE(QKVAdapterStoplocalrecord(h, p.id, &bFirst, &bLast, 0, 0), 0);
    const LocalRecordRequest c = recordRequest(dir.filePath("c.rf"));
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, p.id, &c), 0);
    QVERIFY(waitPlayed(p.id, previewPlayed(p.id), 500000));
    qint64 cFirst = 0, cLast = 0;
    QCOMPARE(QKVAdapterStoplocalrecord(h, p.id, &cFirst, &cLast, 0, 0), 0);

    KVRecordFile fa, fb, fc;
    QVERIFY(KVRecordFile::probe(dir.filePath("a.rf"), &fa));
    QVERIFY(KVRecordFile::probe(dir.filePath("b.rf"), &fb));
    QVERIFY(KVRecordFile::probe(dir.filePath("c.rf"), &fc));
    QCOMPARE(fb.firstUs, fa.lastUs + 40000);
    QCOMPARE(fc.firstUs, fb.lastUs + 40000);
    QCOMPARE(fb.firstUs, bFirst);
    QCOMPARE(fb.lastUs, bLast);
    QCOMPARE(fc.lastUs, cLast);

    // The size rule asks for new files by itself.
    simFleet()->setRecordFileRule(0, 500);
    const LocalRecordRequest d = recordRequest(dir.filePath("d.rf"));
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, p.id, &d), 0);
    QTRY_VERIFY(r.count(KVSdkEvent::NewRecordFile, 0) == 2);
    QKVAdapterStopPreview(h, p.object);
}

// A write the drive refuses (here past the file size limit) ends the record file where its
// bytes end: a 1012 whose code names the refusal, the times of what the file holds whole, and
// a file that plays that far.
void TestAdapterMedia::refusedWriteEndsTheFileAndSaysWhy()
{
    QTemporaryDir dir;
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview p = startPreview(h, 1, 0, &r, nullptr);
    QVERIFY(p.object);
    QTRY_VERIFY(previewPlayed(p.id) > 0);
    const QString path = dir.filePath("limited.rf");
    const LocalRecordRequest a = recordRequest(path);
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, p.id, &a), 0);
    QVERIFY(waitPlayed(p.id, previewPlayed(p.id), 1500000));
    qint64 first = 0;
    qint64 last = 0;
    {
        FileSizeLimit limit(rlim_t(QFileInfo(path).size() + (64 << 10)));
        QVERIFY(limit.ok());
        QTRY_VERIFY(r.count(KVSdkEvent::NewRecordFile, EFBIG) == 1);
        QCOMPARE(r.ofType(KVSdkEvent::NewRecordFile).first().user, p.object);
        QCOMPARE(QKVAdapterStoplocalrecord(h, p.id, &first, &last, 0, 0), 0);
    }
    // Told once, by the event: the stop itself closed no file.
    QCOMPARE(QKVAdapterGetRecordEndRefusal(h, p.id), 0);
    QCOMPARE(r.count(KVSdkEvent::NewRecordFile, 0), 0);
    KVRecordFile played;
    QVERIFY(KVRecordFile::probe(path, &played));
    QVERIFY(played.frames > 0);
    QCOMPARE(first, played.firstUs);
    QVERIFY2(last > first && last <= played.lastUs,
             qPrintable(QStringLiteral("%1 %2 %3").arg(first).arg(last).arg(played.lastUs)));
    QKVAdapterStopPreview(h, p.object);
}

void TestAdapterMedia::killedRecordingStillPlays()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("killed.rf"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--record-until-killed"), path});
    QVERIFY(child.waitForStarted());
    qint64 firstSeen = 0, lastSeen = 0;
    QVERIFY(QTest::qWaitFor(
        [&]() {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("played ")) {
                    lastSeen = line.mid(7).toLongLong();
                    if (!firstSeen)
                        firstSeen = lastSeen;
                }
            }
            return firstSeen && lastSeen >= firstSeen + 2500000;
        }, kTestWaitMs));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(path, &info));
    QVERIFY(info.frames > 25);
    // Up to the last whole second before the kill.
    QVERIFY2(info.lastUs >= lastSeen - 1100000,
             qPrintable(QStringLiteral("file ends %1 ms before the kill")
                            .arg((lastSeen - info.lastUs) / 1000)));
}

void TestAdapterMedia::stoppedStreamPostsNothing()
{
    QTemporaryDir dir;
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QWidget w;
    w.resize(176, 144);
    w.show();
    const Preview p = startPreview(h, 2, 1, &r, &w);
    QTRY_VERIFY(r.count(KVSdkEvent::FrameDrawn, 0) > 0);
    const LocalRecordRequest a = recordRequest(dir.filePath("a.rf"));
    QCOMPARE(QKVAdapterStartlocalrecordEx(h, p.id, &a), 0);
    simFleet()->setRecordFileRule(1, 0);    // a 1012 at every key frame
    QCOMPARE(QKVAdapterStopPreview(h, p.object), 0);
    const int events = r.events.size();
    const qint64 painted = simFleet()->stream(p.id).painted;
    QTest::qWait(1300);
    QCOMPARE(r.events.size(), events);
    QCOMPARE(simFleet()->stream(p.id).painted, painted);
    // The file was closed by the stop.
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(dir.filePath("a.rf"), &info) || !QFile::exists(dir.filePath("a.rf")));
}

// With the decoding threads busy on other streams (a full grid), a stream's decode job waits
// in the pool; its stop must not wait for that job to come up.
void TestAdapterMedia::stopDoesNotWaitForABusyDecodePool()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QWidget w;
    w.resize(176, 144);
    w.show();
    KVDecodePool* pool = KVDecodePool::instance();
    const int threads = pool->maxThreadCount();
    // The pool's jobs hold the semaphores themselves: a job let go at the end may still be
    // inside acquire() when this function has returned and its stack is used again.
    const auto busy = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    std::atomic<bool> stopped{false};
    std::thread stopper;
    // Lets the pool and a stop still waiting go on whatever the checks found.
    struct Cleanup
    {
        QSemaphore& release;
        int threads;
        std::thread& stopper;
        ~Cleanup()
        {
            release.release(threads);
            if (stopper.joinable())
                stopper.join();
        }
    } cleanup{*release, threads, stopper};
    for (int i = 0; i < threads; ++i) {
        pool->start([busy, release]() {
            busy->release();
            release->acquire();
        });
    }
    // The pool wakes threads as its queue grows: some of the jobs run, the rest wait.
    QVERIFY(busy->tryAcquire(1, 10000));

    const Preview p = startPreview(h, 2, 1, &r, &w);
    QVERIFY(p.object);
    // A received unit has queued the stream's decode job behind the busy ones.
    QTRY_VERIFY(previewPlayed(p.id) > 0);
    stopper = std::thread([&]() {
        QKVAdapterStopPreview(h, p.object);
        stopped = true;
    });
    QTRY_VERIFY(stopped);
    QCOMPARE(simFleet()->stream(p.id).decoded, 0);
}

// The pump is woken for a new source only while it sleeps: one added while it delivers (here
// from inside a delivery, as a grid opening many streams does between rounds) is picked up when
// the round ends.
void TestAdapterMedia::sourceAddedDuringARoundIsServed()
{
    KVPacketSource::Settings settings;
    settings.loop = KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    QVERIFY(settings.loop);
    std::atomic<int> laterPackets{0};
    auto later = std::make_shared<KVPacketSource>(
        settings, [&laterPackets](const KVMediaPacket &) { ++laterPackets; });
    std::atomic<bool> added{false};
    auto first = std::make_shared<KVPacketSource>(settings, [&](const KVMediaPacket &) {
        if (!added.exchange(true))
            KVMediaPump::instance()->add(later);
    });
    KVMediaPump::instance()->add(first);
    QTRY_VERIFY(laterPackets.load() >= 3);
    KVMediaPump::instance()->remove(first);
    KVMediaPump::instance()->remove(later);
}

void TestAdapterMedia::lostStreamFreezes()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview a = startPreview(h, 0, 1, &r, nullptr);
    const Preview b = startPreview(h, 1, 1, &r, nullptr);
    QTRY_VERIFY(previewPlayed(a.id) > 0 && previewPlayed(b.id) > 0);
    simFleet()->loseStream(a.id);
    const qint64 frozen = previewPlayed(a.id);
    QVERIFY(waitPlayed(b.id, previewPlayed(b.id), 400000));
    QCOMPARE(previewPlayed(a.id), frozen);
    // A device going down freezes the rest; they stay frozen after it returns.
    simFleet()->deviceDown(kDvr4Name);
    const qint64 bFrozen = previewPlayed(b.id);
    simFleet()->deviceUp(kDvr4Name);
    QTRY_VERIFY(r.count(KVSdkEvent::Connection, 101) >= 2);
    QCOMPARE(previewPlayed(b.id), bFrozen);
    QCOMPARE(QKVAdapterStopPreview(h, a.object), 0);
    QCOMPARE(QKVAdapterStopPreview(h, b.object), 0);
}

void TestAdapterMedia::damagedLoopCacheIsRebuilt()
{
    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 64, 48, 5);
    QVERIFY(loop);
    QCOMPARE(loop->packets.size(), 20);
    QVERIFY(loop->packets.first().key);
    QVERIFY(!loop->extradata.isEmpty());
    const QString path = KVMediaLoop::cachePath(KVMediaLoop::Camera, 64, 48, 5);
    QVERIFY(QFile::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2);
    file.write("damage");
    file.close();
    const QDateTime damaged = QFileInfo(path).lastModified();
    KVMediaLoop::dropLoaded();
    const auto again = KVMediaLoop::get(KVMediaLoop::Camera, 64, 48, 5);
    QVERIFY(again);
    QCOMPARE(again->packets.size(), 20);
    QVERIFY(QFileInfo(path).lastModified() >= damaged);
    QImage picture = KVVideoDecoder::decodeRun(again->extradata, {again->packets[0].data});
    QCOMPARE(picture.size(), QSize(64, 48));
}

// The media loop cache is its owner's alone: folders 0700, files 0600, also those an older
// version left open to others.
void TestAdapterMedia::loopCacheIsOwnerOnly()
{
    const QString path = KVMediaLoop::cachePath(KVMediaLoop::Camera, 48, 32, 5);
    const QString folder = KVMediaLoop::cacheFolder();
    const QString parent = QFileInfo(folder).absolutePath();
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions openFolder =
        open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const bool older : {false, true}) {
        KVMediaLoop::dropLoaded();
        if (older) {
            // As an older version left them.
            QVERIFY(QFile::setPermissions(path, open));
            QVERIFY(QFile::setPermissions(folder, openFolder));
            QVERIFY(QFile::setPermissions(parent, openFolder));
        } else {
            QFile::remove(path);
        }
        QVERIFY(KVMediaLoop::get(KVMediaLoop::Camera, 48, 32, 5));
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(parent) & others, QFileDevice::Permissions());
    }
}

void TestAdapterMedia::soundTalkAndPtz()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    const Preview p = startPreview(h, 0, 0, &r, nullptr);
    QVERIFY(p.object);
    QKVAdapterPlayOpenSound(h, p.id, 0, 0);
    QVERIFY(simFleet()->stream(p.id).soundOn);
    QKVAdapterSetPlayVolume(h, p.id, 35, 1, 0);
    QCOMPARE(simFleet()->stream(p.id).volume, 35);
    QKVAdapterPlayCloseSound(h, p.id, 0, 0);
    QVERIFY(!simFleet()->stream(p.id).soundOn);
    QKVAdapterStopPreview(h, p.object);

    // Talk: a handle on devices that offer it, 1011/350 when the device ends it.
    EventRecorder talker;
    DualTalkRequest t{&talker, &talker};
    const quint32 talk = QKVAdapterStartDualtalk(h, &t);
    QVERIFY(talk != 0);
    QCOMPARE(QKVAdapterStartDualtalk(h, &t), quint32(0));     // one at a time
    simFleet()->endTalk(kDvr4Name);
    QTRY_COMPARE(talker.count(KVSdkEvent::DualTalk, 350), 1);
    QCOMPARE(talker.ofType(KVSdkEvent::DualTalk).first().user, static_cast<void*>(&talker));
    QCOMPARE(QKVAdapterStopDualtalk(h, talk), 0);
    const quint32 second = QKVAdapterStartDualtalk(h, &t);
    QVERIFY(second != 0 && second != talk);
    QCOMPARE(QKVAdapterStopDualtalk(h, second), 0);
    simFleet()->endTalk(kDvr4Name);
    QTest::qWait(50);
    QCOMPARE(talker.count(KVSdkEvent::DualTalk, 350), 1);
    EventRecorder cr;
    KVHANDLE camera = loggedIn(&cr, kCamera);
    QCOMPARE(QKVAdapterStartDualtalk(camera, &t), quint32(0));  // the camera has no talk

    // PTZ: the camera's view moves while a direction is held and returns to a preset.
    const auto view = simFleet()->ptzView(kCameraName, 0);
    QVERIFY(view);
    PtzControlRequest ptz = {0, 0, 0};
    QCOMPARE(QKVAdapterPTZControl(camera, 91, &(ptz = {0, 1, 0})), 0);
    QPointF start;
    double zoom = 0;
    view->current(&start, &zoom);
    QCOMPARE(QKVAdapterPTZControl(camera, 11, &(ptz = {0, 0, 100})), 0);
    QTRY_VERIFY((view->current(&start, &zoom), zoom > 1.3));
    QKVAdapterPTZControl(camera, 11, &(ptz = {0, 1, 100}));
    QCOMPARE(QKVAdapterPTZControl(camera, 4, &(ptz = {0, 0, 100})), 0);
    QPointF moved;
    QTRY_VERIFY((view->current(&moved, &zoom), moved.x() > start.x() + 0.05));
    QKVAdapterPTZControl(camera, 4, &(ptz = {0, 1, 100}));
    QKVAdapterPTZControl(camera, 93, &(ptz = {0, 1, 0}));
    view->current(&moved, &zoom);
    QCOMPARE(zoom, 1.0);
    QCOMPARE(moved, QPointF(0.5, 0.5));
    simFleet()->failOperation(QStringLiteral("PTZControl"), 1, kCameraName, 4, true);
    QCOMPARE(QKVAdapterPTZControl(camera, 4, &(ptz = {0, 0, 100})), 1);
    QCOMPARE(simFleet()->calls(QStringLiteral("PTZControl")).size(), 7);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--record-until-killed")
        return recordUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestAdapterMedia test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_adaptermedia.moc"
