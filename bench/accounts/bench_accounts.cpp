// Figures of the account editor on a large installation: 256 devices with 16 channels each in
// 16 groups. An administrator opens and saves the editor of one of its operators, the path that
// reads the most (the operator's rights and the administrator's limits).
#include "ModelTestEnv.h"

#include "BenchFigure.h"

#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "KVPasswordHash.h"
#include "KVUser.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "Widget_Account_Add.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <cstdio>

namespace {
// Builds a chain of accounts, root over ops over op1, and a tree of 16 groups x 16 devices x 16
// channels = 4096 channels, the number main() expects in the editor. The ID that each insertRow()
// returns is the key for the rows one level down.
void seed()
{
    SqlConnection conn;
    conn.beginTransaction();
    ModelTestEnv::query("INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'root', 'x', 0)");
    ModelTestEnv::query("INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) "
                        "VALUES (2, 'ops', 'x', 1, 1)");
    ModelTestEnv::query("INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) "
                        "VALUES (3, 'op1', 'x', 2, 2)");
    for (int g = 0; g < 16; ++g) {
        const qint64 group = ModelTestEnv::insertRow(
            "INSERT INTO TGroup (Name, OrderNum) VALUES (?, ?)", {QString("G%1").arg(g), g});
        for (int d = 0; d < 16; ++d) {
            const QString name = QString("D%1-%2").arg(g).arg(d);
            const qint64 device = ModelTestEnv::insertRow(
                "INSERT INTO TDevice (Name, Address, Port, ChannelNum) VALUES (?, ?, 7070, 16)",
                {name, QString("10.1.%1.%2").arg(g).arg(d + 1)});
            const qint64 gd = ModelTestEnv::insertRow(
                "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?,?,?,?)",
                {name, device, group, d});
            for (int c = 0; c < 16; ++c)
                ModelTestEnv::insertRow("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                        "OrderNum) VALUES (?, ?, ?, ?)",
                                        {QString("CH%1").arg(c + 1), gd, c, c});
        }
    }
    // Selects from the rows of ops (user 2), so op1 (user 3) gets a right just where ops has one;
    // the flags are fixed values, not copies. It comes after the loops because the channels must
    // be in place first.
    ModelTestEnv::query("INSERT INTO TChannelRight SELECT 3, GroupChannelID, 1, 0, 1, 0, 1, 0, "
                        "1, 0 FROM TChannelRight WHERE UserID = 2");
    ModelTestEnv::query("INSERT INTO TDeviceRight SELECT 3, DeviceID, 1, 0 FROM TDeviceRight "
                        "WHERE UserID = 2");
    conn.commit();
}
} // namespace

int main(int argc, char *argv[])
{
    ModelTestEnv::prepareHome(QStringLiteral("vexabench"));
    KVPasswordHash::setIterations(1000);
    QApplication app(argc, argv);
    // Message text is printed for warnings alone; the other levels, critical included, lose
    // theirs.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    if (!ModelTestEnv::freshDatabase())
        BenchFigure::fail("no database");
    seed();
    {
        // The administrator above op1 is made the current user before the models and the editor
        // are created.
        SqlConnection conn;
        Model_ServiceLocator::setCurrentUser(KVUserTable::getUserByName(conn, "ops"));
    }
    KVDevicesModel devices;
    KVGroupsModel groups;
    KVUsersModel users;
    // Position 1 is expected to hold op1. The name is checked so that a different order of the
    // list cannot lead to timing another account.
    KVUser *op1 = users.userAt(1);
    if (!op1 || op1->Name != QLatin1String("op1"))
        BenchFigure::fail("the accounts were not read");

    // Starts far above any real time so that the first round replaces it. The smallest of three
    // rounds is kept, the one least disturbed by other load.
    double openMs = 1e9;
    double saveMs = 1e9;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        // A new editor each round, so its construction is timed every time; its destruction at the
        // end of the round falls outside both figures.
        Widget_Account_Add editor(op1, nullptr, &users, &groups, &devices);
        openMs = qMin(openMs, t.nsecsElapsed() / 1e6);
        if (editor.channelItems().size() != 4096)
            BenchFigure::fail("the editor lists %d channels", int(editor.channelItems().size()));
        // Sets the rights before the clock is restarted, so this counts neither as opening nor as
        // saving.
        editor.defaultUserRight();
        // Must be attached before save() to catch the signal. No event loop runs before the count
        // is read, so the signal has to come during save() itself, and exactly once.
        QSignalSpy done(&editor, &Widget_DialogBase::doneRequest);
        t.restart();
        editor.save();
        saveMs = qMin(saveMs, t.nsecsElapsed() / 1e6);
        if (done.count() != 1)
            BenchFigure::fail("the rights were not saved");
    }
    BenchFigure::waitMs(QStringLiteral("account editor open"), openMs);
    BenchFigure::waitMs(QStringLiteral("account rights save"), saveMs);
    Model_ServiceLocator::setCurrentUser(nullptr);
    return 0;
}
