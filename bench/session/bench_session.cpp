// The session of a busy operator: the main window and three detached windows, each with a live
// page of 64 open cells (256 channels of one logged-in simulated recorder). Saving it when the
// client closes, and restoring it at the next start until every cell is bound again; the 600 ms
// the grids wait before reopening their cells is left out of the restore figure.
#include "BenchHome.h"
#include "BenchFigure.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVMediaLoop.h"
#include "KVSessionFile.h"
#include "KVSimFleet.h"
#include "KVSkin.h"
#include "KVUser.h"
#include "KVVideoScreen.h"
#include "LocalTimeZone.h"
#include "Model_ServiceLocator.h"
#include "ModelTestEnv.h"
#include "PageRegistrations.h"
#include "PreviewStreamCloser.h"
#include "PreviewVideoFrame.h"
#include "QKVAdapter.h"
#include "StartupFonts.h"
#include "StartupHeap.h"
#include "Widget_MainView.h"
#include "Window_Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>
#include <time.h>

namespace {
constexpr int kWindows = 4;
constexpr int kCells = 64;
constexpr int kChannels = 16;
constexpr qint64 kFirstChannelId = 5000;
constexpr qint64 kFirstGroupDeviceId = 500;

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<KVVideoScreen *> liveGrids()
{
    QList<KVVideoScreen *> grids;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        for (Widget_MainView *page : w->findChildren<Widget_MainView *>())
            grids.append(page->grid());
    }
    return grids;
}

// Pages of fresh memory the calling thread has touched so far. On a virtual machine each one
// can cost several microseconds, and a restore touches thousands (windows' backing stores,
// widgets): the count tells a slow machine from more work.
long threadPageFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The GUI thread's processor time: what the restore costs it, whatever else the machine runs.
double threadCpuMs()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int boundCells(const QList<KVVideoScreen *> &grids)
{
    int bound = 0;
    for (KVVideoScreen *grid : grids) {
        for (PreviewVideoFrame *cell : grid->cells())
            bound += cell->channel() ? 1 : 0;
    }
    return bound;
}

// The recorder's row, under the ID the database gives it.
bool storeDevice(KVDevice *device)
{
    device->ID = ModelTestEnv::insertRow(
        "INSERT INTO TDevice (Name, Address, Port, User, ChannelNum) VALUES (?, ?, ?, ?, ?)",
        {device->Name, device->Address, device->Port, device->User, device->ChannelNum});
    return device->ID >= 0;
}

// A group device's row and its channels' rows, under the IDs the bench gives them.
bool storeGroupDevice(const KVGroupDevice *node)
{
    bool ok = ModelTestEnv::insertRow("INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID, "
                                      "OrderNum) VALUES (?, ?, ?, ?, ?)",
                                      {node->ID, QStringLiteral("Bench %1").arg(node->ID),
                                       node->DeviceID, node->GroupID, node->ID})
              >= 0;
    for (const KVGroupChannel *c : node->groupChannels()) {
        ok = ok && ModelTestEnv::insertRow("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, "
                                           "\"NO\", OrderNum) VALUES (?, ?, ?, ?, ?)",
                                           {c->ID, c->Name, node->ID, c->NO, c->NO})
                       >= 0;
    }
    return ok;
}

// One window with a live page whose 64 cells show channels from the given first ID on.
WindowStatus windowWithLivePage(bool main, int index)
{
    MainViewStatus grid;
    grid.screenIndex = Widget_MainView::layoutForChannels(kCells, kCells);
    for (int c = 0; c < kCells; ++c) {
        StreamStatus s;
        s.groupChannelID = kFirstChannelId + index * kCells + c;
        s.videoIndex = c;
        s.isCurSelected = c == 0;
        grid.streams.append(s);
    }
    ViewStatus live;
    live.viewType = 1;
    live.order = main ? 1 : 0;
    live.isCurView = true;
    live.mainViews.append(grid);
    WindowStatus w;
    w.isMainWindow = main;
    w.geometry = QRect(20 * index, 20 * index, 1024, 768);
    w.maxTabIndex = main ? 1 : 0;
    if (main)
        w.views.append(ViewStatus()); // the control panel
    w.views.append(live);
    return w;
}
} // namespace

