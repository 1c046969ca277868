/*
 * Checks the schema of the generated template database by running real statements against copies
 * of it. Before a test function or data row runs, init() copies the template to a new numbered
 * file, points this thread's connection at it and inserts a small fixture with fixed IDs. The
 * helpers exec() and count() open holders of their own and still see that file, because the
 * connection belongs to the thread, not to the holder. The expected counts come straight from the
 * fixture rows, so a change there means recounting the tests. The two query-plan tests only ask
 * SQLite how it would run a statement, and templateIsEmpty() opens the template itself.
 */
#include "SqlConnection.h"
#include "UserDatabaseCheck.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

// The template database as the build generates it: keys, cascades, triggers and indexes that the
// model code relies on without checking.
class tst_Schema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Runs before m_tmp is destroyed, so the last fixture file is closed by the time its folder is
    // removed.
    void cleanupTestCase() { SqlConnection::closeThreadConnection(); }
    void templateIsEmpty();
    void triggersGrantAdministratorsOnly();
    void cascades_data();
    void cascades();
    void deletedIdsAreNotReused();
    void logTimeRangesUseAnIndex_data();
    void logTimeRangesUseAnIndex();
    void integerColumnsAreDeclaredExactly();
    void logPagesReadInTimeOrderThroughAnIndex_data();
    void logPagesReadInTimeOrderThroughAnIndex();
    void templateIndexesReachOlderDatabases();

private:
    // Runs one statement on the thread's connection. On failure it logs the SQL with the
    // database's error text, since the caller's QVERIFY would report just a false result.
    bool exec(const QString &sql);
    // The argument is pasted after FROM, so it may carry a condition, as in "TChannelRight WHERE
    // UserID = 4". A failed query gives -1, which keeps a misspelt table from passing as an
    // expected 0.
    int count(const QString &table);
    QTemporaryDir m_tmp;
    // Number of the current fixture file: t1.db for the first init(), t2.db for the next.
    // templateIndexesReachOlderDatabases() rebuilds the path from it, so it must change nowhere
    // but in init().
    int m_round = 0;
};

void tst_Schema::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Holders start on the user database before openFile points them at the fixture; keep that
    // first look inside the temporary folder.
    setUserSettingsRoot(m_tmp.filePath(QStringLiteral("cfg")));
}

bool tst_Schema::exec(const QString &sql)
{
    SqlConnection c;
    if (!c.query().exec(sql)) {
        qWarning() << sql << c.query().lastError().text();
        return false;
    }
    return true;
}

int tst_Schema::count(const QString &table)
{
    SqlConnection c;
    // query() gives the same query object at each call, which is why exec(), next() and value()
    // can be chained through it.
    if (!c.query().exec("SELECT count(*) FROM " + table) || !c.query().next())
        return -1;
    return c.query().value(0).toInt();
}

