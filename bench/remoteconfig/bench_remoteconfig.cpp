// Opens the remote configuration dialog of a logged-in 64-channel NVR over the simulated
// fleet, every catalogue page registered and the first page reading a parameter from the
// device, and reports the median time from construction to the first page shown.
#include "BenchWait.h"
#include "BenchFigure.h"
#include "KVDevice.h"
#include "KVSimFleet.h"
#include "Model_ServiceLocator.h"
#include "ModelTestEnv.h"
#include "PageProtocol.h"
#include "ParamDlg.h"
#include "QKVAdapter.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <cstdio>

using BenchWait::waitFor;
using BenchWait::median;

namespace {

// A page that reads the network record, as the first page of a real dialog reads its own.
class ReadingPage : public ParamDlg
{
public:
    explicit ReadingPage(QWidget *parent)
        : ParamDlg(parent)
    {
        setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    }
    int queryParam() override
    {
        QByteArray record(272, '\0');
        ParamQueryExRequest request;
        request.paramId = 511;
        request.header = record.data();
        request.headerSize = 272;
        const int result = QKVAdapterQueryParamEx(loginHandle(), &request);
        if (result == 0)
            RemoteConfig::setPageReady(true);
        return result;
    }
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 0; }
};

} // namespace

int main(int argc, char *argv[])
{
    ModelTestEnv::prepareHome(QStringLiteral("vexabenchcfg"));
    QApplication app(argc, argv);
    if (!ModelTestEnv::freshDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    RemoteConfigPages pages;
    Model_ServiceLocator::setRemoteConfigPages(&pages);
    for (int k = 0; k < RemoteConfig::PageCount; ++k)
        pages.registerPage(k, [](const PageContext &c) { return new ReadingPage(c.frame); });

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    KVSimDevice nvr = KVSimDevice::build(KVSimDevice::Nvr32, QStringLiteral("Bench NVR 64"),
                                         QStringLiteral("192.168.77.90"), 7501,
                                         QStringLiteral("00:1A:7E:00:05:01"));
    nvr.setChannelCount(64);
    fleet->addDevice(nvr);
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();

    KVDevice device;
    device.Name = nvr.name;
    device.Address = nvr.address;
    device.Port = nvr.port;
    device.User = QStringLiteral("admin");
    device.Password = QStringLiteral("admin123");
    device.ChannelNum = 64;
    device.login();
    if (!waitFor([&device] { return device.status() == KVDevice::LoggedIn
                                 && device.hasChannelStatus(); },
                 10000)) {
        std::fprintf(stderr, "the NVR did not log in\n");
        return 1;
    }

    QVector<double> runsMs;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto *dialog = new RemoteConfigDialogBase(&device);
        const double ms = timer.nsecsElapsed() / 1e6;
        const bool queried = dialog->frame()->page(1) && !dialog->frame()->needsFirstQuery(1);
        delete dialog;
        if (!queried) {
            std::fprintf(stderr, "the first page was not queried\n");
            return 1;
        }
        if (run > 0) // the first run pays for fonts, styles and icons
            runsMs.append(ms);
    }
    std::sort(runsMs.begin(), runsMs.end());
    BenchFigure::print(QStringLiteral("remote config open"),
                       runsMs.at(runsMs.size() / 2), "ms", BenchFigure::Kind::UserWait, 1);
    QKVAdapterRelease();
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    return 0;
}
