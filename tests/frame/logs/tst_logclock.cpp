#include "DatabaseFaults.h"
#include "KVAlarmLog.h"
#include "KVLogTimer.h"
#include "KVLogWriter.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"
#include "LogDbFixture.h"

#include <QtTest>

namespace {

const QDateTime kTrusted(QDate(2026, 11, 10), QTime(12, 0));

QString stamp(const QDateTime &t)
{
    return KVLogStruct::happenTimeText(t);
}

// One row of each log at every step: everything retention purges.
void addRows(const QDateTime &from, int count, qint64 stepSecs, const QString &comment)
{
    SqlTransaction oneCommit;
    for (int i = 0; i < count; ++i) {
        const QString at = stamp(from.addSecs(qint64(i) * stepSecs));
        KVSystemLog r{uint8_t(KVSystemLog::Login)};
        r.m_nUserID = 1;
        r.m_strHappenTime = at;
        r.m_strComment = comment;
        QVERIFY(!r.write().isValid());
        KVAlarmLog a(uint8_t(KVAlarmLog::Motion), 1);
        a.m_nUserID = 1;
        a.m_strHappenTime = at;
        a.m_strComment = comment;
        QVERIFY(!a.write().isValid());
        KVOperationLog o(uint8_t(6), 0, 1);
        o.m_nUserID = 1;
        o.m_strHappenTime = at;
        o.m_strComment = comment;
        QVERIFY(!o.write().isValid());
    }
}

int rows(const char *comment)
{
    return LogDbFixture::count(QStringLiteral("SELECT (SELECT COUNT(*) FROM TSystemLog WHERE"
                                              " Comment = '%1') + (SELECT COUNT(*) FROM"
                                              " TAlarmLog WHERE Comment = '%1') + (SELECT"
                                              " COUNT(*) FROM TOperationLog WHERE Comment ="
                                              " '%1')")
                                   .arg(QLatin1String(comment)));
}

int allRows()
{
    return LogDbFixture::count(QStringLiteral("SELECT (SELECT COUNT(*) FROM TSystemLog) + (SELECT"
                                              " COUNT(*) FROM TAlarmLog) + (SELECT COUNT(*) FROM"
                                              " TOperationLog)"));
}

// The rows saying the clock is suspect written since the last call. The log writer stamps them
// with the real clock, so they are taken out at once: no purge by the test's clock reaches them.
int takeToldRows()
{
    KVLogWriter::instance()->wmQuit();
    const QString where = QStringLiteral(" FROM TSystemLog WHERE LogType = %1")
                              .arg(int(KVSystemLog::RetentionSkipped));
    const int told = LogDbFixture::count(QStringLiteral("SELECT COUNT(*)") + where);
    return LogDbFixture::exec((QStringLiteral("DELETE") + where).toUtf8()) ? told : -1;
}

// A new start: the process's connection is opened again.
LogPurge startAt(const QDateTime &now, int keeping)
{
    SqlConnection::closeThreadConnection();
    return deleteExpiredLogsAt(now, keeping, nullptr);
}

// 100 instants of each log, every one inside the keeping at the trusted moment: from the first
// hour the keeping holds up to a minute before it.
void addKeptRows(int keeping, const char *comment)
{
    const QDate firstDay = kTrusted.date().addDays(1 - logKeepingDays(keeping));
    const QDateTime first(firstDay, QTime(1, 0));
    addRows(first, 100, first.secsTo(kTrusted.addSecs(-60)) / 99, QLatin1String(comment));
}

// What the operator answers yes to: the count asked about, then the confirmation and the purge
// by the same reading. The rows deleted, or -1 when the count or the confirmation failed.
int confirmAt(const QDateTime &now, int keeping, qint64 *asked)
{
    const SqlRead<qint64> due = logRowsDueAt(now, keeping);
    if (!due.ok() || !confirmLogClock(now))
        return -1;
    *asked = due.value();
    const int before = allRows();
    if (deleteExpiredLogsAt(now, keeping, nullptr) != LogPurge::Purged)
        return -1;
    return before - allRows();
}

} // namespace