// One super user (1), an administrator (2) with an operator under him (3); one device with two
// channels in one group; log rows at every level; an alarm strategy, a record strategy, two maps
// with a hot spot and a hot region; a virtual device with one channel.
void tst_Schema::init()
{
    // A new file for each round keeps deletions and dropped indexes of one test out of the next.
    // QtTest calls init() before every data row too, so each row of cascades() starts with the
    // full fixture.
    const QString db = m_tmp.filePath(QStringLiteral("t%1.db").arg(++m_round));
    QVERIFY(copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db));
    SqlConnection c;
    // From here on, holders on this thread work on the copy, also after this one is gone.
    QVERIFY(c.openFile(db));
    // The order matters. Parents come before the rows that refer to them, and the administrator
    // comes before devices and channels, because the triggers grant rights only to administrators
    // present at the insert. The explicit IDs are what the tests name in their statements.
    const char *rows[] = {
        "INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'super', '', 0)",
        "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) VALUES (2, 'adm', '', 1, 1)",
        "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) VALUES (3, 'op', '', 2, 2)",
        "INSERT INTO TDevice (ID, Name, Address, Port) VALUES (1, 'dvr', '10.0.0.1', 6036)",
        "INSERT INTO TDevice (ID, Name, IsVirtualDevice) VALUES (2, 'virtual', 1)",
        "INSERT INTO TVirtualChannel (VirtualDeviceID, RealDeviceID, ChannelNo, RowNo) "
        "VALUES (2, 1, 0, 0)",
        "INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'g', 0)",
        "INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID, OrderNum) "
        "VALUES (1, 'dvr', 1, 1, 0)",
        "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
        "VALUES (1, 'c1', 1, 0, 0)",
        "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
        "VALUES (2, 'c2', 1, 1, 1)",
        "INSERT INTO TSystemLog (UserID, HappenTime, LogType, Content) "
        "VALUES (3, '2026-12-01 10:00:00', 1, '1')",
        "INSERT INTO TOperationLog (UserID, HappenTime, LogType, Content) "
        "VALUES (3, '2026-12-01 10:00:00', 1, '0')",
        "INSERT INTO TOperationLog (UserID, GroupID, HappenTime, LogType, Content) "
        "VALUES (3, 1, '2026-12-01 10:00:00', 2, '0')",
        "INSERT INTO TOperationLog (UserID, GroupID, GroupDeviceID, HappenTime, LogType, Content) "
        "VALUES (3, 1, 1, '2026-12-01 10:00:00', 3, '0')",
        "INSERT INTO TAlarmLog (UserID, GroupID, GroupDeviceID, GroupChannelID, HappenTime, "
        "LogType, Content) VALUES (2, 1, 1, 2, '2026-12-01 10:00:00', 4, 4)",
        "INSERT INTO TAlarmConfigStrategy (ID, Name) VALUES (1, 'strategy')",
        "INSERT INTO TAlarmConfig (StrategyID, AlarmType) VALUES (1, 0), (1, 1), (1, 2)",
        "INSERT INTO TChannelAlarmStrategy (ChannelID, StrategyID) VALUES (1, 1)",
        "INSERT INTO TLocalRecordStrategy (ID, Name) VALUES (1, 'plan')",
        "INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, StrategyID) "
        "VALUES (0, 281474976710655, 1)",
        "INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, IsChecked, IsStart) "
        "VALUES (2, 1, 1, 1)",
        "INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, SaveTime) "
        "VALUES (1, 2, '/rec/a.rf', '20261201 10:00:00')",
        "INSERT INTO TEmap (ID, Name, Path) VALUES (1, 'floor 1', '/m/1.png')",
        "INSERT INTO TEmap (ID, Name, Path) VALUES (2, 'floor 2', '/m/2.png')",
        "INSERT INTO TEmapObject (Type, EmapID, ChannelID, Name) VALUES (0, 1, 1, 'spot')",
        "INSERT INTO TEmapObject (Type, EmapID, LinkMapID, Name) VALUES (1, 1, 2, 'stairs')",
    };
    SqlTransaction fixture; // one commit instead of one per row
    // A row that fails ends init() here, and QtTest then skips the test function instead of
    // running it on half a fixture.
    for (const char *sql : rows)
        QVERIFY2(exec(QString::fromUtf8(sql)), sql);
}

