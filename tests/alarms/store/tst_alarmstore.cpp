// The linkage strategies and their configurations in memory and in the database.
#include "../AlarmFixture.h"
#include "DatabaseFaults.h"

#include <QListWidget>

// Runs the strategy manager against a real test database and compares its in-memory lists with row
// counts read by SQL. Each test builds its own AlarmFixture and takes the manager from instance().
// Destroying that instance and asking for it again stands for a restart, because the new one has
// to read its strategies, configurations and channel assignments from the tables. Refused writes
// are produced with SQLite triggers that abort one chosen statement, so the tests can tell whether
// memory and tables still agree after a failure.
class tst_AlarmStore : public QObject
{
    Q_OBJECT

private:
    static int count(const QString &sql) { return RegistryTestEnv::scalar(sql).toInt(); }

private slots:
    void emptyDatabaseGetsAFirstStrategyWithDefaults()
    {
        AlarmFixture f;
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        QListWidget list;
        manager->fillStrategyList(&list);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.item(0)->text(), QStringLiteral("T862"));
        QCOMPARE(list.item(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(list.item(0)->sizeHint().height(), 25);
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfigStrategy"), 1);
        const QList<KVAlarmConfig *> configs = manager->configsOfStrategyAt(0);
        QCOMPARE(configs.size(), 3);
        // The position in the list is the alarm kind, 0 to 2. Other tests here rely on that order
        // when they take the configuration of kind 1 with at(1).
        for (int kind = 0; kind < 3; ++kind) {
            const KVAlarmConfig *c = configs.at(kind);
            QCOMPARE(c->AlarmType, kind);
            QVERIFY(!c->TriggerCapture && !c->TriggerRecord && !c->TriggerPopup
                    && !c->TriggerSound);
            QCOMPARE(c->TriggerRecordTime, 1);
            QCOMPARE(c->TriggerPopupTime, 1);
            QCOMPARE(c->CapturePicCount, 0);
            QCOMPARE(c->SoundFilePath, QStringLiteral(""));
        }
        // The same defaults are looked for in the table, since the checks above see just the
        // objects in memory.
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfig WHERE TriggerRecordTime = 1 "
                       "AND TriggerPopupTime = 1 AND SoundFilePath = ''"),
                 3);
        // With one strategy, 0 is the sole valid index. One below and one past it give an empty
        // list.
        QVERIFY(manager->configsOfStrategyAt(-1).isEmpty());
        QVERIFY(manager->configsOfStrategyAt(1).isEmpty());
        // A second fill adds no strategy.
        list.clear();
        manager->fillStrategyList(&list);
        QCOMPARE(manager->strategies().size(), 1);
    }

    // The strategies could not be read at start: an empty list read is no empty table, so no
    // first strategy is made; nothing of the linkage can be changed this session, and the
    // operator is told why.
    void unreadStrategiesAreNotReplaced()
    {
        AlarmFixture f;
        // The next instance() call must construct a new manager, which then reads its strategies
        // while the table is out of reach.
        KVAlarmConfigModelMng::destroyInstance();
        QVERIFY(RegistryTestEnv::exec("INSERT INTO TAlarmConfigStrategy (Name) VALUES ('night')"));
        UnreadableTable unread(QStringLiteral("TAlarmConfigStrategy"));
        QVERIFY(unread.moved());
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        // The table is readable again before the list is filled. What follows therefore depends on
        // the manager remembering its failed read, not on the present state of the database.
        unread.back();
        QListWidget list;
        manager->fillStrategyList(&list);
        QCOMPARE(list.count(), 0);
        // The insert itself would work by now, yet it is refused: a manager that does not know the
        // stored strategies must not add to them. The counts below show that the row named night
        // is still the single one.
        QCOMPARE(manager->addStrategy(QStringLiteral("B")), nullptr);
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfigStrategy"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfigStrategy WHERE Name = 'night'"), 1);
        QVERIFY(f.env.toasts.contains(QStringLiteral("T4646")));
        QVERIFY(f.env.toasts.contains(QStringLiteral("T4647")));
        // The manager that remembers the failed read is dropped, so that a later instance() call
        // does not return it.
        KVAlarmConfigModelMng::destroyInstance();
    }

    void refusedWritesLeaveNoStrategy()
    {
        AlarmFixture f;
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        // Just the configuration of kind 2 is refused; the strategy row and kinds 0 and 1 are
        // acceptable to the database. The zero counts below therefore show that addStrategy keeps
        // either the strategy with its three configurations or nothing.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER no_config BEFORE INSERT ON TAlarmConfig "
                                      "WHEN NEW.AlarmType = 2 BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        QCOMPARE(manager->addStrategy(QStringLiteral("A")), nullptr);
        QVERIFY(f.env.toasts.contains(QStringLiteral("T434")));
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfigStrategy"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfig"), 0);
        QVERIFY(manager->strategies().isEmpty());
        QVERIFY(manager->configs().isEmpty());
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER no_config"));

        // This time the strategy row itself is refused, which is reported with a different text,
        // T431 instead of T434.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER no_strategy BEFORE INSERT ON "
                                      "TAlarmConfigStrategy BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        QCOMPARE(manager->addStrategy(QStringLiteral("B")), nullptr);
        QVERIFY(f.env.toasts.contains(QStringLiteral("T431")));
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER no_strategy"));
        // The same manager works again once the triggers are gone. Exactly 3 configurations means
        // that neither failed attempt left rows behind.
        QVERIFY(manager->addStrategy(QStringLiteral("C")));
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfig"), 3);
    }

    void deleteTakesTheStrategysRowsWithIt()
    {
        AlarmFixture f;
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        KVAlarmConfigStrategy *keep = manager->addStrategy(QStringLiteral("keep"));
        KVAlarmConfigStrategy *drop = manager->addStrategy(QStringLiteral("drop"));
        // The ID is copied before the delete, so the checks afterwards need not read through the
        // drop pointer.
        const qint64 dropId = drop->ID;
        // Each strategy gets one channel, which makes two assignment rows. After the delete the
        // row for keep must be the one left.
        f.channel(0)->m_alarmConfigID = keep->ID;
        f.channel(1)->m_alarmConfigID = dropId;
        QVERIFY(f.groups.saveAlarmConfigAssignments());
        // The strategies sit at 0 (keep) and 1 (drop), so 2 is one past the end and is refused
        // with a message before the valid delete is tried.
        QCOMPARE(manager->deleteStrategyAt(2), false);
        QVERIFY(f.env.toasts.contains(QStringLiteral("T432")));
        QCOMPARE(manager->deleteStrategyAt(-1), false);
        QVERIFY(manager->deleteStrategyAt(1));
        const QString id = QString::number(dropId);
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfigStrategy WHERE ID = " + id), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TAlarmConfig WHERE StrategyID = " + id), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TChannelAlarmStrategy WHERE StrategyID = " + id), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TChannelAlarmStrategy"), 1);
        // Two strategies had 2 x 3 = 6 configurations in memory; the three of the deleted one are
        // gone.
        QCOMPARE(manager->configs().size(), 3);
        QCOMPARE(manager->findStrategy(dropId), nullptr);
        // The surviving strategy is still the same object, so pointers to it stay usable after
        // another one is deleted.
        QCOMPARE(manager->findStrategy(keep->ID), keep);

        // A refused delete changes nothing.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER no_delete BEFORE DELETE ON "
                                      "TAlarmConfigStrategy BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        // Index 0 is valid here, so the refusal comes from the trigger. The strategy must stay in
        // memory because its row is still in the table.
        QCOMPARE(manager->deleteStrategyAt(0), false);
        QVERIFY(f.env.toasts.contains(QStringLiteral("T433")));
        QCOMPARE(manager->strategies().size(), 1);
    }

    void savedValuesAndAssignmentsComeBack()
    {
        AlarmFixture f;
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        KVAlarmConfigStrategy *s = manager->addStrategy(QStringLiteral("S"));
        const qint64 id = s->ID;
        KVAlarmConfig *input = manager->configsOfStrategyAt(0).at(1);
        input->TriggerCapture = true;
        input->CapturePicCount = 3;
        input->TriggerPopup = true;
        input->TriggerPopupTime = 7;
        input->SoundFilePath = QStringLiteral("/tmp/a.wav");
        // The row is found by strategy and kind, whatever the object's ID says.
        input->ID = 9999;
        QVERIFY(manager->saveConfig(input));
        f.channel(3)->m_alarmConfigID = id;
        QVERIFY(f.groups.saveAlarmConfigAssignments());
        // The assignment in memory is wiped after the save, so the ID found later can come from
        // the database alone.
        f.channel(3)->m_alarmConfigID = -1;
        KVAlarmConfigModelMng::destroyInstance();

        manager = KVAlarmConfigModelMng::instance();
        // Creating the manager is enough to put the stored assignment back on the fixture's
        // channel; no other load is called.
        QCOMPARE(f.channel(3)->m_alarmConfigID, id);
        const QList<KVAlarmConfig *> configs = manager->configsOfChannel(f.channel(3));
        QCOMPARE(configs.size(), 3);
        const KVAlarmConfig *back = configs.at(1);
        QCOMPARE(back->AlarmType, 1);
        // TriggerRecord was not set above, so it must come back false beside the two flags that
        // were.
        QVERIFY(back->TriggerCapture && back->TriggerPopup && !back->TriggerRecord);
        QCOMPARE(back->CapturePicCount, 3);
        QCOMPARE(back->TriggerPopupTime, 7);
        QCOMPARE(back->SoundFilePath, QStringLiteral("/tmp/a.wav"));
        // A channel without a strategy and a null channel both give an empty list.
        QVERIFY(manager->configsOfChannel(f.channel(0)).isEmpty());
        QVERIFY(manager->configsOfChannel(nullptr).isEmpty());
    }
};

ALARM_TEST_MAIN(tst_AlarmStore)
#include "tst_alarmstore.moc"
