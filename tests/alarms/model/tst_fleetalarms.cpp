// Every alarm the built-in fleet's script raises reaches the alarm table (what the dock shows)
// and the alarm log: each scripted line is run on its own, at once, against the default fleet's
// own devices, registered and logged in as an operator would.
#include "../AlarmFixture.h"

#include "KVSimScript.h"

namespace {

int alarmLogRowsOf(const KVGroupDevice *gd)
{
    KVLogWriter::instance()->wmQuit();
    return RegistryTestEnv::scalar(
               QStringLiteral("SELECT COUNT(*) FROM TAlarmLog WHERE GroupDeviceID = %1")
                   .arg(gd->ID))
        .toInt();
}

bool raisesAlarms(KVSimScript::Kind kind)
{
    return kind != KVSimScript::Loss && kind != KVSimScript::Firmware;
}

} // namespace

class tst_FleetAlarms : public QObject
{
    Q_OBJECT

private slots:
    void everyScriptedAlarmReachesTheTableAndTheLog()
    {
        // The fixture's own fleet is replaced by the default one, its script left out: each
        // line is run alone below.
        AlarmFixture f({}, false);
        KVSimFleet *fleet = f.fleet;
        QKVAdapterRelease();
        qputenv("VEXA_FLEET_QUIET", "1");
        fleet->loadDefaultFleet();
        fleet->resetControls();
        fleet->setLoginDelay(1);
        QKVAdapterInit();

        QList<KVSimDevice> profiles;
        for (const QString &name : fleet->deviceNames())
            profiles << fleet->device(name);
        QList<KVSimScript::Event> events;
        for (const QString &line : KVSimScript::defaultScript()) {
            KVSimScript::Event e;
            QString error;
            QVERIFY2(KVSimScript::parse(line, profiles, &e, &error), qPrintable(error));
            if (raisesAlarms(e.kind))
                events << e;
        }
        QVERIFY(events.size() >= 4);

        QMap<QString, KVGroupDevice *> nodes;
        for (const KVSimScript::Event &e : std::as_const(events)) {
            if (nodes.contains(e.device))
                continue;
            const KVSimDevice sim = fleet->device(e.device);
            auto *d = new KVDevice;
            d->Name = sim.name;
            d->Address = sim.address;
            d->Port = sim.port;
            d->User = QStringLiteral("admin");
            d->Password = QStringLiteral("admin123");
            d->ChannelNum = int(sim.channels.size());
            QCOMPARE(f.devices.addDevice(d, false), 0);
            f.groups.addDeviceAtIndex(d, f.groups.index(0, 0));
            f.list.append(d);
            nodes.insert(e.device, f.groups.groups().at(0)->groupDevices().last());
        }
        QVERIFY(f.loggedIn());

        for (KVSimScript::Event e : std::as_const(events)) {
            const QString line = KVSimScript::describe(e);
            KVGroupDevice *gd = nodes.value(e.device);
            f.alarms.clearAllAlarms();
            QVERIFY(RegistryTestEnv::exec(QStringLiteral("DELETE FROM TAlarmLog")));
            // At once, once, briefly: what the line raises, not when.
            e.atMs = 0;
            e.everyMs = 0;
            e.forMs = 200;
            fleet->setScripts({e});
            QVERIFY2(QTest::qWaitFor([&] { return f.alarms.tableModel()->rowCount() > 0; },
                                     10000),
                     qPrintable(line + QStringLiteral(": no alarm in the table")));
            const QModelIndex first = f.alarms.tableModel()->index(0, 2);
            QCOMPARE(first.data().toString(), gd->Name);
            QVERIFY2(QTest::qWaitFor([&] { return alarmLogRowsOf(gd) > 0; }, 5000),
                     qPrintable(line + QStringLiteral(": no alarm-log row")));
            fleet->setScripts({});
        }
    }
};

ALARM_TEST_MAIN(tst_FleetAlarms)
#include "tst_fleetalarms.moc"
