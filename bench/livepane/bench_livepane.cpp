// The live pane's own cost: play and stop of one channel against the simulated fleet, less
// the adapter's share of the same start and stop called directly; and the time from the
// start to the first picture painted in the pane.
#include "AppNames.h"
#include "BenchFigure.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVSimFleet.h"
#include "PreviewVideo.h"
#include "QKVAdapter.h"
#include "UserSettings.h"
#include "VideoScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    homeDirOverride() = home.path();
    setUserSettingsRoot(home.filePath(QStringLiteral("config")));
    QApplication app(argc, argv);

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Bench DVR"),
                                        QStringLiteral("127.0.0.1"), 7611,
                                        QStringLiteral("00:1A:7E:00:06:11")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    KVDevice device;
    device.Name = QStringLiteral("Bench DVR");
    device.Address = QStringLiteral("127.0.0.1");
    device.Port = 7611;
    device.User = QStringLiteral("admin");
    device.Password = QStringLiteral("admin123");
    device.ChannelNum = 4;
    device.login();
    for (int i = 0; i < 200 && device.status() != KVDevice::LoggedIn; ++i)
        spin(10);
    if (device.status() != KVDevice::LoggedIn)
        BenchFigure::fail("the device did not log in");
    KVGroupDevice node(&device, 0, nullptr);
    auto *channel = new KVGroupChannel(QStringLiteral("CH1"), 0, 0, 0, &node);
    channel->m_device = &device;
    channel->StreamType = 1;
    node.groupChannels().append(channel);

    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.show();
    spin(50);

    // The first start of a picture size prepares the device's media loop: not the pane's cost.
    pane.setChannel(channel);
    pane.play();
    pane.stop();

    // Rounds alternate between the pane and the bare adapter calls it makes, so that both see
    // the same state of the machine; the medians keep the odd slow stop out.
    PreviewRequest request;
    request.stream = 1;
    request.receiver = &pane;
    request.user = &pane;
    PreviewWindow window;
    window.widget = pane.videoScreen();
    const int rounds = 400;
    QList<double> paneUs;
    QList<double> adapterUs;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        pane.setChannel(channel);
        pane.play();
        pane.stop();
        paneUs << timer.nsecsElapsed() / 1000.0;
        timer.start();
        void *preview = QKVAdapterStartPreview(device.handle(), &request, &window);
        QKVAdapterStopPreview(device.handle(), preview);
        adapterUs << timer.nsecsElapsed() / 1000.0;
    }
    BenchFigure::print(QStringLiteral("pane play+stop"),
                       std::max(0.0, median(paneUs) - median(adapterUs)), "µs",
                       BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("adapter start+stop"),
                       median(adapterUs), "µs", BenchFigure::Kind::Other, 1);

    QList<double> first;
    for (int i = 0; i < 10; ++i) {
        pane.setChannel(channel);
        pane.play();
        const quint32 id = pane.playerHandle();
        for (int k = 0; k < 300 && fleet->stream(id).firstPaintMs < 0; ++k)
            spin(5);
        first << double(fleet->stream(id).firstPaintMs);
        pane.stop();
    }
    BenchFigure::print(QStringLiteral("pane first frame"),
                       median(first), "ms", BenchFigure::Kind::UserWait, 0);
    device.logout(true);
    QKVAdapterRelease();
    return 0;
}
