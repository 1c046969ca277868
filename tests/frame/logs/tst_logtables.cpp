/*
 * Checks how log records turn into database rows, how the select functions read them back, and how
 * expired rows are purged. Records are built by hand and written directly with write(), so apart
 * from the purge's own explaining row no queue or thread lies between a record and its table. The
 * test functions share one database fixture, which is set up once, while init() empties the log
 * tables between them. The retention tests pass in their own "now", so the results do not depend
 * on the day they run.
 */
#include "KVAlarmLog.h"
#include "KVLogTables.h"
#include "KVLogTimer.h"
#include "KVLogWriter.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"
#include "LogDbFixture.h"

#include <QtTest>

namespace {

// Values stay QVariant so that a NULL column can be told from a zero and the stored type of
// Content can be inspected.
struct Row
{
    QVariant group, groupDevice, channel, content;
};

// Reads the newest row by its ID. Without a row it returns four invalid variants, and these also
// answer true to isNull(), so a caller must check the row count first. The table name is put into
// the text because SQL cannot bind an identifier.
Row lastRow(const char *table)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("SELECT GroupID, GroupDeviceID, GroupChannelID, Content FROM %1"
                          " ORDER BY ID DESC LIMIT 1").arg(QLatin1String(table)));
    if (!q.next())
        return {};
    return {q.value(0), q.value(1), q.value(2), q.value(3)};
}

// Writes synchronously: the row can be queried as soon as this returns. The user must exist in the
// fixture's tree for the name lookups of the select test.
void addSystemRow(qint64 user, const QString &time, int type = 1)
{
    KVSystemLog r{uint8_t(type)};
    r.m_nUserID = user;
    r.m_strHappenTime = time;
    r.write();
}

} // namespace

class TstLogTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_db.setUp()); }
    void init();

    void rowLevels_data();
    void rowLevels();
    void systemRowStoresCodeTwice();
    void selectByViewerAndLocation();
    void groupDeletionCascades();
    void typeTexts();
    void retentionBoundaries_data();
    void retentionBoundaries();
    void retentionArmsMidnightTimer();
    void retentionDistrustsAClockFarAhead_data();
    void retentionDistrustsAClockFarAhead();

private:
    // Lives as long as the test object, so the users and the group tree it supplies stay the same
    // for all test functions.
    LogDbFixture m_db;
};

// Qt Test runs this before every test function and also before every data row, so row counts and
// "last row" queries see only what the current case wrote. TLogState is emptied too, so that
// nothing recorded there by one retention case reaches the next.
void TstLogTables::init()
{
    QVERIFY(LogDbFixture::exec("DELETE FROM TSystemLog"));
    QVERIFY(LogDbFixture::exec("DELETE FROM TOperationLog"));
    QVERIFY(LogDbFixture::exec("DELETE FROM TAlarmLog"));
    QVERIFY(LogDbFixture::exec("DELETE FROM TLogState"));
}

// The level decides which location columns are filled: level 1 none, level 2 the group, level 4
// also the group device, level 5 also the channel. Levels 3 for an operation and 7 for an alarm
// produce no row at all.
void TstLogTables::rowLevels_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariant>("group");
    QTest::addColumn<QVariant>("groupDevice");
    QTest::addColumn<QVariant>("channel");
    const QVariant null;
    const QVariant g(10), gd(20), ch(30);
    QTest::newRow("operation 1") << false << 1 << 1 << null << null << null;
    QTest::newRow("operation 2") << false << 2 << 1 << g << null << null;
    // With zero rows expected the three nulls are only fillers, since the test returns before it
    // compares them.
    QTest::newRow("operation 3 writes nothing") << false << 3 << 0 << null << null << null;
    QTest::newRow("operation 4") << false << 4 << 1 << g << gd << null;
    QTest::newRow("operation 5") << false << 5 << 1 << g << gd << ch;
    QTest::newRow("alarm 5") << true << 5 << 1 << g << gd << ch;
    QTest::newRow("alarm 7 writes nothing") << true << 7 << 0 << null << null << null;
}

