// A fleet file at the documented maximum (4,096 devices of 255 channels) read by the simulated
// fleet, then the main window built and shown over it: what a start with such a file costs
// before the operator sees the window, in time and in resident memory.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchMainWindow.h"
#include "BenchResident.h"
#include "KVSimFleet.h"
#include "KVSimFleetFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

static QByteArray fleetFile(int devices, int channels)
{
    QJsonArray list;
    for (int d = 0; d < devices; ++d) {
        list.append(QJsonObject{
            {QStringLiteral("name"), QStringLiteral("Recorder %1").arg(d + 1)},
            {QStringLiteral("model"), QStringLiteral("nvr32")},
            {QStringLiteral("address"),
             QStringLiteral("10.2.%1.%2").arg(d / 250).arg(d % 250 + 1)},
            {QStringLiteral("channels"), channels}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), list}}).toJson();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int deviceCount = KVSimFleetFile::kMaxDevices;
    const int channels = 255;
    QTemporaryDir home;
    BenchHome::prepare(home);
    BenchHome::freshUserDatabase();
    const QString path = home.filePath(QStringLiteral("fleet.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fleetFile(deviceCount, channels)) < 0)
        BenchFigure::fail("could not write the fleet file");
    file.close();

    const double residentBefore = BenchResident::megabytes();
    QElapsedTimer timer;
    timer.start();
    KVSimFleet *fleet = KVSimFleet::instance();
    QString error;
    if (!fleet->loadFleetFile(path, &error))
        BenchFigure::fail("fleet file refused: %s", qPrintable(error));
    const double loadMs = timer.nsecsElapsed() / 1e6;
    QKVAdapterInit();
    bool exposed = false;
    double totalMs = 0;
    double resident = 0;
    {
        BenchMainWindow shell;
        exposed = shell.exposed;
        totalMs = timer.nsecsElapsed() / 1e6;
        resident = BenchResident::megabytes() - residentBefore;
    }
    const int loaded = fleet->deviceNames().size();
    if (!exposed || loaded != deviceCount)
        BenchFigure::fail("main window not shown or %d devices in the fleet", loaded);
    const QString size = QStringLiteral("%1 devices x %2 channels").arg(deviceCount).arg(channels);
    BenchFigure::print(QStringLiteral("fleet file read, %1").arg(size), loadMs, "ms",
                       BenchFigure::Kind::Other);
    // Start-up has a limit of its own: the main window within 5 s.
    BenchFigure::print(QStringLiteral("fleet file to main window shown, %1").arg(size), totalMs,
                       "ms", BenchFigure::Kind::UserWait, 1, 5000);
    BenchFigure::print(QStringLiteral("resident memory added, %1").arg(size), resident, "MB",
                       BenchFigure::Kind::Other, 0);
    return 0;
}