void tst_Schema::templateIsEmpty()
{
    // A named connection of its own, because the thread's connection is on the filled copy and
    // would show the fixture's rows.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "template");
    db.setDatabaseName(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"));
    QVERIFY(db.open());
    {
        // The inner scope destroys the queries before the connection is removed below; Qt warns
        // about a connection still in use otherwise.
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%'"));
        int tables = 0;
        while (q.next()) {
            ++tables;
            const QString t = q.value(0).toString();
            QVERIFY2(!t.contains("old", Qt::CaseInsensitive), qPrintable(t));
            // A second query, since running the count on q would discard the list of tables still
            // being read.
            QSqlQuery rows(db);
            QVERIFY(rows.exec("SELECT count(*) FROM " + t) && rows.next());
            QVERIFY2(rows.value(0).toInt() == 0, qPrintable(t));
        }
        // The exact number also catches a table lost or added by accident. A table added on
        // purpose needs this number raised.
        QCOMPARE(tables, 21);
        // SQLite keeps the highest ID given out by AUTOINCREMENT tables here. Rows left behind
        // would make a new database start its IDs above 1 even though its tables are empty.
        QVERIFY(q.exec("SELECT count(*) FROM sqlite_sequence") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    db.close();
    // removeDatabase() wants no handle left on the connection, and this variable is the last one.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("template");
}

void tst_Schema::triggersGrantAdministratorsOnly()
{
    // The fixture's device 1 and channels 1, 2 were inserted while the administrator existed.
    SqlConnection c;
    // Refers to the query inside the holder, so c has to stay alive as long as q is used.
    QSqlQuery &q = c.query();
    QVERIFY(q.exec("SELECT UserID, DeviceID, DeviceConfig, Dualtalk FROM TDeviceRight "
                   "ORDER BY DeviceID"));
    QList<QVariantList> got;
    while (q.next())
        got.append({q.value(0), q.value(1), q.value(2), q.value(3)});
    QCOMPARE(got.size(), 2); // devices 1 and 2 (virtual devices are TDevice rows too)
    for (const QVariantList &r : got) {
        // Only user 2 has Type 1. The super user (Type 0) and the operator (Type 2) get no rows,
        // or the size above would be larger than 2.
        QCOMPARE(r.at(0).toInt(), 2);
        QCOMPARE(r.at(2).toInt(), 1);
        QCOMPARE(r.at(3).toInt(), 1);
    }
    // Adding the eight flags tests them in one value: 8 when each is 1, and 7 if one trigger
    // column were left at 0.
    QVERIFY(q.exec("SELECT UserID, GroupChannelID, LiveView + PTZControl + Capture + Record + "
                   "Playback + DownloadRecord + RemoteRecord + LocalPlayBack FROM TChannelRight"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(2).toInt(), 8);
    }
    QCOMPARE(rows, 2);

    // A second administrator gets rows only for what is inserted after him.
    QVERIFY(exec("INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) "
                 "VALUES (4, 'adm2', '', 1, 1)"));
    QVERIFY(exec("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\") "
                 "VALUES (3, 'c3', 1, 2)"));
    QVERIFY(q.exec("SELECT UserID FROM TChannelRight WHERE GroupChannelID = 3 ORDER BY UserID"));
    QList<int> users;
    while (q.next())
        users.append(q.value(0).toInt());
    // Channel 3 was inserted with both administrators present, so both get a row. The count below
    // is 1 because channels 1 and 2 existed before user 4 and are not granted afterwards.
    QCOMPARE(users, (QList<int>{2, 4}));
    QCOMPARE(count("TChannelRight WHERE UserID = 4"), 1);
}

void tst_Schema::cascades_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("checks"); // "table [WHERE ...]=count"

    // Of the three operation log rows only the one with GroupDeviceID 1 goes, which leaves 2. The
    // virtual channel stays although its RealDeviceID is 1, the recorded file's entry stays too,
    // and of the map objects only the link to map 2 remains.
    QTest::newRow("device") << "DELETE FROM TDevice WHERE ID = 1"
        << QStringList{"TGroupDevice=0", "TGroupChannel=0", "TChannelRight=0",
                       "TDeviceRight=1", "TAlarmLog=0", "TOperationLog=2",
                       "TChannelAlarmStrategy=0", "TLocalRecordSchedule=0",
                       "TEmapObject=1", "TVirtualChannel=1", "TLocalRecordFileInfo=1"};
    QTest::newRow("virtual device") << "DELETE FROM TDevice WHERE ID = 2"
        << QStringList{"TVirtualChannel=0", "TDeviceRight=1", "TGroupChannel=2"};
    // The operation log keeps only the row without a GroupID. Devices are not owned by groups, so
    // both stay.
    QTest::newRow("group") << "DELETE FROM TGroup WHERE ID = 1"
        << QStringList{"TGroupDevice=0", "TGroupChannel=0", "TDevice=2", "TOperationLog=1",
                       "TAlarmLog=0", "TSystemLog=1"};
    QTest::newRow("one channel") << "DELETE FROM TGroupChannel WHERE ID = 1"
        << QStringList{"TGroupChannel=1", "TChannelRight=1", "TChannelAlarmStrategy=0",
                       "TEmapObject=1", "TLocalRecordSchedule=1", "TAlarmLog=1"};
    // The alarm row names channel 2, so it goes here and stays in the case above. The recorded
    // file's entry outlives its channel.
    QTest::newRow("other channel") << "DELETE FROM TGroupChannel WHERE ID = 2"
        << QStringList{"TAlarmLog=0", "TLocalRecordSchedule=0", "TLocalRecordFileInfo=1",
                       "TChannelAlarmStrategy=1"};
    // The operator goes with the administrator above him, which leaves the super user alone. The
    // system and operation log rows are the operator's, so they vanish through two steps of
    // cascade.
    QTest::newRow("administrator") << "DELETE FROM TUser WHERE ID = 2"
        << QStringList{"TUser=1", "TDeviceRight=0", "TChannelRight=0", "TSystemLog=0",
                       "TOperationLog=0", "TAlarmLog=0", "TDevice=2"};
    QTest::newRow("alarm strategy") << "DELETE FROM TAlarmConfigStrategy WHERE ID = 1"
        << QStringList{"TAlarmConfig=0", "TChannelAlarmStrategy=0", "TGroupChannel=2"};
    // The schedule goes, while the strategy's time row stays behind: the two tables do not behave
    // alike.
    QTest::newRow("record strategy") << "DELETE FROM TLocalRecordStrategy WHERE ID = 1"
        << QStringList{"TLocalRecordSchedule=0", "TLocalRecordStrategyTime=1"};
    // Only the hot region linking to map 2 goes; the hot spot on map 1 stays. Deleting map 1 below
    // takes both, since both lie on it.
    QTest::newRow("map linked to") << "DELETE FROM TEmap WHERE ID = 2"
        << QStringList{"TEmap=1", "TEmapObject=1"};
    QTest::newRow("map holding objects") << "DELETE FROM TEmap WHERE ID = 1"
        << QStringList{"TEmap=1", "TEmapObject=0"};
}

void tst_Schema::cascades()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, checks);
    QVERIFY(exec(statement));
    for (const QString &check : checks) {
        // The last '=' separates the count, because a condition may contain one as well.
        // Rebuilding the whole text, such as "TDeviceRight=1", makes a failure show the table
        // beside the number found.
        const int eq = check.lastIndexOf('=');
        QCOMPARE(QString("%1=%2").arg(check.left(eq)).arg(count(check.left(eq))), check);
    }
}

