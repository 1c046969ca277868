#include "DatabaseFaults.h"
#include "KVAlarmLog.h"
#include "KVLogTimer.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"
#include "LogDbFixture.h"

#include <QtTest>

namespace {

const QDateTime kTrusted(QDate(2026, 11, 10), QTime(12, 0));

QString stamp(const QDateTime &t)
{
    return KVLogStruct::happenTimeText(t);
}

void addRows(const QDateTime &from, int count, int stepSecs, const QString &comment)
{
    SqlTransaction oneCommit;
    for (int i = 0; i < count; ++i) {
        KVSystemLog r{uint8_t(KVSystemLog::Login)};
        r.m_nUserID = 1;
        r.m_strHappenTime = stamp(from.addSecs(qint64(i) * stepSecs));
        r.m_strComment = comment;
        QVERIFY(!r.write().isValid());
        KVAlarmLog a(uint8_t(KVAlarmLog::Motion), 1);
        a.m_nUserID = 1;
        a.m_strHappenTime = r.m_strHappenTime;
        a.m_strComment = comment;
        QVERIFY(!a.write().isValid());
    }
}

int rows(const char *comment)
{
    return LogDbFixture::count(QStringLiteral("SELECT (SELECT COUNT(*) FROM TSystemLog WHERE"
                                              " Comment = '%1') + (SELECT COUNT(*) FROM"
                                              " TAlarmLog WHERE Comment = '%1')")
                                   .arg(QLatin1String(comment)));
}

int toldRows()
{
    KVLogWriter::instance()->wmQuit();
    return LogDbFixture::count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = %1")
                                   .arg(int(KVSystemLog::RetentionSkipped)));
}

// A new start: the process's connection is opened again.
LogPurge startAt(const QDateTime &now)
{
    SqlConnection::closeThreadConnection();
    return deleteExpiredLogsAt(now, 0, nullptr);
}

} // namespace

// Log retention deletes by the clock only while it trusts it: a clock that jumped far ahead
// never empties the logs, neither at its first start nor later ones nor at a midnight pass,
// until the operator confirms it; a client closed for a while with a right clock is trusted.
class TstLogClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_db.setUp()); }
    void init();

    void clockAheadOverStartsAndMidnight();
    void closedForAWhileWithARightClock_data();
    void closedForAWhileWithARightClock();
    void unreadableStateDeletesNothing();

private:
    LogDbFixture m_db;
};

void TstLogClock::init()
{
    KVLogWriter::instance()->wmQuit();
    for (const char *table : {"TSystemLog", "TAlarmLog", "TOperationLog", "TLogState"})
        QVERIFY(LogDbFixture::exec(QByteArray("DELETE FROM ") + table));
}

void TstLogClock::clockAheadOverStartsAndMidnight()
{
    // 300 rows of each log over the six days before the last start with a right clock.
    addRows(kTrusted.addDays(-6), 300, 1700, QStringLiteral("before"));
    QCOMPARE(rows("before"), 600);
    QCOMPARE(startAt(kTrusted), LogPurge::Purged);
    QCOMPARE(rows("before"), 600);

    // The clock is set 40 days ahead: the first start distrusts it and says so.
    const QDateTime ahead = kTrusted.addDays(40);
    QCOMPARE(startAt(ahead), LogPurge::ClockJumped);
    QCOMPARE(rows("before"), 600);
    QDateTime since;
    QVERIFY(logClockSuspect(&since));
    QCOMPARE(since, ahead);
    // The session logs by that clock, also past the midnight that comes.
    addRows(ahead, 20, 3600, QStringLiteral("ahead"));
    const QDateTime midnight(ahead.date().addDays(1), QTime(0, 0));
    QCOMPARE(deleteExpiredLogsAt(midnight, 0, nullptr), LogPurge::ClockAhead);
    QCOMPARE(rows("before"), 600);
    // The second start, and a change of the keeping time, find the clock still suspect.
    QCOMPARE(startAt(ahead.addDays(2)), LogPurge::ClockAhead);
    QCOMPARE(deleteExpiredLogsAt(ahead.addDays(2), 1, nullptr), LogPurge::ClockAhead);
    QCOMPARE(rows("before"), 600);
    QCOMPARE(rows("ahead"), 40);
    // Told once.
    QCOMPARE(toldRows(), 1);

    // The operator confirms the clock: from then on it deletes by it.
    QVERIFY(confirmLogClock(ahead.addDays(2)));
    QVERIFY(!logClockSuspect());
    QCOMPARE(startAt(ahead.addDays(2)), LogPurge::Purged);
    QCOMPARE(rows("before"), 0);
    QCOMPARE(rows("ahead"), 40);
    QCOMPARE(toldRows(), 1);
}

void TstLogClock::closedForAWhileWithARightClock_data()
{
    QTest::addColumn<QDateTime>("next");
    QTest::newRow("a weekend") << kTrusted.addDays(3);
    QTest::newRow("a fortnight's holiday") << kTrusted.addDays(15);
    QTest::newRow("at the bound") << kTrusted.addSecs(kLogClockTrustBoundSecs);
    QTest::newRow("clock set back") << kTrusted.addDays(-3);
}

void TstLogClock::closedForAWhileWithARightClock()
{
    QFETCH(QDateTime, next);
    const QDateTime first = kTrusted.addDays(-6);
    addRows(first, 300, 1700, QStringLiteral("before"));
    QCOMPARE(startAt(kTrusted), LogPurge::Purged);
    QCOMPARE(startAt(next), LogPurge::Purged);
    QVERIFY(!logClockSuspect());
    // What the right clock lets go, and nothing else.
    const QDateTime cutoff = logRetentionCutoff(next, 0);
    int kept = 0;
    for (int i = 0; i < 300; ++i)
        kept += first.addSecs(qint64(i) * 1700) > cutoff ? 2 : 0;
    QCOMPARE(rows("before"), kept);
    QCOMPARE(toldRows(), 0);
    // A clock set back never moves the trusted time back: a jump from there is measured from
    // the time trusted before.
    QCOMPARE(startAt(qMax(next, kTrusted).addSecs(kLogClockTrustBoundSecs + 1)),
             LogPurge::ClockJumped);
}

void TstLogClock::unreadableStateDeletesNothing()
{
    addRows(kTrusted.addDays(-30), 10, 60, QStringLiteral("old"));
    addRows(kTrusted.addSecs(-3600), 1, 60, QStringLiteral("new"));
    UnreadableTable state(QStringLiteral("TLogState"));
    QVERIFY(state.moved());
    QCOMPARE(startAt(kTrusted), LogPurge::Unreadable);
    QCOMPARE(rows("old"), 20);
    state.back();
    QCOMPARE(startAt(kTrusted), LogPurge::Purged);
    QCOMPARE(rows("old"), 0);
}

QTEST_GUILESS_MAIN(TstLogClock)
#include "tst_logclock.moc"
