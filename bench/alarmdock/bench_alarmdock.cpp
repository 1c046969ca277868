// The alarm dock's figure: a filter change in the dock with 500 alarms of the three kinds, from
// the check box through the table rebuild and the status bar's counting of the re-inserted rows.
#include "AlarmsSetup.h"
#include "BenchFigure.h"
#include "AppNames.h"
#include "BenchHome.h"
#include "DevMsgDistributor.h"
#include "KVAlarmDockServices.h"
#include "KVAlarmRecord.h"
#include "KVAlarmTableModel.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "Model_Alarms.h"
#include "Model_Events.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "Widget_StatusBar.h"
#include "Widget_StatusBottom.h"
#include "Widget_StatusWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {
// Must agree with the 16 written as ChannelNum in fillTree().
constexpr int Channels = 16;
constexpr int Rounds = 20;
// Globals because the functions given to installDockServices() capture nothing; main() points them
// at its own models before installing.
Model_Alarms *s_alarms = nullptr;
Model_Events *s_events = nullptr;

// The literal IDs of 1 for group, device and group device hold because each is the first row of
// its table in a fresh database. Once a statement fails, ok stays false and the rest are skipped.
bool fillTree()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    bool ok = q.exec(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)"));
    ok = ok && q.exec(QStringLiteral(
        "INSERT INTO TDevice (Name, Address, DeviceID, IDType, Port, User, Password, ChannelNum, "
        "IsVirtualDevice, FactoryType) VALUES ('R', '10.0.0.1', '', 0, 80, 'admin', '', 16, 0, "
        "0)"));
    ok = ok && q.exec(QStringLiteral("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                                     "VALUES ('R', 1, 1, 0)"));
    for (int c = 0; ok && c < Channels; ++c) {
        q.prepare(QStringLiteral(
            "INSERT INTO TGroupChannel (Name, GroupDeviceID, NO, StreamType, StreamContent, "
            "StreamProtocol, OrderNum, VirtualChID) VALUES (?, 1, ?, 1, 1, 1, ?, 0)"));
        q.addBindValue(QStringLiteral("Channel %1").arg(c + 1));
        q.addBindValue(c);
        q.addBindValue(c);
        ok = q.exec();
    }
    return ok;
}

// Five 32-bit words make the 20 bytes of a record, with the channel word first. QByteArray copies
// them, so the local array may go out of scope.
KVAlarmRecord startRecord(int channelWord)
{
    const quint32 words[5] = {quint32(channelWord), 1, 0, 0, 0};
    return KVAlarmRecord(QByteArray(reinterpret_cast<const char *>(words), 20));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    BenchHome::prepare(home);
    BenchHome::freshUserDatabase();
    if (!fillTree())
        BenchFigure::fail("the tree could not be written");
    DevMsgDistributor distributor;
    KVDevicesModel devices;
    KVGroupsModel groups;
    Model_Alarms alarms;
    Model_Events events;
    s_alarms = &alarms;
    s_events = &events;
    AlarmsSetup::installDockServices([]() { return s_alarms; }, []() { return s_events; });
    Widget_StatusBar bar(false, true);
    Widget_StatusWidget status;
    // Both objects live in one thread, so the connection is direct and the status bar's counting
    // falls inside the timed setChecked() call.
    QObject::connect(&status, &Widget_StatusWidget::alarmInserted, &bar,
                     &Widget_StatusBar::doAlarmInserted);
    // value(0) gives a null pointer for an empty list, so a missing group and a missing device
    // both end in the check below.
    KVGroupDevice *gd = groups.groups().value(0) ? groups.groups().at(0)->groupDevices().value(0)
                                                 : nullptr;
    if (!gd)
        BenchFigure::fail("no group device loaded");
    // Channel words run from 1 to 16 and kinds from 0 to 2. With 500 alarms, kinds 0 and 1 get 167
    // each and kind 2 gets 166.
    for (int i = 0; i < Model_Alarms::MaxAlarms; ++i)
        alarms.addAlarm(gd, startRecord(i % Channels + 1), i % 3);
    if (alarms.tableModel()->rowCount() != Model_Alarms::MaxAlarms)
        BenchFigure::fail("%d rows", alarms.tableModel()->rowCount());
    // The median of a few rounds of unchecking and checking the second filter again.
    QVector<qint64> ns;
    QCheckBox *second = status.bottom()->box(1);
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Even rounds uncheck and odd rounds check. The state has to change every time, since
        // setChecked() with the present state emits no toggle and would time nothing.
        second->setChecked(round % 2 != 0);
        ns.append(t.nsecsElapsed());
    }
    // With 20 rounds the value taken is at index 10, the upper of the two middle ones. If one
    // direction were slower throughout, this would be the fastest round of the slower direction.
    std::sort(ns.begin(), ns.end());
    BenchFigure::print(QStringLiteral("filter rebuild, 500 alarms"),
                       ns.at(ns.size() / 2) / 1e6, "ms", BenchFigure::Kind::UserWait, 1);
    std::fflush(stdout);
    // Done while the models still exist, because the installed functions hand out pointers to
    // them.
    KVAlarmDockServices::reset();
    return 0;
}
