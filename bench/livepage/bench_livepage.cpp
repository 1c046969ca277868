// The live page's walks over a large tree: opening every group of 256 recorders (16 channels
// each, 4096 channels, of which the grid takes its 64) and preparing a device's menu over 4096
// channels. The recorders share one logged-in simulated recorder, so the cost measured is the
// client's walk and its 64 stream starts, not 256 logins.
#include "AppNames.h"
#include "BenchFigure.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayoutManager.h"
#include "MainViewTree.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideoFrame.h"
#include "QKVAdapter.h"
#include "UserSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDevices = 256;
constexpr int kChannels = 16;

// Waits by running an event loop, not by sleeping, so queued signals, timers and paint events are
// delivered in the meantime.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Takes the list by value because it sorts it. An even count gives the upper of the two middle
// values: 40 samples give index 20, the 21st smallest. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // All three point into the scratch folder before the application object exists, so paths
    // looked up through them later stay there.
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

    // Every tree node below holds a plain pointer to this one device, so it has to outlive their
    // use.
    KVDevice device;
    device.Name = QStringLiteral("192.168.77.12");
    device.Address = device.Name;
    device.Port = 7070;
    device.User = QStringLiteral("admin");
    device.Password = QStringLiteral("admin123");
    device.ChannelNum = kChannels;
    device.login();
    // At most 300 turns of 10 ms, about 3 s. The loop also ends when the time runs out, hence the
    // second look at the status after it.
    for (int i = 0; i < 300 && device.status() != KVDevice::LoggedIn; ++i)
        spin(10);
    if (device.status() != KVDevice::LoggedIn)
        BenchFigure::fail("the recorder did not log in");

    // 16 groups of 16 recorders.
    std::vector<std::unique_ptr<KVGroup>> groups;
    for (int g = 0; g < kDevices / 16; ++g)
        groups.push_back(std::make_unique<KVGroup>());
    // Recorders are dealt out in turn: 0, 16, 32 and so on go to group 0, 17 to group 1, which
    // leaves 16 in each group.
    for (int d = 0; d < kDevices; ++d) {
        KVGroup *group = groups.at(size_t(d % groups.size())).get();
        auto *node = new KVGroupDevice(&device, quint16(d), group);
        group->groupDevices().append(node);
        for (int no = 0; no < kChannels; ++no) {
            auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), 0,
                                         quint16(no), node);
            c->m_device = &device;
            c->setPreviewState(KVGroupChannel::Idle, false);
            node->groupChannels().append(c);
        }
    }

    KVVideoScreen grid;
    grid.resize(1280, 960);
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(1));
    grid.show();
    // Lets the events of showing and laying out the grid run before the first timing.
    spin(50);

    QElapsedTimer timer;
    QList<double> openMs;
    QList<double> walkMs;
    for (int round = 0; round < 5; ++round) {
        timer.start();
        // One group alone offers 256 channels (16 by 16) for the 64 cells, so this figure holds
        // both the stream starts and the walk over groups that find no free cell.
        for (const auto &group : groups)
            grid.openGroupRequest(group.get(), QModelIndex());
        openMs << timer.nsecsElapsed() / 1e6;
        if (grid.getOpenedVideoCount() != 64)
            BenchFigure::fail("%d cells open instead of 64", grid.getOpenedVideoCount());
        // Again with the grid full: the walk over the tree alone, no stream starts.
        timer.start();
        for (const auto &group : groups)
            grid.openGroupRequest(group.get(), QModelIndex());
        walkMs << timer.nsecsElapsed() / 1e6;
        // Empties the grid for the next round, whose first timing would otherwise be a second walk
        // over a full grid.
        grid.stopAllPreview();
        spin(20);
    }
    BenchFigure::print(QStringLiteral("open all groups, 256 devices / 4096 channels"),
                       median(openMs), "ms", BenchFigure::Kind::UserWait, 2);
    BenchFigure::print(QStringLiteral("open all groups with the grid full (walk only)"),
                       median(walkMs), "ms", BenchFigure::Kind::UserWait, 2);

    // One group device holding all 4096 channels.
    KVGroup big;
    auto *bigNode = new KVGroupDevice(&device, 0, &big);
    big.groupDevices().append(bigNode);
    // The number wraps at 16 while the position runs on to 4095: i = 17 gives CH18 with number 1,
    // position 17 and stream type 1.
    for (int i = 0; i < kDevices * kChannels; ++i) {
        auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(i + 1), quint16(i % kChannels),
                                     0, quint16(i), bigNode);
        c->m_device = &device;
        c->StreamType = quint16(i % 2);
        bigNode->groupChannels().append(c);
    }
    MainViewTree tree;
    QList<double> menuMs;
    for (int round = 0; round < 40; ++round) {
        timer.start();
        // Called directly on a tree that is never shown, so no painting enters the figure.
        tree.prepareDeviceMenu(bigNode);
        menuMs << timer.nsecsElapsed() / 1e6;
    }
    BenchFigure::print(QStringLiteral("device menu, 4096 channels"),
                       median(menuMs), "ms", BenchFigure::Kind::UserWait, 3);

    // The groups' nodes point at the device, so they go before it logs out. The last round has
    // already stopped the previews.
    groups.clear();
    device.logout(true);
    QKVAdapterRelease();
    Model_ServiceLocator::setCurrentUser(nullptr);
    return 0;
}
