// The import page over a registry of 256 devices with 16 channels each (4096 channels): how
// long the page takes to open, the virtual device builder to open, and an XML device list of
// 256 further devices to be read and registered.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "KVDeviceListFile.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "Widget_Device_Add_Virtual.h"
#include "Widget_Wizard_ImportGroup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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
    BenchHome::prepare(home);
    QApplication app(argc, argv);
    BenchHome::freshUserDatabase();

    const int deviceCount = 256;
    const int channelsPerDevice = 16;
    if (!fill(deviceCount, channelsPerDevice))
        BenchFigure::fail("could not prepare the database");
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    // No adapter is started: the sessions fail at once and take no part in the figures.
    auto registry = std::make_unique<Model_ServiceLocator>();
    registry->initBaseModels();
    registry->initModels();
    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    if (!devices || devices->rowCount() != deviceCount)
        BenchFigure::fail("loaded %d devices", devices ? devices->rowCount() : -1);

    {
        // The main window is up before a user opens the import tab: fonts and style are
        // loaded, and their first loading is no part of the page's figure.
        QLabel warm(QStringLiteral("warm-up"));
        warm.show();
        QCoreApplication::processEvents();
    }
    QElapsedTimer timer;
    timer.start();
    auto page = std::make_unique<Widget_Wizard_ImportGroup>();
    page->resize(985, 700);
    page->show();
    QCoreApplication::processEvents();
    BenchFigure::waitMs(QStringLiteral("import page open"), timer.nsecsElapsed() / 1e6);

    timer.restart();
    {
        Widget_Device_Add_Virtual builder;
        builder.show();
        QCoreApplication::processEvents();
        BenchFigure::waitMs(QStringLiteral("virtual builder open"), timer.nsecsElapsed() / 1e6);
    }

    // A list of 256 devices not yet registered, as an export of another installation.
    QList<KVDevice *> others;
    for (int d = 0; d < deviceCount; ++d) {
        auto *o = new KVDevice;
        o->Name = QStringLiteral("Imported %1").arg(d + 1);
        o->Address = QStringLiteral("10.2.%1.%2").arg(d / 250).arg(d % 250 + 1);
        o->Port = 9000;
        o->User = QStringLiteral("admin");
        o->Password = QStringLiteral("secret");
        others.append(o);
    }
    const QString path = home.filePath(QStringLiteral("Device.xml"));
    const bool written = KVDeviceListFile::write(path, others);
    qDeleteAll(others);
    if (!written)
        BenchFigure::fail("could not write the device list");
    timer.restart();
    const bool read = page->importDevicesFrom(path);
    QCoreApplication::processEvents();
    const double importMs = timer.nsecsElapsed() / 1e6;
    if (!read || devices->rowCount() != 2 * deviceCount)
        BenchFigure::fail("imported to %d devices", devices->rowCount());
    BenchFigure::waitMs(QStringLiteral("XML import"), importMs);
    page.reset();
    registry.reset();
    Model_ServiceLocator::setCurrentUser(nullptr);
    return 0;
}