void TstLogTables::rowLevels()
{
    QFETCH(bool, alarm);
    QFETCH(int, level);
    QFETCH(int, rows);
    QFETCH(QVariant, group);
    QFETCH(QVariant, groupDevice);
    QFETCH(QVariant, channel);
    // Both branches set all three location IDs whatever the level is. A NULL in the row therefore
    // comes from the level and not from an ID that was never given.
    KVLogStruct *r;
    if (alarm) {
        auto *a = new KVAlarmLog(uint8_t(KVAlarmLog::Motion), level);
        a->m_nUserID = 1; a->m_nGroupID = 10; a->m_nGroupDeviceID = 20; a->m_nGroupChannelID = 30;
        r = a;
    } else {
        auto *o = new KVOperationLog(3, 3, level);
        o->m_nUserID = 1; o->m_nGroupID = 10; o->m_nGroupDeviceID = 20; o->m_nGroupChannelID = 30;
        r = o;
    }
    r->m_strHappenTime = QStringLiteral("2026-01-01 10:00:00");
    r->write();
    delete r;
    const char *table = alarm ? "TAlarmLog" : "TOperationLog";
    QCOMPARE(LogDbFixture::count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), rows);
    // Without a row lastRow() would return invalid variants, and the check of the Content type
    // below would fail for the wrong reason.
    if (!rows)
        return;
    const Row row = lastRow(table);
    QCOMPARE(row.group.isNull(), group.isNull());
    QCOMPARE(row.groupDevice.isNull(), groupDevice.isNull());
    QCOMPARE(row.channel.isNull(), channel.isNull());
    if (!channel.isNull())
        QCOMPARE(row.channel.toLongLong(), 30);
    // An alarm stores its code in Content as an integer, an operation stores text. Queries that
    // compare Content with a number depend on this difference.
    QCOMPARE(row.content.typeId(), alarm ? QMetaType::LongLong : QMetaType::QString);
}

void TstLogTables::systemRowStoresCodeTwice()
{
    addSystemRow(1, "2026-01-01 10:00:00");
    SqlConnection conn;
    QSqlQuery q(conn.database());
    QVERIFY(q.exec("SELECT LogType, Content, Comment FROM TSystemLog"));
    QVERIFY(q.next());
    // The same code arrives as a number in LogType and as text in Content.
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("1"));
    QVERIFY(!q.value(2).isNull());  // an empty comment is stored as text, not NULL
}

void TstLogTables::selectByViewerAndLocation()
{
    addSystemRow(1, "2026-01-01 10:00:00");
    addSystemRow(2, "2026-01-01 11:00:00");
    addSystemRow(3, "2026-01-01 12:00:00", 2);
    addSystemRow(4, "2026-01-01 13:00:00");
    SqlConnection conn;
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 1, 2), QTime(0, 0));

    // The window of one day holds all four rows. While the viewer fields keep their defaults the
    // select does not restrict by user, so user 4 ("other") shows up as well.
    KVLogFilter f;
    f.from = from;
    f.to = to;
    f.code = KVSystemLog::AllTypes;
    // take() hands the records over to the caller, which is why each list is deleted once it has
    // been compared.
    QList<KVLogStruct *> all = selectSystemLogs(conn, f).take();
    QCOMPARE(all.size(), 4);
    QCOMPARE(all.first()->m_strHappenTime, QStringLiteral("2026-01-01 13:00:00"));  // newest first
    QCOMPARE(all.first()->m_strUserName, QStringLiteral("other"));
    qDeleteAll(all);

    // A user who is not the super user sees its own rows and those of its children only.
    f.viewerId = 2;
    f.viewerIsSuper = false;
    QList<KVLogStruct *> mine = selectSystemLogs(conn, f).take();
    QStringList names;
    for (KVLogStruct *r : mine)
        names << r->m_strUserName;
    // User 3 ("child") wrote at 12:00 and user 2 ("op") at 11:00, so the list proves the
    // newest-first order as well as the filter. The rows of users 1 and 4 are gone.
    QCOMPARE(names, (QStringList{"child", "op"}));
    qDeleteAll(mine);

    // The code filter works on top of the viewer filter: of the two rows visible to user 2 only
    // the one of user 3 has type 2.
    f.code = 2;
    QList<KVLogStruct *> logouts = selectSystemLogs(conn, f).take();
    QCOMPARE(logouts.size(), 1);
    qDeleteAll(logouts);

    // Operation rows with names from the tree; a channel without a group device finds nothing.
    auto *o = new KVOperationLog(3, 3, 5);
    o->m_nUserID = 1; o->m_nGroupID = 10; o->m_nGroupDeviceID = 20; o->m_nGroupChannelID = 30;
    o->m_strHappenTime = QStringLiteral("2026-01-01 10:00:00");
    o->write();
    delete o;
    KVLogFilter of;
    of.from = from;
    of.to = to;
    of.code = KVOperationLog::AllTypes;
    of.groupId = 10;
    of.groupDeviceId = 20;
    of.channelId = 30;
    QList<KVLogStruct *> ops = selectOperationLogs(conn, of).take();
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops.first()->m_strChannelName, QStringLiteral("Door"));
    QCOMPARE(ops.first()->m_strGroupDeviceName, QStringLiteral("Gate"));
    qDeleteAll(ops);
    // The channel ID is still 30, so the row written above would match if the gap in the location
    // path were ignored. value() only looks at the result, so nothing has to be deleted here.
    of.groupDeviceId = -1;
    QVERIFY(selectOperationLogs(conn, of).value().isEmpty());
    QCOMPARE(logLocationLevel(false, true, false), 6);
}