void tst_Schema::deletedIdsAreNotReused()
{
    for (const char *table : {"TDevice", "TGroup", "TGroupDevice", "TGroupChannel", "TUser",
                              "TEmap", "TVirtualChannel", "TAlarmConfigStrategy",
                              "TLocalRecordStrategy", "TLocalRecordFileInfo", "TEmapObject"}) {
        SqlConnection c;
        QSqlQuery &q = c.query();
        QVERIFY(q.exec(QString("SELECT max(ID) FROM %1").arg(table)) && q.next());
        const qint64 top = q.value(0).toLongLong();
        // The highest ID must be the one deleted: without AUTOINCREMENT SQLite gives out the
        // maximum plus one. With devices 1 and 2, deleting 2 would then yield 2 again instead of
        // 3.
        QVERIFY(q.exec(QString("DELETE FROM %1 WHERE ID = %2").arg(table).arg(top)));
        // Names no column but ID, so a new column declared NOT NULL without a default in one of
        // these tables fails here.
        QVERIFY2(q.exec(QString("INSERT INTO %1 (ID) VALUES (NULL)").arg(table)), table);
        QVERIFY2(q.lastInsertId().toLongLong() > top, table);
    }
}

void tst_Schema::logTimeRangesUseAnIndex_data()
{
    QTest::addColumn<QString>("statement");
    for (const char *t : {"TSystemLog", "TOperationLog", "TAlarmLog"}) {
        QTest::newRow(QByteArray(t) + " range")
            << QString("SELECT * FROM %1 WHERE HappenTime >= '2026-12-01 00:00:00' AND "
                       "HappenTime <= '2026-12-02 00:00:00' ORDER BY HappenTime DESC").arg(t);
        QTest::newRow(QByteArray(t) + " purge")
            << QString("DELETE FROM %1 WHERE HappenTime <= '2026-12-01 00:00:00'").arg(t);
    }
}

void tst_Schema::logTimeRangesUseAnIndex()
{
    QFETCH(QString, statement);
    SqlConnection c;
    // Only explains the statement, so the purge cases delete nothing. Column 3 of the result holds
    // the readable plan text.
    QVERIFY(c.query().exec("EXPLAIN QUERY PLAN " + statement));
    QString plan;
    while (c.query().next())
        plan += c.query().value(3).toString() + '\n';
    // Matches part of an index name, so renaming the index breaks the test.
    // IX_TOperationLog_TypeTime does not count, as it contains "_TypeTime" and not "_Time".
    QVERIFY2(plan.contains("_Time"), qPrintable(plan));
}

