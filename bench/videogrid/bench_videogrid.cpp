// The live grid's own cost: switching to the 64-cell layout and turning a page with 64 open
// cells, then 64 live sub streams of the default fleet at 25 fps in the grid's cells for a
// span (BENCH_SECONDS, 10 by default): frames dropped, and the client's CPU per painted frame
// against the bare work of that frame (decoding its packet and one QPainter blit of the cell).
#include "AppNames.h"
#include "BenchFigure.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "BenchCosts.h"
#include "KVMediaLoop.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayout.h"
#include "KVVideoScreenLayoutManager.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "QKVAdapter.h"
#include "UserSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using BenchCosts::bareBlitUs;
using BenchCosts::bareDecodeUs;
using BenchCosts::cpuSeconds;

// Waits by running a nested event loop instead of sleeping, so timers, queued signals and repaints
// go on during the wait.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sorts its own copy, so the caller's order stays. An even count yields the upper of the two
// middle values: for 40 runs that is index 20, the 21st smallest. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The first layout with exactly this many cells, or null when the manager has none; main checks
// for null before using one.
KVVideoScreenLayout *layoutOf(int cells)
{
    for (int i = 0; i < KVVideoScreenLayoutManager::LayoutCount; ++i) {
        KVVideoScreenLayout *l = KVVideoScreenLayoutManager::instance()->layoutAt(i);
        if (l->screenCount() == cells)
            return l;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Home and settings root are redirected before QApplication and the client's objects exist, so
    // that what they read or write lands in the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    homeDirOverride() = home.path();
    setUserSettingsRoot(home.filePath(QStringLiteral("config")));
    QApplication app(argc, argv);
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();

    // 16 + 16 + 32 channels: the recorder, the hybrid recorder and the NVR of the default fleet.
    const QList<QPair<const char *, int>> sites = {
        {"192.168.77.12", 16}, {"192.168.77.14", 16}, {"192.168.77.13", 32}};
    // Nodes and channels hold raw pointers to these devices. Declared first, the devices are
    // destroyed after the nodes on a normal return from main.
    std::vector<std::unique_ptr<KVDevice>> devices;
    std::vector<std::unique_ptr<KVGroupDevice>> nodes;
    QList<KVGroupChannel *> channels;
    for (const auto &s : sites) {
        auto device = std::make_unique<KVDevice>();
        device->Name = QString::fromLatin1(s.first);
        device->Address = QString::fromLatin1(s.first);
        device->Port = 7070;
        device->User = QStringLiteral("admin");
        device->Password = QStringLiteral("admin123");
        device->ChannelNum = quint32(s.second);
        device->login();
        // The login is awaited by polling, with the event loop running in between: up to 300 waits
        // of 10 ms, about three seconds, before the site counts as failed.
        for (int i = 0; i < 300 && device->status() != KVDevice::LoggedIn; ++i)
            spin(10);
        if (device->status() != KVDevice::LoggedIn)
            BenchFigure::fail("%s did not log in", s.first);
        auto node = std::make_unique<KVGroupDevice>(device.get(), 0, nullptr);
        // Channel numbers start at 0 and names at 1, so number 0 is CH1. The flat channels list
        // gathers all sites in order, 16 + 16 + 32 = 64 entries, one for each cell of the largest
        // layout.
        for (int no = 0; no < s.second; ++no) {
            auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), 0,
                                         quint16(no), node.get());
            c->m_device = device.get();
            c->StreamType = 1;
            node->groupChannels().append(c);
            channels << c;
        }
        // Moving the unique_ptr leaves the device itself where it is, so the pointers already
        // given to the node and channels stay valid.
        devices.push_back(std::move(device));
        nodes.push_back(std::move(node));
    }

    KVVideoScreenLayout *four = layoutOf(4);
    KVVideoScreenLayout *sixteen = layoutOf(16);
    KVVideoScreenLayout *all = layoutOf(64);
    if (!four || !sixteen || !all)
        BenchFigure::fail("no 4, 16 or 64-cell layout");
    KVVideoScreen grid;
    grid.resize(1280, 960);
    grid.setLayout(*four);
    grid.show();
    spin(50);

    QElapsedTimer timer;
    QList<double> switchMs;
    for (int i = 0; i < 40; ++i) {
        // Going back to 4 cells and handling its events happens before the clock starts, so only
        // the way up to 64 is timed, including the events it has queued.
        grid.setLayout(*four);
        QCoreApplication::processEvents();
        timer.start();
        grid.setLayout(*all);
        QCoreApplication::processEvents();
        switchMs << timer.nsecsElapsed() / 1e6;
    }
    BenchFigure::print(QStringLiteral("layout switch to 64 cells"),
                       median(switchMs), "ms", BenchFigure::Kind::UserWait, 2);

    // The last switch above left the 64-cell layout in place. The cells get their channels there,
    // and the 16-cell layout then spreads them over 64 / 16 = 4 pages.
    for (int k = 0; k < 64; ++k)
        grid.cells().at(k)->setChannel(channels.at(k));
    grid.setLayout(*sixteen);
    spin(500);
    QList<double> pageMs;
    for (int i = 0; i < 40; ++i) {
        timer.start();
        grid.nextScreenPage();
        QCoreApplication::processEvents();
        pageMs << timer.nsecsElapsed() / 1e6;
    }
    BenchFigure::print(QStringLiteral("page turn over 64 open cells"),
                       median(pageMs), "ms", BenchFigure::Kind::UserWait, 2);

    grid.setLayout(*all);
    // A second for the streams to get going in the full layout before anything is counted.
    spin(1000);
    // Without a loop the decode cost is 0 and the ratio below compares against the blit alone.
    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    const double decodeUs = loop ? bareDecodeUs(*loop) : 0;
    const QSize cellSize = grid.cells().at(0)->size();
    // An unset, non-numeric, zero or negative BENCH_SECONDS falls back to 10.
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                            : 10;
    // Sums the stream counters over all 64 cells. The span's own figures are the difference of two
    // such sums, so frames from before it drop out.
    auto totals = [&](qint64 *painted, qint64 *dropped) {
        *painted = *dropped = 0;
        for (int k = 0; k < 64; ++k) {
            const KVSimFleet::StreamInfo s = fleet->stream(grid.cells().at(k)->pane()->playerHandle());
            *painted += s.painted;
            *dropped += s.dropped;
        }
    };
    qint64 p0, d0, p1, d1;
    totals(&p0, &d0);
    // The CPU clock is read inside the two totals() calls, and the bare costs are measured outside
    // the span, so none of that work is charged to the client.
    const double cpu0 = cpuSeconds();
    spin(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    totals(&p1, &d1);
    const double blitUs = bareBlitUs(cellSize);
    const qint64 painted = p1 - p0;
    BenchFigure::print(QStringLiteral("64 live cells at 25 fps: dropped frames"),
                       double(d1 - d0), "frames", BenchFigure::Kind::Other, 0);
    // 16000 frames painted in 10 seconds make 16000 / 10 / 64 = 25 frames/s per cell.
    BenchFigure::print(QStringLiteral("64 live cells at 25 fps: painted per cell"),
                       double(painted) / seconds / 64, "frames/s", BenchFigure::Kind::Other, 1);
    // The bare work of a frame is its decode and one blit of the cell's size.
    const double ratio = painted > 0 && decodeUs + blitUs > 0
                             ? (cpu * 1e6 / painted) / (decodeUs + blitUs)
                             : 0;
    BenchFigure::print(QStringLiteral("client cost per painted frame vs bare blit: ratio"), ratio,
                       "x", BenchFigure::Kind::Other, 2);
    // Previews stop before their devices log out, and the nodes go while the devices they point to
    // still exist; the adapter is released after both.
    grid.stopAllPreview();
    for (auto &d : devices)
        d->logout(true);
    nodes.clear();
    QKVAdapterRelease();
    Model_ServiceLocator::setCurrentUser(nullptr);
    return 0;
}
