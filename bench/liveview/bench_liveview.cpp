// Live grid cost: 16, 36 and 64 sub streams of the simulated fleet in a grid of widgets for
// ten seconds each, against the bare cost of the same work (libavcodec decoding the same
// packets, QPainter drawing a picture of the cell's size). The simulated devices run in the
// same process: their share, measured with the same streams received without a window, is
// taken out of the client's cost. The devices' H.264 loop is encoded (or read from the cache)
// once before anything is measured: during the spans they only pace and hand over packets.
// The machine is shared, so the bare decode is timed again beside every span rather than once
// at the start: a load that changes between the two would otherwise show in the ratio.

#include "BenchFigure.h"
#include "BenchResident.h"
#include "BenchCosts.h"
#include "KVMediaLoop.h"
#include "KVSimFleet.h"
#include "QKVAdapter.h"
#include "StartupHeap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace {

using BenchCosts::bareBlitUs;
using BenchCosts::bareDecodeUs;
using BenchCosts::cpuSeconds;

class Receiver : public QObject
{
protected:
    void customEvent(QEvent*) override {}
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void print(const char* figure, int count, double value, const char* unit)
{
    // Rates and CPU shares of the live streams: none is a wait.
    BenchFigure::print(QStringLiteral("%1_%2").arg(QString::fromUtf8(figure)).arg(count), value,
                       unit, BenchFigure::Kind::Other, 2);
}

} // namespace

