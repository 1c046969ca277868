// Every alarm the built-in fleet's script raises reaches the alarm table (what the dock shows)
// and the alarm log: each scripted line is run on its own, at once, against the default fleet's
// own devices, registered and logged in as an operator would; then the whole script is left
// running, as in an installation, with every device in its default settings.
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

struct Rows
{
    int starts = 0;
    int ends = 0;
};

Rows alarmRowsOf(const Model_Alarms &alarms, const QString &device)
{
    Rows rows;
    for (const Model_Alarm *a : alarms.alarms()) {
        if (a->m_deviceName == device)
            ++(a->m_state == 1 ? rows.starts : rows.ends);
    }
    return rows;
}

// What a timed line raises by the script time: its starts and the ends already due.
Rows dueBy(const KVSimScript::Event &e, qint64 ms)
{
    Rows rows;
    for (qint64 at = e.atMs; at <= ms; at += e.everyMs) {
        ++rows.starts;
        rows.ends += at + e.forMs <= ms ? 1 : 0;
        if (e.everyMs <= 0)
            break;
    }
    return rows;
}

// The client's record of a simulated device, with the fleet's default login.
KVDevice *clientDeviceOf(const KVSimDevice &sim)
{
    auto *d = new KVDevice;
    d->Name = sim.name;
    d->Address = sim.address;
    d->Port = sim.port;
    d->User = QStringLiteral("admin");
    d->Password = QStringLiteral("admin123");
    d->ChannelNum = int(sim.channels.size());
    return d;
}

// The default fleet's own devices named by the lines, registered in the fixture's group.
QMap<QString, KVGroupDevice *> registerDevices(AlarmFixture &f,
                                               const QList<KVSimScript::Event> &events)
{
    QMap<QString, KVGroupDevice *> nodes;
    for (const KVSimScript::Event &e : events) {
        if (nodes.contains(e.device))
            continue;
        KVDevice *d = clientDeviceOf(f.fleet->device(e.device));
        if (f.devices.addDevice(d, false) != 0)
            return {};
        f.groups.addDeviceAtIndex(d, f.groups.index(0, 0));
        f.list.append(d);
        nodes.insert(e.device, f.groups.groups().at(0)->groupDevices().last());
    }
    return nodes;
}