// Log retention deletes by the clock only while it trusts it: a clock that jumped as far as the
// keeping ahead never deletes a row kept at the last trusted moment, neither at its first start
// nor later ones nor at a midnight pass, until the operator confirms it, at every keeping; a
// client closed for a while with a right clock is trusted.
class TstLogClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_db.setUp()); }
    void init();

    void clockAheadOverStartsAndMidnight_data();
    void clockAheadOverStartsAndMidnight();
    void closedForAWhileWithARightClock_data();
    void closedForAWhileWithARightClock();
    void clockSetBackAfterAWrongConfirmation();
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

void TstLogClock::clockAheadOverStartsAndMidnight_data()
{
    QTest::addColumn<int>("keeping");
    QTest::addColumn<QDateTime>("ahead");
    // Every keeping the settings offer (and a stored value outside them), with jumps from the
    // first that would reach the trusted day's rows to past the month.
    for (int keeping : {0, 1, 2, 5}) {
        const int from = logClockTrustDays(keeping);
        QList<qint64> hours{qint64(from) * 24, qint64(from) * 24 - 11};
        for (int days : {8, 10, 15, 16, 17, 20, 29, 40, 50}) {
            if (days > from)
                hours << qint64(days) * 24;
        }
        for (qint64 h : hours) {
            QTest::addRow("keeping %d (%d days), %lld h ahead", keeping, logKeepingDays(keeping),
                          h)
                << keeping << kTrusted.addSecs(h * 3600);
        }
    }
}

void TstLogClock::clockAheadOverStartsAndMidnight()
{
    QFETCH(int, keeping);
    QFETCH(QDateTime, ahead);
    addKeptRows(keeping, "before");
    QCOMPARE(rows("before"), 300);
    QCOMPARE(startAt(kTrusted, keeping), LogPurge::Purged);
    QCOMPARE(rows("before"), 300);

    // The clock is set ahead: two starts, the session logging by it past a midnight, the
    // settings saved. Told once.
    const LogPurge first = startAt(ahead, keeping);
    const int toldFirst = takeToldRows();
    addRows(ahead, 20, 3600, QStringLiteral("ahead"));
    const QDateTime nextMidnight(ahead.date().addDays(1), QTime(0, 0));
    const LogPurge midnight = deleteExpiredLogsAt(nextMidnight, keeping, nullptr);
    const QDateTime second = ahead.addDays(2);
    const LogPurge again = startAt(second, keeping);
    // The settings saved, keeping as long or longer.
    const LogPurge saved = deleteExpiredLogsAt(second, 2, nullptr);
    const int toldLater = takeToldRows();
    QCOMPARE(rows("before"), 300);
    QCOMPARE(rows("ahead"), 60);
    QCOMPARE(first, LogPurge::ClockJumped);
    QCOMPARE(midnight, LogPurge::ClockSuspect);
    QCOMPARE(again, LogPurge::ClockSuspect);
    QCOMPARE(saved, LogPurge::ClockSuspect);
    QCOMPARE(toldFirst, 1);
    QCOMPARE(toldLater, 0);
    QDateTime since;
    QVERIFY(logClockSuspect(&since));
    QCOMPARE(since, ahead);

    // The operator is asked with the count, confirms, and exactly that many go.
    const QDateTime cutoff = logRetentionCutoff(second, keeping);
    const int due = 3 * LogDbFixture::count(QStringLiteral("SELECT COUNT(*) FROM TSystemLog"
                                                         " WHERE Comment = 'before' AND"
                                                         " HappenTime <= '%1'")
                                              .arg(stamp(cutoff)));
    qint64 asked = -1;
    QCOMPARE(confirmAt(second, keeping, &asked), due);
    QCOMPARE(asked, qint64(due));
    QVERIFY(!logClockSuspect());
    QCOMPARE(rows("before"), 300 - due);
    QCOMPARE(rows("ahead"), 60);
    QCOMPARE(startAt(second, keeping), LogPurge::Purged);
    QCOMPARE(takeToldRows(), 0);
}

void TstLogClock::closedForAWhileWithARightClock_data()
{
    QTest::addColumn<int>("keeping");
    QTest::addColumn<QDateTime>("next");
    for (int keeping : {0, 1, 2}) {
        const int days = logKeepingDays(keeping);
        const int trust = logClockTrustDays(keeping);
        QTest::addRow("%d days kept, a weekend", days) << keeping << kTrusted.addDays(3);
        // The last reading before the trusted day's rows would go.
        QTest::addRow("%d days kept, %d days less a minute", days, trust)
            << keeping << QDateTime(kTrusted.date().addDays(trust), QTime(0, 0)).addSecs(-60);
        QTest::addRow("%d days kept, clock set back an hour", days)
            << keeping << kTrusted.addSecs(-3600);
    }
}