int main(int argc, char** argv)
{
    // The client's heap set-up: the start-up room, then the steady thresholds the grids run on.
    StartupHeap::reserve();
    QApplication app(argc, argv);
    KVSimFleet* fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->setLoginDelay(1);
    QKVAdapterInit();

    Receiver receiver;
    QList<KVHANDLE> handles;
    // Every channel with a camera of three recorders (an IP channel without one has no stream).
    QList<QPair<KVHANDLE, int>> sources;
    const QList<QPair<const char*, QString>> devices = {
        {"192.168.77.12", QStringLiteral("Warehouse DVR 16")},
        {"192.168.77.14", QStringLiteral("Office Hybrid 16")},
        {"192.168.77.11", QStringLiteral("Shop DVR 4")}};
    for (const auto& d : devices) {
        KVConnectionInfo info;
        info.address = d.first;
        info.port = 7070;
        info.userName = "admin";
        info.password = "admin123";
        info.receiver = &receiver;
        handles.append(QKVAdapterConnectionStartEx(0, &info));
        const QVector<KVChannelStatus> status = fleet->device(d.second).channels;
        for (int ch = 0; ch < status.size(); ++ch) {
            if (status.at(ch).state == 2)
                sources.append(qMakePair(handles.last(), ch));
        }
    }
    wait(200);
    StartupHeap::settle();

    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    if (!loop)
        BenchFigure::fail("no H.264 loop");
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                            : 10;

    struct Span
    {
        double cpuS = 0;
        double wallS = 0;
        qint64 painted = 0;
        qint64 dropped = 0;
        qint64 decoded = 0;
        double residentMb = 0;
    };
    // `count` sub streams for the measured span, painted into a grid of cells or, without
    // cells, only received: what the simulated devices themselves cost.
    auto measure = [&](int count, const QList<QWidget*>& cells, Span* span) {
        QList<QPair<KVHANDLE, void*>> previews;
        QList<quint32> ids;
        for (int k = 0; k < count; ++k) {
            // Spread over the devices: stream k takes the sources in turn.
            const auto& source = sources.at(k % sources.size());
            PreviewRequest request;
            request.channel = quint32(source.second);
            request.stream = 1;
            request.receiver = &receiver;
            request.user = &receiver;
            PreviewWindow w;
            w.widget = cells.isEmpty() ? nullptr : cells[k];
            void* p = QKVAdapterStartPreview(source.first, &request, &w);
            if (!p)
                return false;
            previews.append(qMakePair(source.first, p));
            ids.append(kvAdapterObjectId(p));
        }
        // Settle, then measure a clean span.
        wait(1000);
        auto totals = [&](qint64* painted, qint64* dropped, qint64* decoded) {
            *painted = *dropped = *decoded = 0;
            for (quint32 id : ids) {
                const KVSimFleet::StreamInfo s = fleet->stream(id);
                *painted += s.painted;
                *dropped += s.dropped;
                *decoded += s.decoded;
            }
        };
        qint64 p0, dr0, de0, p1, dr1, de1;
        totals(&p0, &dr0, &de0);
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        wait(seconds * 1000);
        span->cpuS = cpuSeconds() - cpu0;
        span->wallS = wall.elapsed() / 1000.0;
        totals(&p1, &dr1, &de1);
        span->residentMb = BenchResident::megabytes();
        for (const auto& p : std::as_const(previews))
            QKVAdapterStopPreview(p.first, p.second);
        span->painted = p1 - p0;
        span->dropped = dr1 - dr0;
        span->decoded = de1 - de0;
        return true;
    };

    // BENCH_COUNTS (e.g. "64") runs only some of the grids, for profiling one of them.
    QList<int> counts = {16, 36, 64};
    const QByteArray only = qgetenv("BENCH_COUNTS");
    if (!only.isEmpty()) {
        counts.clear();
        for (const QByteArray& c : only.split(',')) {
            const int n = c.toInt();
            if (n == 16 || n == 36 || n == 64)
                counts.append(n);
        }
    }
    for (int count : std::as_const(counts)) {
        const int side = count == 16 ? 4 : (count == 36 ? 6 : 8);
        const QSize cell(1280 / side, 960 / side);
        QWidget window;
        auto* grid = new QGridLayout(&window);
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        QList<QWidget*> cells;
        for (int k = 0; k < count; ++k) {
            auto* w = new QWidget;
            w->setFixedSize(cell);
            grid->addWidget(w, k / side, k % side);
            cells.append(w);
        }
        window.show();
        Span shown;
        Span received;
        const double decodeBeforeUs = bareDecodeUs(*loop);
        const bool started = measure(count, cells, &shown);
        const double decodeUs = (decodeBeforeUs + bareDecodeUs(*loop)) / 2;
        if (!started || !measure(count, {}, &received))
            BenchFigure::fail("a stream of %d did not start", count);
        if (received.decoded != 0)
            BenchFigure::fail("windowless streams decoded");
        const qint64 painted = shown.painted;
        const double blitUs = bareBlitUs(cell);
        const double totalUs = painted > 0 ? shown.cpuS * 1e6 / painted : 0;
        // The simulated devices' share (pacing and handing over the packets) is the cost of
        // the same streams received without a window; the client's is the rest.
        const double deviceUs =
            painted > 0 ? received.cpuS / received.wallS * shown.wallS * 1e6 / painted : 0;
        const double clientUs = qMax(0.0, totalUs - deviceUs);
        print("painted_per_stream", count, painted / shown.wallS / count, "frames/s");
        print("dropped", count,
              shown.decoded > 0 ? 100.0 * shown.dropped / shown.decoded : 0, "%");
        print("cpu", count, 100.0 * shown.cpuS / shown.wallS, "% of one core");
        print("resident", count, shown.residentMb, "MB");
        print("process_cost_per_frame", count, totalUs, "us");
        print("simulated_device_cost_per_frame", count, deviceUs, "us");
        print("client_cost_per_frame", count, clientUs, "us");
        print("bare_decode_per_frame", count, decodeUs, "us");
        print("bare_blit_per_frame", count, blitUs, "us");
        print("cost_ratio", count, clientUs / (decodeUs + blitUs), "x");
    }
    for (KVHANDLE h : handles)
        QKVAdapterConnectionStop(h);
    QKVAdapterRelease();
    return 0;
}