void TstLogTables::groupDeletionCascades()
{
    // A group of its own keeps the fixture's group 10 intact for the other tests.
    QVERIFY(LogDbFixture::exec("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (11, 'Yard', 1)"));
    auto *a = new KVOperationLog(2, 0, 2);
    a->m_nUserID = 1; a->m_nGroupID = 11;
    a->m_strHappenTime = QStringLiteral("2026-01-01 10:00:00");
    a->write();
    delete a;
    // This level 1 row refers to no group, so it must be the one row left after the deletion.
    auto *b = new KVOperationLog(16, 0, 1);
    b->m_nUserID = 1;
    b->m_strHappenTime = QStringLiteral("2026-01-01 10:00:00");
    b->write();
    delete b;
    QVERIFY(LogDbFixture::exec("DELETE FROM TGroup WHERE ID = 11"));
    QCOMPARE(LogDbFixture::count("SELECT COUNT(*) FROM TOperationLog"), 1);
}

// Zero means that there is no text for a code. For operations the pair decides: type 1 has a text
// with 2 but none with 3, while type 17 gets one even with 99.
void TstLogTables::typeTexts()
{
    QCOMPARE(systemLogTypeTextId(1), 1661);
    QCOMPARE(systemLogTypeTextId(5), 0);
    QCOMPARE(alarmLogTypeTextId(4), 1711);
    QCOMPARE(alarmLogTypeTextId(12), 0);
    QCOMPARE(operationLogTypeTextId(1, 2), 1721);
    QCOMPARE(operationLogTypeTextId(1, 3), 0);  // type 1 has no started text
    QCOMPARE(operationLogTypeTextId(3, 0), 0);
    QCOMPARE(operationLogTypeTextId(9, 4), 1737);
    QCOMPARE(operationLogTypeTextId(14, 5), 1745);
    QCOMPARE(operationLogTypeTextId(17, 99), 1750);
    QCOMPARE(operationLogTypeTextId(18, 0), 0);
}

// Today counts as one of the kept days. With "now" on 13 December, 7 days reach back to 7
// December, 15 days to 29 November and 30 days to 14 November. The rows lie a second before, on
// and after two of these midnights, and mid(n) drops the n oldest.
void TstLogTables::retentionBoundaries_data()
{
    QTest::addColumn<int>("keeping");
    QTest::addColumn<QStringList>("kept");
    const QStringList rows{"2026-11-13 23:59:59", "2026-11-14 00:00:00", "2026-11-14 00:00:01",
                           "2026-12-06 23:59:59", "2026-12-07 00:00:00", "2026-12-07 00:00:01",
                           "2026-12-13 09:00:00"};
    // The first kept day stays whole, its first second included.
    QTest::newRow("7 days") << 0 << rows.mid(4);
    QTest::newRow("15 days") << 1 << rows.mid(3);
    QTest::newRow("30 days") << 2 << rows.mid(1);
    QTest::newRow("unknown keeps 7") << 5 << rows.mid(4);
}