void tst_Schema::integerColumnsAreDeclaredExactly()
{
    // The restore after an update binds a column as a number only when it is declared exactly
    // INTEGER; a lower-case or widened spelling would turn numbers into text.
    SqlConnection c;
    QSqlQuery &q = c.query();
    QVERIFY(q.exec("SELECT m.name, p.name, p.type FROM sqlite_master m, "
                   "pragma_table_info(m.name) p WHERE m.type = 'table' "
                   "AND m.name NOT LIKE 'sqlite_%'"));
    int columns = 0;
    while (q.next()) {
        ++columns;
        const QString type = q.value(2).toString();
        const QString where = q.value(0).toString() + '.' + q.value(1).toString();
        // The comparison is case-sensitive on purpose: "integer" or "BIGINT" fails.
        QVERIFY2(QStringList({"INTEGER", "TEXT", "REAL", "DATETIME"}).contains(type),
                 qPrintable(where + ' ' + type));
    }
    // Guards against a query that returns little or nothing, with which the loop would pass
    // without checking much.
    QVERIFY(columns > 100);
}

void tst_Schema::logPagesReadInTimeOrderThroughAnIndex_data()
{
    // The page statement of the log search: a filter, newest first, a keyset continuation.
    QTest::addColumn<QString>("statement");
    // The bracket continues after a row at 2026-12-02 00:00:00 with ID 9: at that same time ID 8
    // is still to come and ID 9 is not, while an older row qualifies with any ID. The plain upper
    // bound beside it gives the index a range to seek, which the OR alone would not.
    const QString page = QStringLiteral(
        "SELECT * FROM %1 WHERE %2 AND HappenTime >= '2026-12-01 00:00:00' AND "
        "HappenTime <= '2026-12-02 00:00:00' AND "
        "(HappenTime < '2026-12-02 00:00:00' OR ID < 9)"
        " ORDER BY HappenTime DESC, ID DESC LIMIT 200");
    const char *located[] = {"LogType = 3", "UserID = 2", "GroupID = 1", "GroupDeviceID = 1",
                             "GroupChannelID = 1"};
    for (const char *t : {"TOperationLog", "TAlarmLog"}) {
        for (const char *where : located)
            QTest::newRow(QByteArray(t) + ' ' + where) << page.arg(t, where);
    }
    // The system log is filtered by type or user only; "1 = 1" stands for a search with no filter.
    for (const char *where : {"LogType = 3", "UserID = 2", "1 = 1"})
        QTest::newRow(QByteArray("TSystemLog ") + where) << page.arg("TSystemLog", where);
}

void tst_Schema::logPagesReadInTimeOrderThroughAnIndex()
{
    QFETCH(QString, statement);
    SqlConnection c;
    QVERIFY(c.query().exec("EXPLAIN QUERY PLAN " + statement));
    QString plan;
    while (c.query().next())
        plan += c.query().value(3).toString() + '\n';
    QVERIFY2(plan.contains("USING INDEX"), qPrintable(plan));
    // SQLite names a temporary B-tree when it has to sort. It would then read every matching row
    // before returning the first 200.
    QVERIFY2(!plan.contains("TEMP B-TREE"), qPrintable(plan));
    // The scan starts at the cursor: a page never walks over the pages before it.
    QVERIFY2(plan.contains("HappenTime<"), qPrintable(plan));
}

void tst_Schema::templateIndexesReachOlderDatabases()
{
    // A database of an older version: two of the template's log indexes missing. The start-up
    // check of the database adds them from the template.
    QVERIFY(exec("DROP INDEX IX_TOperationLog_TypeTime"));
    QVERIFY(exec("DROP INDEX IX_TAlarmLog_UserTime"));
    // m_round is unchanged since init(), so this is the file the indexes were just dropped from.
    const QString db = m_tmp.filePath(QStringLiteral("t%1.db").arg(m_round));
    // Lets go of the file before the check works on it by name. The next holder starts on the user
    // database again, which is why openFile() is called once more below.
    SqlConnection::closeThreadConnection();
    const QString templ = QStringLiteral(VEXA_PROGRAM_DIR "/default.db");
    DatabaseCheck check = checkUserDatabase(db, templ, 1000);
    QCOMPARE(int(check.state), int(DatabaseState::Repaired));
    // One entry for each index dropped above.
    QCOMPARE(check.repaired.size(), 2);
    SqlConnection c;
    QVERIFY(c.openFile(db));
    QCOMPARE(count("sqlite_master WHERE name = 'IX_TOperationLog_TypeTime'"), 1);
    QCOMPARE(count("sqlite_master WHERE name = 'IX_TAlarmLog_UserTime'"), 1);
    SqlConnection::closeThreadConnection();
    // A second check finds nothing left to do, so the repair was written to the file and is not
    // repeated at each start.
    QCOMPARE(int(checkUserDatabase(db, templ, 1000).state), int(DatabaseState::Healthy));
}

QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"
