// Opens the device page and fills the device item list over a registry of 256 devices with
// 16 channels each, and reports how long each took to be built and shown.
#include "AppNames.h"
#include "BenchFigure.h"
#include "KVDevicesModel.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Device_Items.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

static bool fill(int devices, int channelsPerDevice)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    if (!q.exec(QStringLiteral("BEGIN")))
        return false;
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
    }
    return q.exec(QStringLiteral("COMMIT"));
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    homeDirOverride() = home.path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    companyName() = QStringLiteral("vexabench");
    appName() = QStringLiteral("vexabench");
    settingsAppName() = QStringLiteral("vexabench/vexabench");
    setUserSettingsRoot(home.filePath(QStringLiteral("config")));
    QApplication app(argc, argv);
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));

    const int deviceCount = 256;
    const int channelsPerDevice = 16;
    const QString db = home.filePath(QStringLiteral("bench.db"));
    copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db);
    SqlConnection conn;
    if (!conn.openFile(db) || !fill(deviceCount, channelsPerDevice))
        BenchFigure::fail("could not prepare the database");
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    // No adapter is started: the sessions fail at once and take no part in the figures.
    KVDevicesModel devices;
    if (devices.rowCount() != deviceCount)
        BenchFigure::fail("loaded %d devices", devices.rowCount());

    {
        // The main window is up before a user opens the list: fonts and style are loaded.
        QScrollArea warm;
        warm.setWidget(new QLabel(QStringLiteral("warm-up")));
        warm.show();
        QCoreApplication::processEvents();
    }
    QElapsedTimer timer;
    // Hosted the way the import page hosts it: in a scroll area. One device first, then the
    // whole registry: a view over a model costs the rows in view, not the rows listed.
    for (const int listed : {1, deviceCount}) {
        timer.restart();
        QScrollArea area;
        auto *list = new Widget_Device_Items;
        list->setObjectName(QStringLiteral("deviceitems"));
        area.setWidgetResizable(true);
        area.setWidget(list);
        list->addDevices(devices.devices().mid(0, listed));
        area.resize(400, 800);
        area.show();
        QCoreApplication::processEvents();
        BenchFigure::waitMs(QStringLiteral("device item list %1 devices / %2 channels")
                                .arg(listed)
                                .arg(listed * channelsPerDevice),
                            timer.nsecsElapsed() / 1e6);
        if (listed != deviceCount)
            continue;
        // "Show all": every channel row of the registry opened at once.
        timer.restart();
        list->showAll();
        QCoreApplication::processEvents();
        BenchFigure::waitMs(QStringLiteral("device item list show all %1 channels")
                                .arg(listed * channelsPerDevice),
                            timer.nsecsElapsed() / 1e6);
    }
    timer.restart();
    {
        Widget_DeviceManagement page;
        page.show();
        QCoreApplication::processEvents();
        BenchFigure::waitMs(QStringLiteral("device page open %1 devices").arg(deviceCount),
                            timer.nsecsElapsed() / 1e6);
    }
    Model_ServiceLocator::setCurrentUser(nullptr);
    return 0;
}
