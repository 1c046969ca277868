// The OSD and zero-channel pages of a logged-in 32-channel NVR over the simulated fleet: the
// median time from the OSD page's preview start (leaving and entering the page) to the first
// picture the media engine hands to the surface, and of a zero-channel split-mode switch.
#include "BenchWait.h"
#include "BenchDevice.h"
#include "BenchFigure.h"
#include "ComboBox.h"
#include "KVDevice.h"
#include "KVSimFleet.h"
#include "Model_ServiceLocator.h"
#include "ModelTestEnv.h"
#include "NewNVRLivePage.h"
#include "QKVAdapter.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"
#include "ZeroChannelPage.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using BenchWait::waitFor;
using BenchWait::median;

// One recorder is put in the simulated fleet and logged in, then both pages are opened in one
// dialog and timed in turn, the preview first and the split switch after it. The page registry and
// the fleet are set up before the device and dialog that rely on them. A login, page or picture
// that does not arrive is reported as a failure instead of yielding a figure.
int main(int argc, char *argv[])
{
    ModelTestEnv::prepareHome(QStringLiteral("vexabenchcfgosd"));
    QApplication app(argc, argv);
    if (!ModelTestEnv::freshDatabase())
        BenchFigure::fail("no database");
    RemoteConfigPages pages;
    Model_ServiceLocator::setRemoteConfigPages(&pages);
    pages.registerPage<NewNVRLivePage>();
    pages.registerPage<ZeroChannelPage>();

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    const KVSimDevice nvr = KVSimDevice::build(KVSimDevice::Nvr32, QStringLiteral("Bench NVR 32"),
                                               QStringLiteral("192.168.77.92"), 7512,
                                               QStringLiteral("00:1A:7E:00:05:12"));
    fleet->addDevice(nvr);
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(0);
    QKVAdapterInit();

    KVDevice device;
    BenchDevice::fillFrom(device, nvr, 33);
    device.login();
    // Being logged in is not enough: the channel status must also have arrived, with channel 0 in
    // state 2, before the pages are opened.
    if (!waitFor([&device] { return device.status() == KVDevice::LoggedIn
                                 && device.hasChannelStatus()
                                 && device.channelStatus().value(0).state == 2; },
                 10000))
        BenchFigure::fail("the NVR did not log in");

    RemoteConfigDialogBase dialog(&device);
    dialog.show();
    RemoteSetWidget *frame = dialog.frame();
    frame->initPage(NewNVRLivePage::CatalogueIndex);
    auto *live = qobject_cast<NewNVRLivePage *>(frame->page(NewNVRLivePage::CatalogueIndex));
    frame->initPage(ZeroChannelPage::CatalogueIndex);
    auto *zero = qobject_cast<ZeroChannelPage *>(frame->page(ZeroChannelPage::CatalogueIndex));
    // A cast gives null both for a page that was not made and for one of another type.
    if (!live || !zero)
        BenchFigure::fail("the pages did not open");
    // The preview paints only on the page on show.
    frame->initPage(NewNVRLivePage::CatalogueIndex);

    QVector<double> firstFrames;
    for (int run = 0; run < 11; ++run) {
        // Stopping comes before the timer starts, so each run begins without a running preview and
        // the teardown is not counted.
        live->stopPreview();
        QElapsedTimer timer;
        timer.start();
        live->startPreview();
        // The id is read after the start, so the wait watches the stream this run opened.
        const quint32 id = live->playerId();
        if (!waitFor([fleet, id] { return fleet->stream(id).painted > 0; }, 5000))
            BenchFigure::fail("no picture");
        firstFrames.append(timer.nsecsElapsed() / 1e6);
    }
    // The preview is stopped so that its decoding and painting do not weigh on the split timings.
    live->stopPreview();
    QVector<double> switches;
    for (int run = 0; run < 41; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Runs 0, 1, 2 pick entries 3, 5, 3, so from the second run on each call changes the
        // index; setting the current one again would switch nothing.
        zero->splitCombo()->setCurrentIndex(run % 2 ? 5 : 3);
        switches.append(timer.nsecsElapsed() / 1e6);
    }
    BenchFigure::print(QStringLiteral("osd preview first frame"),
                       median(firstFrames), "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("zero channel layout switch"),
                       median(switches), "ms", BenchFigure::Kind::UserWait, 3);
    QKVAdapterRelease();
    // The locator holds the address of a local, so it is cleared before pages goes out of scope.
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    return 0;
}