int main(int argc, char **argv)
{
    // As the client does at its start: the restore is the start-up burst the room is for.
    StartupHeap::reserve();
    LocalTimeZone::pin();
    QTemporaryDir home;
    BenchHome::prepare(home);
    QApplication app(argc, argv);
    StartupFonts::warmUp();
    // Styled as the client is: re-styling the cells and pages is part of a restore's work.
    if (!KVSkin::apply(&app))
        BenchFigure::fail("the style sheet is missing");
    BenchHome::freshUserDatabase();
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    BenchFigure::require(ModelTestEnv::insertRow("INSERT INTO TUser (ID, Name, Password, Type) "
                                                 "VALUES (?, 'bench', '', ?)",
                                                 {user->ID, int(user->Type)})
                             >= 0,
                         "the operator could not be stored");
    Model_ServiceLocator::setCurrentUser(user);
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    auto *registry = new Model_ServiceLocator;
    registry->initBaseModels();
    registry->initModels();
    registerPages();
    KVConfig::instance()->m_liveViewStatus.setBool(true);

    KVDevice device;
    device.Name = QStringLiteral("192.168.77.12");
    device.Address = device.Name;
    device.Port = 7070;
    device.User = QStringLiteral("admin");
    device.Password = QStringLiteral("admin123");
    device.ChannelNum = kChannels;
    device.login();
    for (int i = 0; i < 300 && device.status() != KVDevice::LoggedIn; ++i)
        spin(10);
    if (device.status() != KVDevice::LoggedIn)
        BenchFigure::fail("the recorder did not log in");
    // 16 group devices of 16 channels on the one recorder: the 256 channels of the session,
    // stored as an operator's are, so the log rows of their cells name rows that exist.
    KVGroup *group = Model_ServiceLocator::getGroupsModel()->addGroup(QStringLiteral("Bench"));
    BenchFigure::require(group && storeDevice(&device), "the recorder could not be stored");
    for (int d = 0; d < kWindows * kCells / kChannels; ++d) {
        auto *node = new KVGroupDevice(&device, quint16(d), group);
        node->ID = kFirstGroupDeviceId + d;
        node->DeviceID = device.ID;
        node->GroupID = group->ID;
        group->groupDevices().append(node);
        for (int no = 0; no < kChannels; ++no) {
            auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), 0,
                                         quint16(no), node);
            c->ID = kFirstChannelId + d * kChannels + no;
            c->m_device = &device;
            c->setPreviewState(KVGroupChannel::Idle, false);
            node->groupChannels().append(c);
        }
        BenchFigure::require(storeGroupDevice(node), "the channels could not be stored");
    }

    // The simulated cameras' H.264 loops are ready before the measure (the fleet starts making
    // them in the background): encoding them is a camera's work, not the client's, and a real
    // camera does not do it on this machine.
    KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    KVMediaLoop::get(KVMediaLoop::Camera, 704, 576, 25);

    QList<WindowStatus> session;
    for (int w = 0; w < kWindows; ++w)
        session.append(windowWithLivePage(w == 0, w));
    saveUiStatus(session);

    // Restore: the windows and pages, then the grids' reopening once their timers run out.
    QElapsedTimer timer;
    const long faultsBefore = threadPageFaults();
    const double cpuBefore = threadCpuMs();
    timer.start();
    auto *window = new Window_Main;
    window->setAskBeforeClose(false);
    const double buildMs = timer.nsecsElapsed() / 1e6;
    const QList<KVVideoScreen *> grids = liveGrids();
    // The grids' 600 ms wait is cut short: what is measured is the work, not the wait.
    for (KVVideoScreen *grid : grids) {
        for (QTimer *t : grid->findChildren<QTimer *>()) {
            if (t->isActive() && t->isSingleShot() && t->interval() == 600)
                t->start(0);
        }
    }
    timer.start();
    while (boundCells(grids) < kWindows * kCells && timer.elapsed() < 10000)
        QCoreApplication::processEvents();
    const double reopenMs = timer.nsecsElapsed() / 1e6;
    const long restoreFaults = threadPageFaults() - faultsBefore;
    const double restoreCpuMs = threadCpuMs() - cpuBefore;
    const int bound = boundCells(grids);
    if (grids.size() != kWindows || bound != kWindows * kCells)
        BenchFigure::fail("%d live grids, %d cells bound", int(grids.size()), bound);

    // Save, as the close sequence does, with every cell open.
    timer.start();
    window->saveSession();
    const double saveMs = timer.nsecsElapsed() / 1e6;
    const QList<WindowStatus> saved = loadUiStatus();
    int savedCells = 0;
    for (const WindowStatus &w : saved) {
        for (const ViewStatus &v : w.views) {
            for (const MainViewStatus &m : v.mainViews)
                savedCells += int(m.streams.size());
        }
    }
    if (saved.size() != kWindows || savedCells != kWindows * kCells)
        BenchFigure::fail("saved %d windows, %d cells", int(saved.size()), savedCells);
    BenchFigure::print(QStringLiteral("save, 4 windows and 4 x 64 cells"),
                       saveMs, "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("restore to all cells bound after the timer"),
                       buildMs + reopenMs, "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("restore, windows and pages built"),
                       buildMs, "ms", BenchFigure::Kind::UserWait, 1);
    // The first pass of the event loop after the build: the windows laid out and painted and
    // the four grids' 256 cells opened.
    BenchFigure::print(QStringLiteral("restore, first paint and all cells bound after the build"),
                       reopenMs, "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("restore, the GUI thread's processor time"),
                       restoreCpuMs, "ms", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("restore, fresh pages touched by the GUI thread"),
                       double(restoreFaults), "pages", BenchFigure::Kind::Other, 0);

    // The ordinary teardown of 256 playing cells, outside the event loop: the main window,
    // then the detached windows it leaves. What the user waits for is the windows gone; their
    // streams stop from the event loop afterwards.
    timer.start();
    delete window;
    QList<QWidget *> detached;
    for (KVVideoScreen *grid : liveGrids()) {
        if (!detached.contains(grid->window()))
            detached.append(grid->window());
    }
    qDeleteAll(detached);
    BenchFigure::print(QStringLiteral("teardown, 256 playing cells"),
                       timer.nsecsElapsed() / 1e6, "ms", BenchFigure::Kind::UserWait, 1);
    // The streams then stop from the event loop, input served between the slices.
    const int handedOver = PreviewStreamCloser::pendingCount();
    timer.start();
    while (PreviewStreamCloser::pendingCount() > 0 && timer.elapsed() < 20000)
        QCoreApplication::processEvents();
    if (PreviewStreamCloser::pendingCount() > 0)
        BenchFigure::fail("%d streams did not stop", PreviewStreamCloser::pendingCount());
    BenchFigure::print(QStringLiteral("teardown, %1 streams stopped from the event loop after")
                           .arg(handedOver),
                       timer.nsecsElapsed() / 1e6, "ms", BenchFigure::Kind::Other, 1);
    return 0;
}
