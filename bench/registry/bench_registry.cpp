// Loads registries of 128, 256 and 512 devices (16 channels each, in a group tree) into the
// devices and group models, sessions started against the simulated fleet, and reports the time
// and the memory each load took. Each size runs in a process of its own so that memory freed by
// one load does not hide the growth of the next.
#include "AppNames.h"
#include "BenchFigure.h"
#include "BenchResident.h"
#include "BenchHome.h"
#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "KVSimFleet.h"
#include "LanguageTable.h"
#include "QKVAdapter.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

// Runs in two roles: started plainly, the program launches itself once for each size and passes on
// what the child prints; started with --devices, it does one load and prints its figures. A load
// fills a fresh database, sets up a matching fleet and then builds the two models between two
// memory readings. The tree and the fleet's call journal are counted afterwards, and a load that
// is not complete fails before any figure is printed.
static bool fill(int devices, int channelsPerDevice, int groups)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    // Groups the inserts into one commit. The largest size writes 8192 channel rows, which would
    // be slow to commit singly.
    if (!q.exec(QStringLiteral("BEGIN")))
        return false;
    for (int g = 0; g < groups; ++g) {
        q.prepare(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES (?, ?)"));
        q.addBindValue(QStringLiteral("Group %1").arg(g + 1));
        q.addBindValue(g);
        q.exec();
    }
    for (int d = 0; d < devices; ++d) {
        q.prepare(QStringLiteral(
            "INSERT INTO TDevice (Name, Address, DeviceID, IDType, Port, User, Password, "
            "ChannelNum, IsVirtualDevice, FactoryType) VALUES (?, ?, '', 0, 80, 'admin', '', ?, "
            "0, 0)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        // Moves to the next third part after 250 devices, so d = 511 gives 10.1.2.12. The
        // measuring code builds the fleet's addresses in the same way.
        q.addBindValue(QStringLiteral("10.1.%1.%2").arg(d / 250).arg(d % 250 + 1));
        q.addBindValue(channelsPerDevice);
        if (!q.exec())
            return false;
        // Read before the query object is prepared for the next table, as the group entry below
        // needs this key.
        const qint64 deviceId = q.lastInsertId().toLongLong();
        q.prepare(QStringLiteral(
            "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, ?)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        q.addBindValue(deviceId);
        q.addBindValue(d % groups + 1);
        // Position within the group: with 16 groups, devices 0 to 15 are first in theirs and 16 to
        // 31 second.
        q.addBindValue(d / groups);
        if (!q.exec())
            return false;
        const qint64 gdId = q.lastInsertId().toLongLong();
        for (int c = 0; c < channelsPerDevice; ++c) {
            q.prepare(QStringLiteral(
                "INSERT INTO TGroupChannel (Name, GroupDeviceID, NO, StreamType, StreamContent, "
                "StreamProtocol, OrderNum, VirtualChID) VALUES (?, ?, ?, 1, 1, 1, ?, 0)"));
            q.addBindValue(QStringLiteral("Channel %1").arg(c + 1));
            q.addBindValue(gdId);
            q.addBindValue(c);
            q.addBindValue(c);
            if (!q.exec())
                return false;
        }
    }
    return q.exec(QStringLiteral("COMMIT"));
}

// One load of the given number of devices; prints its two figures.
static int measure(int deviceCount)
{
    const int channelsPerDevice = 16;
    QTemporaryDir home;
    BenchHome::prepare(home);

    const QString db = home.filePath(QStringLiteral("bench.db"));
    copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db);
    {
        SqlConnection conn;
        // fill creates its own SqlConnection without naming a file, so the database has to be
        // opened here first.
        if (!conn.openFile(db) || !fill(deviceCount, channelsPerDevice, 16))
        BenchFigure::fail("could not prepare the database");
    }
    // Every registered device answers in the simulated fleet, so each session really starts.
    KVSimFleet *fleet = KVSimFleet::instance();
    // Starts from an empty fleet, so that only the devices added below can answer.
    fleet->clearDevices();
    for (int d = 0; d < deviceCount; ++d) {
        // The last two bytes hold d in hexadecimal, high byte first. Device 300 ends in 01:2c,
        // which keeps the addresses distinct beyond 256 devices.
        fleet->addDevice(KVSimDevice::build(
            KVSimDevice::Dvr16, QStringLiteral("Recorder %1").arg(d + 1),
            QStringLiteral("10.1.%1.%2").arg(d / 250).arg(d % 250 + 1), 80,
            QStringLiteral("00:1A:7E:01:%1:%2")
                .arg(d / 256, 2, 16, QLatin1Char('0'))
                .arg(d % 256, 2, 16, QLatin1Char('0'))));
    }
    QKVAdapterInit();

    // Taken after the database, fleet and adapter are set up, so their memory is not charged to
    // the models.
    const double before = BenchResident::megabytes();
    QElapsedTimer timer;
    timer.start();
    auto *devices = new KVDevicesModel;
    auto *groups = new KVGroupsModel;
    // The clock is read before the memory is, so the second memory reading costs no measured time.
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double after = BenchResident::megabytes();

    int channels = 0;
    // Walks groups, then the devices in each, and adds up the channels below every device. The
    // total shows that the whole tree was loaded, not just its top level.
    for (int g = 0; g < groups->rowCount(); ++g) {
        const QModelIndex group = groups->index(g, 0);
        for (int d = 0; d < groups->rowCount(group); ++d)
            channels += groups->rowCount(groups->index(d, 0, group));
    }
    int started = 0;
    // Counts the start calls in the fleet's journal that returned something other than 0. One for
    // each device is expected.
    for (const KVSimFleet::JournalEntry &call : fleet->calls(QStringLiteral("ConnectionStartEx")))
        started += call.result != 0 ? 1 : 0;
    QKVAdapterRelease();
    // At 256 devices this asks for 4096 channels.
    if (devices->rowCount() != deviceCount || channels != deviceCount * channelsPerDevice)
        BenchFigure::fail("loaded %d devices and %d channels", devices->rowCount(),
                     channels);
    if (started != deviceCount)
        BenchFigure::fail("started %d sessions of %d", started, deviceCount);
    BenchFigure::print(QStringLiteral("registry load %1 devices").arg(deviceCount),
                       seconds, "s", BenchFigure::Kind::UserWait, 3, 5000);
    BenchFigure::print(QStringLiteral("registry memory %1 devices").arg(deviceCount),
                       after - before, "MB", BenchFigure::Kind::Other, 1);
    // Sends the figures out before the models are torn down, so trouble there cannot lose them.
    std::fflush(stdout);
    // Deleted in the reverse of the order they were created in.
    delete groups;
    delete devices;
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Needs both the option and a number after it; otherwise the program takes the parent's role.
    if (args.size() > 2 && args.at(1) == QLatin1String("--devices"))
        return measure(args.at(2).toInt());
    // The figure is the 256-device load; its neighbours show how it grows.
    int failures = 0;
    for (int devices : {128, 256, 512}) {
        QProcess child;
        // The child's errors go straight to this program's error output, while its standard output
        // is kept to be passed on below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.applicationFilePath(),
                    {QStringLiteral("--devices"), QString::number(devices)});
        // A child that does not start, takes over two minutes or ends with an error counts as a
        // failure, and the remaining sizes still run. One that is still running is killed when its
        // QProcess is destroyed.
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            ++failures;
        // Passed on even after a failure, so whatever the child printed is still seen.
        std::fputs(child.readAllStandardOutput().constData(), stdout);
    }
    return failures == 0 ? 0 : 1;
}
