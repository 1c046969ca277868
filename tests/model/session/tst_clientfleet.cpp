#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVLogWriter.h"
#include "KVSimFleet.h"
#include "KVSystemLog.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "SessionTestEnv.h"
#include "Widget_Popup.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace SessionTestEnv;

namespace {

const QString kGate = QStringLiteral("Gate DVR");
const quint16 kGatePort = 7201;

// The texts of the toasts on screen now.
QStringList toastsOnScreen()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *popup = qobject_cast<Widget_Popup *>(w);
        if (popup && popup->isVisible() && popup->textLabel())
            texts << popup->textLabel()->text();
    }
    return texts;
}

int refusals(QObject *device)
{
    int n = 0;
    for (const KVSimFleet::PostedEvent &e : KVSimFleet::instance()->postedEvents())
        n += e.receiver == device && e.type == KVSdkEvent::Connection && e.code == 105;
    return n;
}

} // namespace

// The client's own models as start-up builds them (service registry, devices model loading the
// registry and starting every session, group tree, toast service) over the simulated fleet,
// with the fleet driven only through its control interface.
class tst_ClientFleet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedDeviceComesOnlineWithoutRestart();
    void everyFailedLoginLeavesOneRowPerEpisode_data();
    void everyFailedLoginLeavesOneRowPerEpisode();
};

void tst_ClientFleet::initTestCase()
{
    QVERIFY(freshSessionDatabase());
    setEdition(QStringLiteral("tarvelon"));
    QVERIFY(execOk("INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
                   "VALUES (?, '127.0.0.1', ?, 'admin', 'admin123', 4)",
                   {kGate, kGatePort}));
    // The signed-in operator exists in the database, as after a real login: log rows refer to it.
    QVERIFY(execOk("INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'boss', '', ?)",
                   {int(KVUser::SuperUser)}));
    QVERIFY(execOk("INSERT INTO TGroup (Name, OrderNum) VALUES ('site', 0)"));
    QVERIFY(execOk("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                   "VALUES (?, 1, 1, 0)",
                   {kGate}));
    for (int n = 0; n < 4; ++n) {
        QVERIFY(execOk("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
                       "VALUES (?, 1, ?, ?)",
                       {QStringLiteral("Gate %1").arg(n), n, n}));
    }

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, kGate, QStringLiteral("127.0.0.1"),
                                        kGatePort, QStringLiteral("00:1A:7E:00:02:01")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setRetryInterval(40);
    fleet->setReplyDelay(1);
    fleet->refuseLogins(kGate, 105);
    QKVAdapterInit();

    auto *boss = new KVUser;
    boss->ID = 1;
    boss->Name = QStringLiteral("boss");
    boss->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(boss);
}

void tst_ClientFleet::cleanupTestCase()
{
    QKVAdapterRelease();
    Model_ServiceLocator::setCurrentUser(nullptr);
    SqlConnection::closeThreadConnection();
}

void tst_ClientFleet::refusedDeviceComesOnlineWithoutRestart()
{
    Model_ServiceLocator registry;
    registry.initBaseModels();
    registry.initModels();
    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    QVERIFY(devices && groups && Model_ServiceLocator::getMsgHelper());
    QCOMPARE(devices->rowCount(), 1);
    KVDevice *gate = devices->deviceAt(0);
    QCOMPARE(gate->Name, kGate);
    KVGroupDevice *node = groups->groups().value(0)->groupDevices().value(0);
    QVERIFY(node);
    QCOMPARE(node->device(), gate);

    // The devices model started the session; the device refuses it: not connected, one toast
    // naming the device while the adapter keeps retrying.
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    QSignalSpy rows(devices, &QAbstractItemModel::dataChanged);
    const QString refused = kGate + getText(439);
    QTRY_COMPARE(toastsOnScreen(), QStringList{refused});
    QTRY_VERIFY(refusals(gate) >= 3);
    QCOMPARE(gate->status(), int(KVDevice::Connecting));
    // The toast goes; one system-log row keeps which device refused.
    KVLogWriter::instance()->wmQuit();
    QSqlQuery logged =
        ModelTestEnv::query("SELECT COUNT(*) FROM TSystemLog WHERE LogType = ? AND Comment = ?",
                            {int(KVSystemLog::DeviceLoginFailed), kGate});
    QVERIFY(logged.next());
    QCOMPARE(logged.value(0).toInt(), 1);
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStartEx").size(), 1);
    QCOMPARE(gate->statusText(), getText(439));
    const QModelIndex row = devices->index(0, 0);
    const qint64 offlineIcon = devices->data(row, Qt::DecorationRole).value<QIcon>().cacheKey();
    rows.clear();
    for (KVGroupChannel *ch : node->groupChannels())
        QCOMPARE(ch->previewState(), int(KVGroupChannel::Disconnected));

    // The device accepts again: the same session logs in, nobody restarts anything, no second
    // toast appears.
    KVSimFleet::instance()->refuseLogins(kGate, 0);
    QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStartEx").size(), 1);
    QVERIFY(gate->statusText().isEmpty());
    QVERIFY(!rows.isEmpty());
    QVERIFY(devices->data(row, Qt::DecorationRole).value<QIcon>().cacheKey() != offlineIcon);
    QTRY_COMPARE(node->groupChannels().value(0)->previewState(), int(KVGroupChannel::Idle));
    QCOMPARE(toasts.size(), 1);
}

