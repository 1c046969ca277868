// Live grid cost: 16, 36 and 64 sub streams of the simulated fleet in a grid of widgets for
// ten seconds each, against the bare cost of the same work (libavcodec decoding the same
// packets, QPainter drawing a picture of the cell's size).

#include "BenchCosts.h"
#include "KVMediaLoop.h"
#include "KVSimFleet.h"
#include "QKVAdapter.h"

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

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void print(const char* figure, int count, double value, const char* unit)
{
    printf("%s_%d: %.2f %s\n", figure, count, value, unit);
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    KVSimFleet* fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->setLoginDelay(1);
    QKVAdapterInit();

    Receiver receiver;
    QList<KVHANDLE> handles;
    QList<int> channels;
    const QList<QPair<const char*, int>> devices = {
        {"192.168.77.12", 16}, {"192.168.77.14", 16}, {"192.168.77.11", 4}};
    for (const auto& d : devices) {
        KVConnectionInfo info;
        info.address = d.first;
        info.port = 7070;
        info.userName = "admin";
        info.password = "admin123";
        info.receiver = &receiver;
        handles.append(QKVAdapterConnectionStartEx(0, &info));
        channels.append(d.second);
    }
    wait(200);

    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    if (!loop) {
        printf("error: no H.264 loop\n");
        return 1;
    }
    const double decodeUs = bareDecodeUs(*loop);
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                            : 10;

    for (int count : {16, 36, 64}) {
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
        QList<void*> previews;
        QList<quint32> ids;
        for (int k = 0; k < count; ++k) {
            const int d = k % handles.size();
            PreviewRequest request;
            request.channel = quint32((k / handles.size()) % channels[d]);
            request.stream = 1;
            request.receiver = &receiver;
            request.user = &receiver;
            PreviewWindow w;
            w.widget = cells[k];
            void* p = QKVAdapterStartPreview(handles[d], &request, &w);
            previews.append(p);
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
        const double cpu = cpuSeconds() - cpu0;
        const double wallS = wall.elapsed() / 1000.0;
        totals(&p1, &dr1, &de1);
        const double rss = residentMb();
        for (int k = 0; k < count; ++k)
            QKVAdapterStopPreview(handles[k % handles.size()], previews[k]);

        const qint64 painted = p1 - p0;
        const qint64 decoded = de1 - de0;
        const double blitUs = bareBlitUs(cell);
        print("painted_per_stream", count, painted / wallS / count, "frames/s");
        print("dropped", count, decoded > 0 ? 100.0 * (dr1 - dr0) / decoded : 0, "%");
        print("cpu", count, 100.0 * cpu / wallS, "% of one core");
        print("resident", count, rss, "MB");
        print("client_cost_per_frame", count, painted > 0 ? cpu * 1e6 / painted : 0, "us");
        print("bare_decode_per_frame", count, decodeUs, "us");
        print("bare_blit_per_frame", count, blitUs, "us");
        print("cost_ratio", count,
              painted > 0 ? (cpu * 1e6 / painted) / (decodeUs + blitUs) : 0, "x");
    }
    for (KVHANDLE h : handles)
        QKVAdapterConnectionStop(h);
    QKVAdapterRelease();
    return 0;
}
