// The client ended by SIGTERM while motion alarms arrive on every channel every 2 s and start
// recordings and pop-ups, with an alarm of the second device still cached when the devices log
// out: the closed linkage starts nothing then, and nothing reaches the adapter after its
// release (under the sanitizer build, no freed stream is read on the way out).
#include "AppStartup.h"
#include "DevMsgDistributor.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSimFleet.h"
#include "KVSimScript.h"
#include "Model_Alarms.h"
#include "Model_ServiceLocator.h"
#include "Window_Main.h"

#include "WholeRunFixture.h"

#include <QTimer>

#include <csignal>

class TstAppAlarmShutdown : public QObject
{
    Q_OBJECT

private slots:
    void endsWithAlarmsArriving();
};

void TstAppAlarmShutdown::endsWithAlarmsArriving()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog, wholerun::autoSuperIni));
    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    // Two recorders of the built-in fleet, registered before the models load.
    startup.setDialogRunner([](Dialog_Base &dialog) {
        return wholerun::choosePassword(
            dialog, {QStringLiteral("INSERT INTO TDevice (Name, Address, Port, User, Password, "
                                    "ChannelNum) VALUES "
                                    "('Shop DVR 4', '192.168.77.11', 7070, 'admin', "
                                    "'admin123', 4), "
                                    "('Warehouse DVR 16', '192.168.77.12', 7070, 'admin', "
                                    "'admin123', 16)")});
    });
    int code = 99;
    QVERIFY(startup.startUp(&code));

    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    Model_Alarms *alarms = Model_ServiceLocator::getAlarms();
    QVERIFY(devices && groups && alarms);
    QCOMPARE(devices->rowCount(), 2);
    for (KVDevice *d : devices->devices())
        QTRY_COMPARE(d->status(), int(KVDevice::LoggedIn));

    // Every channel in one group, forwarding its alarms, with a strategy that records and pops
    // up on motion.
    KVGroup *group = groups->addGroup(QStringLiteral("site"));
    KVAlarmConfigModelMng *strategies = KVAlarmConfigModelMng::instance();
    KVAlarmConfigStrategy *strategy = strategies->addStrategy(QStringLiteral("motion"));
    for (KVAlarmConfig *c : strategies->configsOfStrategyAt(strategies->strategies().size() - 1)) {
        if (c->AlarmType != 0)
            continue;
        c->TriggerRecord = true;
        c->TriggerRecordTime = 1;
        c->TriggerPopup = true;
        c->TriggerPopupTime = 1;
    }
    QList<KVSimScript::Event> motion;
    for (KVDevice *d : devices->devices())
        QVERIFY(wholerun::forwardMotion(groups, group, d, strategy->ID, &motion));
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setScripts(motion);
    QTRY_VERIFY(alarms->linkageCount() > 0);
    QVERIFY(alarms->popupCount() > 0);

    // The session ends. An alarm of the device that logs out last arrives during the close,
    // so it still waits in the distributor's cache when the logouts begin.
    QObject::connect(Window_Main::instance(), &Window_Main::recordStop, devices, [devices] {
        const quint32 record[5] = {1, 1, 0, 0, 0};
        DevMsgDistributor::current()->cacheAlarm(
            devices->devices().last(), 191,
            QByteArray(reinterpret_cast<const char *>(record), 20));
    });
    fleet->clearJournal();
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    const int loop = QCoreApplication::exec();
    QCOMPARE(loop, 0);
    QCOMPARE(startup.shutDown(loop), 0);

    // Nothing of the alarm linkage starts once the logouts begin; nothing follows the release.
    const QList<KVSimFleet::JournalEntry> journal = fleet->journal();
    int firstLogout = -1;
    int release = -1;
    for (int i = 0; i < journal.size(); ++i) {
        const QString &op = journal.at(i).operation;
        if (op == QLatin1String("ConnectionStop") && firstLogout < 0)
            firstLogout = i;
        if (op == QLatin1String("Release"))
            release = i;
        const bool starts = op == QLatin1String("StartPreview")
                            || op == QLatin1String("StartlocalrecordEx");
        QVERIFY2(firstLogout < 0 || !starts, qPrintable(op));
    }
    QVERIFY(firstLogout >= 0);
    QCOMPARE(release, journal.size() - 1);
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppAlarmShutdown>(argc, argv);
}

#include "tst_app_alarmshutdown.moc"