void TstLogTables::retentionBoundaries()
{
    QFETCH(int, keeping);
    QFETCH(QStringList, kept);
    const QStringList rows{"2026-11-13 23:59:59", "2026-11-14 00:00:00", "2026-11-14 00:00:01",
                           "2026-12-06 23:59:59", "2026-12-07 00:00:00", "2026-12-07 00:00:01",
                           "2026-12-13 09:00:00"};
    for (const QString &t : rows) {
        addSystemRow(1, t);
        // The same times go into a second table to show that one cut-off applies to both.
        auto *a = new KVAlarmLog(uint8_t(4), 1);
        a->m_nUserID = 1;
        a->m_strHappenTime = t;
        a->write();
        delete a;
    }
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0));
    // The newest row is only an hour older than this clock, so the check for a clock running ahead
    // stays out of the way. No timer is passed because only the deletion matters here.
    deleteExpiredLogsAt(now, keeping, nullptr);
    for (const char *table : {"TSystemLog", "TAlarmLog"}) {
        SqlConnection conn;
        QSqlQuery q(conn.database());
        // Times are stored as text with fixed-width fields, year first, so sorting the text sorts
        // by time.
        QVERIFY(q.exec(
            QStringLiteral("SELECT HappenTime FROM %1 ORDER BY HappenTime").arg(table)));
        QStringList left;
        while (q.next())
            left << q.value(0).toString();
        QCOMPARE(left, kept);
    }
}

// The purge also sets the timer to the time left until the next midnight, even when the tables are
// empty as here. From 23:59:59.500 that is 500 ms; from 00:00:00.010 it is a day less 10 ms. The
// timer repeats, so each run has to correct the interval.
void TstLogTables::retentionArmsMidnightTimer()
{
    KVLogTimer timer;
    const QDateTime evening(QDate(2026, 12, 13), QTime(23, 59, 59, 500));
    deleteExpiredLogsAt(evening, 0, &timer);
    QVERIFY(timer.timer()->isActive());
    QVERIFY(!timer.timer()->isSingleShot());
    QCOMPARE(timer.timer()->interval(), 500);
    const QDateTime afterMidnight(QDate(2026, 12, 14), QTime(0, 0, 0, 10));
    deleteExpiredLogsAt(afterMidnight, 0, &timer);
    QCOMPARE(timer.timer()->interval(), 86400000 - 10);
    // 14 December less six days, because the current day is the seventh.
    QCOMPARE(logRetentionCutoff(afterMidnight, 0), QDateTime(QDate(2026, 12, 8), QTime(0, 0)));
}

void TstLogTables::retentionDistrustsAClockFarAhead_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("explained");
    // The newest test row is from 1 November, 10:00. Forty days later the clock alone would put
    // the cut-off at 5 December and delete everything; counted from the newest row it is 26
    // October, which spares 30 October and 1 November.
    const QDate newestDay(2026, 11, 1);
    // A start with the clock 40 days ahead: every row would be older than the keeping time.
    // The cut-off comes from the newest row instead, and only the row of September is due.
    QTest::newRow("40 days ahead") << QDateTime(newestDay.addDays(40), QTime(9, 0)) << 2 << 1;
    // A week ahead with a week kept would delete the newest row too: as far ahead as that the
    // clock is not believed either, even an hour short of seven times 24 hours.
    QTest::newRow("a week ahead") << QDateTime(newestDay.addDays(7), QTime(9, 0)) << 2 << 1;
    // Short of that the clock is believed: 7 days kept (a closed weekend, or a day).
    QTest::newRow("a weekend") << QDateTime(newestDay.addDays(3), QTime(10, 0)) << 2 << 0;
    // 2 November gives a cut-off of 27 October, so the clock's own cut-off already spares the two
    // newer rows.
    QTest::newRow("within a day") << QDateTime(newestDay.addDays(1), QTime(10, 0)) << 2 << 0;
}

void TstLogTables::retentionDistrustsAClockFarAhead()
{
    QFETCH(QDateTime, now);
    QFETCH(int, kept);
    QFETCH(int, explained);
    for (const char *t : {"2026-09-01 08:00:00", "2026-10-30 08:00:00", "2026-11-01 10:00:00"})
        addSystemRow(1, QString::fromLatin1(t));
    // This writer was not moved to another thread, so wmQuit() can be called directly below and
    // has written the queued row when it returns.
    KVLogWriter *writer = KVLogWriter::instance();
    const LogPurge done = deleteExpiredLogsAt(now, 0, nullptr);
    QCOMPARE(done, explained ? LogPurge::ClockJumped : LogPurge::Purged);
    // The row saying why goes the way of every log row.
    writer->wmQuit();
    QCOMPARE(LogDbFixture::count(
                 QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = %1")
                     .arg(int(KVSystemLog::RetentionSkipped))),
             explained);
    // Restricted to type 1 because the explaining row lands in the same table and would raise the
    // count from 2 to 3.
    QCOMPARE(LogDbFixture::count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog"
                                                " WHERE LogType = 1")),
             kept);
}

// A core application is enough, as nothing here needs a display. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstLogTables)
#include "tst_logtables.moc"