// Every way a login can fail leaves one "Device login failed" row naming the device, however
// often the adapter retries; a failure after the device was back (a reconnect that finds
// nothing or is refused) is an episode of its own with a row of its own.
void tst_ClientFleet::everyFailedLoginLeavesOneRowPerEpisode_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("refused by the device") << QStringLiteral("refused");
    QTest::newRow("login failed") << QStringLiteral("failed");
    QTest::newRow("device down") << QStringLiteral("down");
    QTest::newRow("no answer") << QStringLiteral("no answer");
    QTest::newRow("no connection") << QStringLiteral("no connection");
}

void tst_ClientFleet::everyFailedLoginLeavesOneRowPerEpisode()
{
    QFETCH(QString, failure);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(execOk("DELETE FROM TSystemLog"));
    const auto rowsNamingGate = [&]() {
        KVLogWriter::instance()->wmQuit();
        QSqlQuery q = ModelTestEnv::query(
            "SELECT COUNT(*) FROM TSystemLog WHERE LogType = ? AND Comment = ?",
            {int(KVSystemLog::DeviceLoginFailed), kGate});
        return q.next() ? q.value(0).toInt() : -1;
    };
    const auto fail = [&]() {
        if (failure == QLatin1String("refused"))
            fleet->refuseLogins(kGate, 105);
        else if (failure == QLatin1String("failed"))
            fleet->refuseLogins(kGate, 2);
        else if (failure == QLatin1String("down"))
            fleet->deviceDown(kGate, 103);
        else if (failure == QLatin1String("no answer"))
            fleet->timeoutOperation(QStringLiteral("ConnectionStartEx"), kGate);
        else
            fleet->failOperation(QStringLiteral("ConnectionStartEx"), 0, kGate);
    };
    const auto heal = [&]() {
        fleet->clearFaults();
        fleet->refuseLogins(kGate, 0);
        fleet->deviceUp(kGate);
    };
    heal();
    fail();
    const int before = fleet->calls(QStringLiteral("login")).size();

    Model_ServiceLocator registry;
    registry.initBaseModels();
    registry.initModels();
    KVDevice *gate = Model_ServiceLocator::getDevicesModel()->deviceAt(0);
    QVERIFY(gate);
    // One row, however often the adapter retries (the reports of the retries counted are taken
    // in before the second count).
    const auto onlyRowAfterRetries = [&](int rows, int attempts) {
        QTRY_COMPARE(rowsNamingGate(), rows);
        QTRY_VERIFY(fleet->calls(QStringLiteral("login")).size() >= attempts + 4);
        QCoreApplication::processEvents();
        QCOMPARE(rowsNamingGate(), rows);
    };
    if (failure != QLatin1String("no connection"))
        onlyRowAfterRetries(1, before);
    QCOMPARE(gate->status(), int(KVDevice::Connecting));
    QCOMPARE(rowsNamingGate(), 1);
    if (failure == QLatin1String("no connection"))
        return;

    // Back, then lost for good: the adapter's reconnects find nothing. An episode of its own,
    // one row more, and no toast beyond the loss's own.
    heal();
    QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    int attempts = fleet->calls(QStringLiteral("login")).size();
    fleet->deviceDown(kGate, 103);
    onlyRowAfterRetries(2, attempts);
    QCOMPARE(toasts.size(), 1);

    // Back, then lost and refused when the adapter reconnects: one row more.
    heal();
    QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
    fleet->refuseLogins(kGate, 105);
    attempts = fleet->calls(QStringLiteral("login")).size();
    fleet->deviceDown(kGate, 103);
    fleet->deviceUp(kGate);
    onlyRowAfterRetries(3, attempts);
    QCOMPARE(toasts.size(), 2);
    heal();
    QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
    QCOMPARE(rowsNamingGate(), 3);
}

int main(int argc, char **argv)
{
    prepareSessionHome();
    QApplication app(argc, argv);
    tst_ClientFleet tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_clientfleet.moc"
