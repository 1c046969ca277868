// Loads a registry of 256 devices whose 4096 channels sit in a group tree into the devices and
// group models, and reports the time and the memory it took.
#include "AppNames.h"
#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "SqlConnection.h"
#include "UserSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

static double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

static bool fill(int devices, int channelsPerDevice, int groups)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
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
        q.addBindValue(QStringLiteral("10.1.%1.%2").arg(d / 250).arg(d % 250 + 1));
        q.addBindValue(channelsPerDevice);
        if (!q.exec())
            return false;
        const qint64 deviceId = q.lastInsertId().toLongLong();
        q.prepare(QStringLiteral(
            "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, ?)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        q.addBindValue(deviceId);
        q.addBindValue(d % groups + 1);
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

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    homeDirOverride() = home.path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    setUserSettingsRoot(home.filePath(QStringLiteral("config")));
    QApplication app(argc, argv);
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));

    const QString db = home.filePath(QStringLiteral("bench.db"));
    QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    {
        SqlConnection conn;
        if (!conn.openFile(db) || !fill(256, 16, 16)) {
            std::fprintf(stderr, "could not prepare the database\n");
            return 1;
        }
    }

    const double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    auto *devices = new KVDevicesModel;
    auto *groups = new KVGroupsModel;
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double after = residentMegabytes();

    int channels = 0;
    for (int g = 0; g < groups->rowCount(); ++g) {
        const QModelIndex group = groups->index(g, 0);
        for (int d = 0; d < groups->rowCount(group); ++d)
            channels += groups->rowCount(groups->index(d, 0, group));
    }
    if (devices->rowCount() != 256 || channels != 4096) {
        std::fprintf(stderr, "loaded %d devices and %d channels\n", devices->rowCount(), channels);
        return 1;
    }
    std::printf("registry load: %.3f s\n", seconds);
    std::printf("registry memory: %.1f MB\n", after - before);
    delete groups;
    delete devices;
    return 0;
}
