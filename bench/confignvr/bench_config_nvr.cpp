// The NVR configuration pages of a logged-in 64-channel NVR over the simulated fleet: the
// median time of an IP-channel page query with its table rebuilt, and of a stream page's
// channel switch (store the shown channel, show the next), and of a week schedule board's redraw
// with every type in every half hour (cells painted into the board's pixmap, then the board).
#include "BenchWait.h"
#include "BenchDevice.h"
#include "BenchFigure.h"
#include "IPCamera.h"
#include "KVDevice.h"
#include "KVSimFleet.h"
#include "KvComboBox.h"
#include "Model_ServiceLocator.h"
#include "ModelTestEnv.h"
#include "NewNvrScheduleFrame.h"
#include "NvrStreamPage.h"
#include "QKVAdapter.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>

using BenchWait::waitFor;
using BenchWait::median;

int main(int argc, char *argv[])
{
    ModelTestEnv::prepareHome(QStringLiteral("vexabenchcfgnvr"));
    QApplication app(argc, argv);
    if (!ModelTestEnv::freshDatabase())
        BenchFigure::fail("no database");
    RemoteConfigPages pages;
    Model_ServiceLocator::setRemoteConfigPages(&pages);
    pages.registerPage<IPCamera>();
    pages.registerPage(5, [](const PageContext &c) {
        return new NvrStreamPage(StreamTables::Main, c.frame);
    });

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    KVSimDevice nvr = KVSimDevice::build(KVSimDevice::Nvr32, QStringLiteral("Bench NVR 64"),
                                         QStringLiteral("192.168.77.91"), 7511,
                                         QStringLiteral("00:1A:7E:00:05:11"));
    nvr.setChannelCount(64);
    fleet->addDevice(nvr);
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(0);
    QKVAdapterInit();

    KVDevice device;
    BenchDevice::fillFrom(device, nvr, 64);
    device.login();
    if (!waitFor([&device] { return device.status() == KVDevice::LoggedIn
                                 && device.hasChannelStatus()
                                 && device.channelStatus().value(0).state == 2; },
                 10000))
        BenchFigure::fail("the NVR did not log in");

    RemoteConfigDialogBase dialog(&device);
    dialog.show();
    RemoteSetWidget *frame = dialog.frame();
    frame->pageButton(IPCamera::CatalogueIndex)->click();
    auto *ipPage = qobject_cast<IPCamera *>(frame->page(IPCamera::CatalogueIndex));
    frame->pageButton(5)->click();
    auto *stream = qobject_cast<NvrStreamPage *>(frame->page(5));
    if (!ipPage || !stream || stream->channelCombo()->count() < 2)
        BenchFigure::fail("the pages did not open");

    QVector<double> loads;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer timer;
        timer.start();
        ipPage->queryParam();
        loads.append(timer.nsecsElapsed() / 1e6);
    }
    QVector<double> switches;
    for (int run = 0; run < 41; ++run) {
        QElapsedTimer timer;
        timer.start();
        stream->channelCombo()->setCurrentIndex(run % 2);
        switches.append(timer.nsecsElapsed() / 1e6);
    }
    // The simulated NVR encodes its streams on this machine, which a real one does not: the
    // dialog closes and the device logs out before the board is timed on its own.
    dialog.close();
    device.logout(true);
    waitFor([&device] { return device.status() != KVDevice::LoggedIn; }, 5000);
    NewNvrScheduleFrame board(nullptr, 31);
    board.setFixedSize(WeekScheduleFrame::PageWidth, WeekScheduleFrame::PageHeight);
    board.show();
    QCoreApplication::processEvents();
    QByteArray week(WeekScheduleBoard::MapSize, char(0x1F));
    QVector<double> redraws;
    for (int run = 0; run < 41; ++run) {
        QElapsedTimer timer;
        timer.start();
        board.setScheduleData(reinterpret_cast<unsigned char *>(week.data()));
        board.board()->repaint();
        redraws.append(timer.nsecsElapsed() / 1e6);
    }
    BenchFigure::print(QStringLiteral("ip channel page load 64ch"),
                       median(loads), "ms", BenchFigure::Kind::UserWait, 2);
    BenchFigure::print(QStringLiteral("stream channel switch"),
                       median(switches), "ms", BenchFigure::Kind::UserWait, 3);
    BenchFigure::print(QStringLiteral("schedule board redraw"),
                       median(redraws), "ms", BenchFigure::Kind::UserWait, 3);
    QKVAdapterRelease();
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    return 0;
}
