// Start-up to the main window shown over a registry of 256 devices with 16 channels each
// (4096 channels): the device and group models load, every session starts against the simulated
// fleet, and the main window is built and shown with a few registered page kinds. Then the
// same start over a session file at its own bounds: 64 windows of 64 pages.
#include "AppNames.h"
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchMainWindow.h"
#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVSessionFile.h"
#include "KVSimFleet.h"
#include "LanguageTable.h"
#include "QKVAdapter.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "Window_Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Fills a copy of the template database, mirrors its devices in the simulated fleet, and times two
// starts of the main window. The first start ends when the shell object is built, and its device
// count is checked against the rows written. The second start reads a session saved just before it
// and ends when the window is exposed. The database, the fleet, the adapter and the page kinds
// must all be ready before the first clock starts.
static bool fill(int devices, int channelsPerDevice, int groups)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    // One transaction holds all the inserts, so the 4096 channel rows are not each committed on
    // their own.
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
        // Taken before the query is prepared again, because the key belongs to the last insert
        // that this query ran.
        const qint64 deviceId = q.lastInsertId().toLongLong();
        q.prepare(QStringLiteral(
            "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, ?)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        q.addBindValue(deviceId);
        // Deals the devices out to the groups in turn: with 16 groups, d = 17 goes to group 2 at
        // position 1. It relies on the new groups having the IDs 1 to 16.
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
            // Bound twice on purpose: the same zero-based index serves as the channel's number and
            // as its position.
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
    QApplication app(argc, argv);
    const int deviceCount = 256;
    const int channelsPerDevice = 16;
    QTemporaryDir home;
    BenchHome::prepare(home);

    const QString db = home.filePath(QStringLiteral("bench.db"));
    copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db);
    {
        SqlConnection conn;
        // The file is opened first because fill makes a SqlConnection of its own and passes it no
        // path.
        if (!conn.openFile(db) || !fill(deviceCount, channelsPerDevice, 16))
        BenchFigure::fail("could not prepare the database");
    }
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    for (int d = 0; d < deviceCount; ++d) {
        // Name, address and port repeat what fill wrote for the same d. The last two bytes of the
        // hardware address are d in hexadecimal, so device 200 ends in 00:c8 and no two devices
        // share one.
        fleet->addDevice(KVSimDevice::build(
            KVSimDevice::Dvr16, QStringLiteral("Recorder %1").arg(d + 1),
            QStringLiteral("10.1.%1.%2").arg(d / 250).arg(d % 250 + 1), 80,
            QStringLiteral("00:1A:7E:01:%1:%2")
                .arg(d / 256, 2, 16, QLatin1Char('0'))
                .arg(d % 256, 2, 16, QLatin1Char('0'))));
    }
    QKVAdapterInit();
    for (int viewType : {int(KVPageKind::Log), int(KVPageKind::Playback)}) {
        KVPageKind kind;
        kind.viewType = viewType;
        kind.objectName = QStringLiteral("page%1").arg(viewType);
        kind.textId = 1309;
        // A bare label stands for the page, so building real page content is not part of the
        // figures. The owner passed in becomes its parent and deletes it.
        kind.create = [](QWidget *owner) -> QWidget * { return new QLabel(owner); };
        KVPageRegistry::add(kind);
    }

    QElapsedTimer timer;
    timer.start();
    bool exposed = false;
    double ms = 0;
    int devicesLoaded = 0;
    {
        BenchMainWindow shell;
        exposed = shell.exposed;
        // Read while the shell still exists, so tearing the window down is not timed.
        ms = timer.nsecsElapsed() / 1e6;
        devicesLoaded = shell.devices->rowCount();
    }
    if (!exposed || devicesLoaded != deviceCount)
        BenchFigure::fail("main window not shown or %d devices loaded", devicesLoaded);
    // Start-up has a limit of its own: the main window within 5 s.
    BenchFigure::print(QStringLiteral("start-up to main window shown, %1 devices / %2 channels")
                           .arg(deviceCount)
                           .arg(deviceCount * channelsPerDevice),
                       ms, "ms", BenchFigure::Kind::UserWait, 1, 5000);

    QList<WindowStatus> session;
    for (int w = 0; w < 64; ++w) {
        WindowStatus record;
        // Only the first record is the main window.
        record.isMainWindow = w == 0;
        record.geometry = QRect(20, 20, 1024, 768);
        // Index of the last of the 64 pages, counted from 0.
        record.maxTabIndex = 63;
        for (int k = 0; k < 64; ++k) {
            ViewStatus view;
            // Even pages are playback and odd ones log, the two kinds registered above. Each
            // window gets 32 of each.
            view.viewType = k % 2 ? int(KVPageKind::Log) : int(KVPageKind::Playback);
            view.order = k;
            record.views.append(view);
        }
        session.append(record);
    }
    // Saved before the clock restarts, so writing the session is not counted as start-up.
    saveUiStatus(session);
    timer.restart();
    auto *restored = new Window_Main;
    // The window is closed by code further down, with nobody there to answer a question.
    restored->setAskBeforeClose(false);
    restored->show();
    const bool restoredShown = QTest::qWaitForWindowExposed(restored);
    const double restoreMs = timer.nsecsElapsed() / 1e6;
    // Has to be read before the window is closed and deleted.
    const int pages = int(restored->pageList.size());
    restored->close();
    delete restored;
    if (!restoredShown)
        BenchFigure::fail("main window not shown over the session");
    BenchFigure::print(QStringLiteral("start-up over a session of 64 windows x 64 pages (%1 "
                                      "pages built)")
                           .arg(pages),
                       restoreMs, "ms", BenchFigure::Kind::UserWait, 1, 5000);
    return 0;
}