// The default fleet, its script parsed but not running, with a quick login.
QList<KVSimScript::Event> defaultFleet(KVSimFleet *fleet)
{
    QKVAdapterRelease();
    qputenv("VEXA_FLEET_QUIET", "1");
    fleet->loadDefaultFleet();
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setRetryInterval(20);
    QKVAdapterInit();
    QList<KVSimDevice> profiles;
    for (const QString &name : fleet->deviceNames())
        profiles << fleet->device(name);
    QList<KVSimScript::Event> events;
    for (const QString &line : KVSimScript::defaultScript()) {
        KVSimScript::Event e;
        if (!KVSimScript::parse(line, profiles, &e, nullptr))
            return {};
        events << e;
    }
    return events;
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
        const QList<KVSimScript::Event> all = defaultFleet(fleet);
        QCOMPARE(all.size(), KVSimScript::defaultScript().size());
        QList<KVSimScript::Event> events;
        for (const KVSimScript::Event &e : all) {
            if (raisesAlarms(e.kind))
                events << e;
        }
        QVERIFY(events.size() >= 4);
        const QMap<QString, KVGroupDevice *> nodes = registerDevices(f, events);
        QVERIFY(!nodes.isEmpty());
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
                                     kTestWaitMs),
                     qPrintable(line + QStringLiteral(": no alarm in the table")));
            const QModelIndex first = f.alarms.tableModel()->index(0, 2);
            QCOMPARE(first.data().toString(), gd->Name);
            QVERIFY2(QTest::qWaitFor([&] { return alarmLogRowsOf(gd) > 0; }, kTestWaitMs),
                     qPrintable(line + QStringLiteral(": no alarm-log row")));
            // Its end, due or brought by the script's removal, comes before the next line.
            fleet->setScripts({});
            QVERIFY2(QTest::qWaitFor([&] { return alarmRowsOf(f.alarms, gd->Name).ends > 0; },
                                     kTestWaitMs),
                     qPrintable(line + QStringLiteral(": no end")));
        }
    }

    // The whole script left running from before the operator logs in, every device in its
    // default settings: what each line raises reaches the table and the log once per start
    // and once per end; the recorder's drop-out is told by the device list and a notice, not
    // by the logs; the yard camera's motion over its moving picture is one alarm for as long
    // as the motion goes on, however often the block comes back, and ends once after the
    // duration its motion page sets.
    void theDefaultScriptLeftRunningReachesTheClient()
    {
        AlarmFixture f({}, false);
        KVSimFleet *fleet = f.fleet;
        const QList<KVSimScript::Event> events = defaultFleet(fleet);
        QCOMPARE(events.size(), KVSimScript::defaultScript().size());
        // Rows an earlier test left in the writer's queue are written first, then cleared.
        KVLogWriter::instance()->wmQuit();
        QVERIFY(RegistryTestEnv::exec(QStringLiteral("DELETE FROM TAlarmLog")));
        fleet->setManualScriptClock(true);
        fleet->setScripts(events);
        // The fleet was running before the client: what is due at once has happened.
        fleet->advanceScriptClock(0);
        const QMap<QString, KVGroupDevice *> nodes = registerDevices(f, events);
        QCOMPARE(nodes.size(), events.size());
        QVERIFY(f.loggedIn());

        auto settle = [&] {
            for (int k = 0; k < 3; ++k) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            // A tree refresh drains the alarm cache as its timer does.
            f.distributor.refreshTreeNodes(nullptr);
        };
        auto runFor = [&](qint64 ms) {
            for (qint64 done = 0; done < ms; done += 500) {
                fleet->advanceScriptClock(qMin<qint64>(500, ms - done));
                settle();
            }
        };
        const KVSimScript::Event *loss = nullptr;
        for (const KVSimScript::Event &e : events)
            loss = e.kind == KVSimScript::Loss ? &e : loss;
        QVERIFY(loss);
        KVDevice *lost = nodes.value(loss->device)->device();

        // Into the first drop-out: the recorder is offline with its notice, then back.
        runFor(loss->atMs + 1000);
        QTRY_COMPARE(lost->status(), int(KVDevice::Connecting));
        QCOMPARE(lost->statusText(), getText(439));
        runFor(loss->forMs);
        QTRY_COMPARE(lost->status(), int(KVDevice::LoggedIn));
        const qint64 span = 600000;
        runFor(span - fleet->scriptClockMs());
        settle();

        for (const KVSimScript::Event &e : events) {
            const QString line = KVSimScript::describe(e);
            KVGroupDevice *gd = nodes.value(e.device);
            const Rows rows = alarmRowsOf(f.alarms, gd->Name);
            Rows want;
            switch (e.kind) {
            case KVSimScript::Motion:
            case KVSimScript::Sensor:
            case KVSimScript::VideoLoss:
                want = dueBy(e, span);
                break;
            case KVSimScript::SceneMotion:
                // Motion in every cell of a picture that never stops: one start, no end.
                want.starts = 1;
                break;
            case KVSimScript::Loss:
            case KVSimScript::Firmware:
                break;
            }
            QVERIFY2(rows.starts == want.starts && rows.ends == want.ends,
                     qPrintable(QStringLiteral("%1: %2 starts and %3 ends, not %4 and %5")
                                    .arg(line)
                                    .arg(rows.starts)
                                    .arg(rows.ends)
                                    .arg(want.starts)
                                    .arg(want.ends)));
            const int logRows = want.starts + want.ends;
            QVERIFY2(QTest::qWaitFor([&] { return alarmLogRowsOf(gd) == logRows; }, kTestWaitMs),
                     qPrintable(line + QStringLiteral(": %1 alarm-log rows, not %2")
                                           .arg(alarmLogRowsOf(gd))
                                           .arg(logRows)));
        }

        // The yard camera's motion page painted on its left half only (output duration left
        // at its first entry, 10 s): the block crosses that half every loop of its picture.
        const QString yard = QStringLiteral("Yard Camera");
        KVGroupDevice *yardNode = nodes.value(yard);
        auto paintLeftHalf = [&](bool enabled) {
            fleet->editDevice(yard, [&](KVSimDevice &d) {
                QByteArray &r = d.currentImage(516).items[0];
                r[9] = enabled ? 1 : 0;
                r[52] = char(200);
                r[53] = char(200);
                r[72] = 1;
                r[73] = r[74] = r[75] = 0;
                const qint16 rect[4] = {0, 0, 352, 576};
                std::memcpy(r.data() + 76, rect, sizeof rect);
            });
        };
        QCOMPARE(fleet->device(yard).motionHoldMs(0), 10000);
        f.alarms.clearAllAlarms();
        paintLeftHalf(true);
        runFor(120000);
        QCOMPARE(alarmRowsOf(f.alarms, yard).starts + alarmRowsOf(f.alarms, yard).ends, 0);
        // Detection off: the picture is still for the camera; the alarm ends after 10 s, once.
        paintLeftHalf(false);
        runFor(9500);
        QCOMPARE(alarmRowsOf(f.alarms, yard).ends, 0);
        runFor(1000);
        QCOMPARE(alarmRowsOf(f.alarms, yard).ends, 1);
        runFor(60000);
        QCOMPARE(alarmRowsOf(f.alarms, yard).ends, 1);
        QCOMPARE(alarmRowsOf(f.alarms, yard).starts, 0);
        // On again: one start within a loop of the picture, and no more while it goes on.
        paintLeftHalf(true);
        runFor(60000);
        QCOMPARE(alarmRowsOf(f.alarms, yard).starts, 1);
        QCOMPARE(alarmRowsOf(f.alarms, yard).ends, 1);
        QVERIFY(alarmLogRowsOf(yardNode) > 0);
        fleet->setScripts({});
        fleet->setManualScriptClock(false);
    }

    // The yard camera added, logged in and told its motion while it is in no group, then
    // imported into one: the motion, still going on, shows once in the table and the log.
    void aMotionGoingOnWhenTheCameraIsImportedShowsOnce()
    {
        AlarmFixture f({}, false);
        KVSimFleet *fleet = f.fleet;
        QList<KVSimScript::Event> scene;
        for (const KVSimScript::Event &e : defaultFleet(fleet)) {
            if (e.kind == KVSimScript::SceneMotion)
                scene << e;
        }
        QCOMPARE(scene.size(), 1);
        KVLogWriter::instance()->wmQuit();
        QVERIFY(RegistryTestEnv::exec(QStringLiteral("DELETE FROM TAlarmLog")));
        fleet->setManualScriptClock(true);
        fleet->setScripts(scene);
        fleet->advanceScriptClock(0);

        const KVSimDevice sim = fleet->device(scene.first().device);
        KVDevice *d = clientDeviceOf(sim);
        QCOMPARE(f.devices.addDevice(d, false), 0);
        f.list.append(d);
        QVERIFY(f.loggedIn());
        auto runFor = [&](qint64 ms) {
            for (qint64 done = 0; done < ms; done += 500) {
                fleet->advanceScriptClock(qMin<qint64>(500, ms - done));
                for (int k = 0; k < 3; ++k) {
                    QCoreApplication::sendPostedEvents();
                    QCoreApplication::processEvents();
                }
                f.distributor.refreshTreeNodes(nullptr);
            }
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                runFor(500);
                return !f.distributor.heldStarts(d).isEmpty();
            }, kTestWaitMs));
        runFor(5000);
        QCOMPARE(alarmRowsOf(f.alarms, sim.name).starts, 0);

        QCOMPARE(f.groups.addDeviceAtIndex(d, f.groups.index(0, 0)), 1);
        KVGroupDevice *gd = f.groups.groups().at(0)->groupDevices().last();
        QCOMPARE(gd->device(), d);
        runFor(1000);
        QCOMPARE(alarmRowsOf(f.alarms, sim.name).starts, 1);
        QVERIFY(QTest::qWaitFor([&] { return alarmLogRowsOf(gd) == 1; }, kTestWaitMs));
        runFor(60000);
        QCOMPARE(alarmRowsOf(f.alarms, sim.name).starts, 1);
        QCOMPARE(alarmRowsOf(f.alarms, sim.name).ends, 0);
        QCOMPARE(alarmLogRowsOf(gd), 1);
        fleet->setScripts({});
        fleet->setManualScriptClock(false);
    }
};

ALARM_TEST_MAIN(tst_FleetAlarms)
#include "tst_fleetalarms.moc"
