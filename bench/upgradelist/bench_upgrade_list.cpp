// The FTP firmware-upgrade list with many devices: adding 256 devices to an empty list, and
// one status update of a listed device (the path every progress message of a device takes).
#include "BenchHome.h"
#include "BenchFigure.h"
#include "KVDevice.h"
#include "Widget_Ftp_Upgrade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Fills the list five times and keeps each fill's time, then fills it once more and spreads the
// clock over many updates of that standing list. Figures are printed only after both checks have
// run.
int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    BenchHome::prepare(home);
    QApplication app(argc, argv);

    std::vector<std::unique_ptr<KVDevice>> devices;
    for (int k = 0; k < 256; ++k) {
        auto device = std::make_unique<KVDevice>();
        device->ID = 1000 + k;
        device->Name = QStringLiteral("Recorder %1").arg(k + 1);
        // At most 200 hosts per third octet keeps the last one within 1 to 200: k = 255 gives
        // 10.0.1.56.
        device->Address = QStringLiteral("10.0.%1.%2").arg(k / 200).arg(k % 200 + 1);
        device->Port = quint16(9000 + k);
        devices.push_back(std::move(device));
    }

    std::vector<double> addMs;
    for (int run = 0; run < 5; ++run) {
        Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
        QElapsedTimer timer;
        timer.start();
        for (const auto &device : devices)
            list->addDevice(device.get());
        // The clock is read before the row check and destroy(), so neither counts towards the
        // fill.
        addMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        BenchFigure::require(list->rowCount() == 256, "the list holds %d devices of 256",
                             list->rowCount());
        Widget_Ftp_Upgrade::destroy();
    }
    std::sort(addMs.begin(), addMs.end());

    Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
    for (const auto &device : devices)
        list->addDevice(device.get());
    const int updates = 20000;
    QElapsedTimer timer;
    timer.start();
    // The value cycles through 0 to 100 while the devices cycle through 256, so a device's next
    // update differs: device 0 gets 0, then 54.
    for (int k = 0; k < updates; ++k)
        list->updateDevice(devices[size_t(k % 256)].get(), 1, k % 101, false);
    const double updateUs = double(timer.nsecsElapsed()) / 1e3 / updates;
    // The last update of a device shows in its status column.
    const int lastRow = list->rowOf(devices[size_t((updates - 1) % 256)]->ID);
    // 19999 % 256 is 31, so the row of ID 1031 is read; a negative row leaves status null and
    // fails the check below.
    const QTableWidgetItem *status =
        lastRow >= 0 ? list->table()->item(lastRow, Widget_Ftp_Upgrade::StatusColumn) : nullptr;
    BenchFigure::require(status && !status->text().isEmpty(), "no status was shown");
    Widget_Ftp_Upgrade::destroy();

    BenchFigure::print(QStringLiteral("upgrade list add 256"),
                       addMs[addMs.size() / 2], "ms", BenchFigure::Kind::UserWait, 2);
    BenchFigure::print(QStringLiteral("upgrade list update"),
                       updateUs, "us", BenchFigure::Kind::Other, 2);
    return 0;
}