void TstLogClock::closedForAWhileWithARightClock()
{
    QFETCH(int, keeping);
    QFETCH(QDateTime, next);
    const QDateTime first = kTrusted.addDays(-logKeepingDays(keeping));
    const qint64 step = first.secsTo(kTrusted) / 299;
    addRows(first, 300, step, QStringLiteral("before"));
    QVERIFY(startAt(kTrusted, keeping) == LogPurge::Purged);
    const int atTrusted = rows("before");
    QCOMPARE(startAt(next, keeping), LogPurge::Purged);
    QVERIFY(!logClockSuspect());
    // What the right clock lets go, and nothing else; the trusted day's rows stay.
    const QDateTime cutoff = logRetentionCutoff(qMax(next, kTrusted), keeping);
    int kept = 0;
    for (int i = 0; i < 300; ++i) {
        const QDateTime t = first.addSecs(qint64(i) * step);
        kept += t > cutoff && t > logRetentionCutoff(kTrusted, keeping) ? 3 : 0;
    }
    QCOMPARE(rows("before"), kept);
    QVERIFY(kept > 0 && kept <= atTrusted);
    QCOMPARE(takeToldRows(), 0);
    // A day further the trusted day's rows would go: that clock is not trusted.
    QCOMPARE(startAt(QDateTime(qMax(next, kTrusted).date().addDays(logClockTrustDays(keeping)),
                               QTime(0, 0)),
                     keeping),
             LogPurge::ClockJumped);
}

void TstLogClock::clockSetBackAfterAWrongConfirmation()
{
    addKeptRows(0, "before");
    QCOMPARE(startAt(kTrusted, 0), LogPurge::Purged);
    // Forty days ahead, confirmed by mistake: the operator was told every row would go.
    const QDateTime wrong = kTrusted.addDays(40);
    QCOMPARE(startAt(wrong, 0), LogPurge::ClockJumped);
    QCOMPARE(takeToldRows(), 1);
    qint64 asked = -1;
    QCOMPARE(confirmAt(wrong, 0, &asked), 300);
    QCOMPARE(asked, qint64(300));

    // The clock is set right again: a clock that stands behind the trusted time is suspect
    // too, deletes by itself only, and can be confirmed.
    const QDateTime right = kTrusted.addDays(1);
    QCOMPARE(startAt(right, 0), LogPurge::ClockBack);
    QCOMPARE(takeToldRows(), 1);
    QDateTime since;
    QDateTime basis;
    QVERIFY(logClockSuspect(&since, &basis));
    QCOMPARE(since, right);
    QCOMPARE(basis, right);
    addRows(right, 14, 600, QStringLiteral("later"));

    // Unconfirmed, a later jump short of the wrong time's bound deletes none of the rows
    // written since, nor does one past it.
    for (const QDateTime &jump : {right.addDays(45), right.addDays(50)}) {
        QCOMPARE(startAt(jump, 0), LogPurge::ClockSuspect);
        QCOMPARE(rows("later"), 42);
    }
    QCOMPARE(takeToldRows(), 0);
    // Confirmed where it is right, the trusted time goes back with it: a jump from there is
    // suspect again.
    QCOMPARE(confirmAt(right, 0, &asked), 0);
    QCOMPARE(asked, qint64(0));
    QVERIFY(!logClockSuspect());
    QCOMPARE(startAt(right.addDays(50), 0), LogPurge::ClockJumped);
    QCOMPARE(takeToldRows(), 1);
    QCOMPARE(rows("later"), 42);
}

void TstLogClock::unreadableStateDeletesNothing()
{
    addRows(kTrusted.addDays(-30), 10, 60, QStringLiteral("old"));
    addRows(kTrusted.addSecs(-3600), 1, 60, QStringLiteral("new"));
    UnreadableTable state(QStringLiteral("TLogState"));
    QVERIFY(state.moved());
    QCOMPARE(startAt(kTrusted, 0), LogPurge::Unreadable);
    QCOMPARE(rows("old"), 30);
    state.back();
    QCOMPARE(startAt(kTrusted, 0), LogPurge::Purged);
    QCOMPARE(rows("old"), 0);
}

QTEST_GUILESS_MAIN(TstLogClock)
#include "tst_logclock.moc"
