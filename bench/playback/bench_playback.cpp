// Local playback cost: 16 record files of the main stream played at once in a grid of
// widgets, at x1 and at x16 (key frames only), and the latency of a seek: from
// SetPlayTimePosEx to the first frame of that moment painted in the window.

#include "BenchCosts.h"
#include "BenchFigure.h"
#include "KVMediaLoop.h"
#include "KVRecordWriter.h"
#include "KVSimFleet.h"
#include "QKVAdapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

using BenchCosts::cpuSeconds;

// Writes 16 record files from one looped camera stream, plays them all in a window grid and reads
// the fleet's per-play counters to see what was painted. Frame rates and CPU come from the change
// in totals over a stretch of event processing, first at x1 and then at x16. After that all plays
// return to x1 and 20 seeks are timed one at a time. Everything runs on the GUI thread, so each
// wait has to keep processing events.
const int plays = 16;
const int fileSeconds = 30;
// In microseconds, the unit of the packet times and the seek targets.
const qint64 firstUs = 1700000000LL * 1000000;

// Handed to every play as its receiver and user, and ignores the custom events it gets. It must
// outlive the plays, which are stopped before main returns.
class Receiver : public QObject
{
protected:
    void customEvent(QEvent*) override {}
};

bool writeFile(const QString& path, const KVMediaLoop& loop)
{
    KVRecordWriter writer;
    if (!writer.open(path, {loop.extradata, loop.width, loop.height, loop.fps}))
        return false;
    // The packets repeat when the loop runs out, but the time is taken from the running k and so
    // keeps rising across the seam. At 25 frames a second this writes 750 packets.
    for (int k = 0; k < fileSeconds * loop.fps; ++k) {
        const KVMediaLoop::Packet& p = loop.packets[k % loop.packets.size()];
        KVMediaPacket packet;
        packet.data = p.data;
        packet.key = p.key;
        packet.deviceUs = firstUs + loop.frameUs(k);
        if (!writer.write(packet))
            return false;
    }
    // The result of closing counts too, so a file that could not be finished is reported as not
    // written.
    return writer.close();
}

// Waits without sleeping, so that painting and other events go on during the wait.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

qint64 paintedTotal(const QList<quint32>& ids)
{
    qint64 n = 0;
    for (quint32 id : ids)
        n += KVSimFleet::instance()->play(id).painted;
    return n;
}

// Frames painted per second over all plays and the CPU they took, over `ms`.
void measure(const char* name, const QList<quint32>& ids, int ms)
{
    // Only differences are used, so frames painted before this point do not matter.
    const qint64 painted0 = paintedTotal(ids);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(ms);
    // The time that really passed, since the last round of events can run beyond ms.
    const double seconds = wall.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    const double fps = (paintedTotal(ids) - painted0) / seconds;
    BenchFigure::print(QStringLiteral("%1_frames_shown").arg(QString::fromUtf8(name)),
                       fps, "frames/s", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("%1_frames_shown_per_play").arg(QString::fromUtf8(name)),
                       fps / ids.size(), "frames/s", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("%1_cpu").arg(QString::fromUtf8(name)),
                       100.0 * cpu / seconds, "% of one core", BenchFigure::Kind::Other, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QKVAdapterInit();
    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 704, 576, 25);
    if (!loop)
        BenchFigure::fail("no H.264 loop");
    QTemporaryDir dir;
    QWidget grid;
    auto* layout = new QGridLayout(&grid);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> cells;
    for (int k = 0; k < plays; ++k) {
        auto* cell = new QWidget;
        cell->setMinimumSize(320, 256);
        // Four to a row: k = 6 lands in row 1, column 2.
        layout->addWidget(cell, k / 4, k % 4);
        cells.append(cell);
    }
    grid.resize(4 * 321, 4 * 257);
    grid.show();

    Receiver receiver;
    QList<void*> handles;
    QList<quint32> ids;
    for (int k = 0; k < plays; ++k) {
        // Even plays use .rf and odd ones .avi, so eight files of each extension run together.
        const QString path =
            dir.filePath(QStringLiteral("f%1.%2").arg(k).arg(k % 2 ? "avi" : "rf"));
        if (!writeFile(path, *loop))
            BenchFigure::fail("cannot write %s", qPrintable(path));
        PlayWindowRecord window;
        window.surface = cells[k];
        window.option = 320;
        LocalPlayFileRecord file;
        file.receiver = &receiver;
        file.user = &receiver;
        // Cuts a path that is too long for the field and always ends it with a zero byte.
        qstrncpy(file.path, path.toUtf8().constData(), sizeof file.path);
        void* h = QKVAdapterStartLocalPlayHandle(0, &window, &file);
        if (!h)
            BenchFigure::fail("cannot play %s", qPrintable(path));
        handles.append(h);
        // Read after the start call, which was given the record by pointer.
        ids.append(file.port);
    }
    // Lets the plays get going before anything is counted.
    spin(500);
    BenchFigure::print(QStringLiteral("plays"),
                       double(plays), "files", BenchFigure::Kind::Other, 0);
    printf("picture: %dx%d pixels\n", loop->width, loop->height);
    measure("x1", ids, 5000);
    for (int k = 0; k < plays; ++k)
        QKVAdapterSetPlayMode(handles[k], ids[k], 19, 256, nullptr, 0);
    spin(200);
    measure("x16", ids, 1500);

    // Seeks on one play while the others run at x1.
    for (int k = 0; k < plays; ++k) {
        QKVAdapterSetPlayMode(handles[k], ids[k], 1, 256, nullptr, 0);
        // Back to the first frame, so that the whole file lies ahead of the seeks.
        QKVAdapterSetPlayTimePosEx(handles[k], ids[k], firstUs);
    }
    spin(300);
    QList<double> latencies;
    for (int n = 0; n < 20; ++n) {
        // Mid-second moments, so each seek decodes forward from a key frame.
        const qint64 target = firstUs + (qint64(n * 7 % 25) * 1000 + 520) * 1000;
        const int k = n % plays;
        QElapsedTimer t;
        t.start();
        QKVAdapterSetPlayTimePosEx(handles[k], ids[k], target);
        // Ends at the first painted frame at or past the target. A seek that never gets there is
        // recorded as about 5000 ms.
        while (KVSimFleet::instance()->play(ids[k]).paintedFrameUs < target && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    // With 20 sorted values this takes the one at index 10, the upper of the two middle ones.
    BenchFigure::print(QStringLiteral("seek_latency_median"),
                       latencies[latencies.size() / 2], "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("seek_latency_worst"),
                       latencies.last(), "ms", BenchFigure::Kind::UserWait, 1);

    // Every play is stopped before the adapter is released.
    for (void* h : handles)
        QKVAdapterStopLocalPlayHandle(h);
    QKVAdapterRelease();
    return 0;
}
