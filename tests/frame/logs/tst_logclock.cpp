#include "BootClock.h"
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

// The machine the client runs on, as the test moves it: the real time, the wall clock's offset
// from it, and the boot clock, which counts the real time within one boot.
struct Machine
{
    QDateTime real = kTrusted;
    qint64 offsetSecs = 0;
    int boot = 1;
    QDateTime bootStart = kTrusted.addSecs(-600);

    QDateTime wall() const { return real.addSecs(offsetSecs); }
    BootClock bootClock() const
    {
        return BootClock(QStringLiteral("boot-%1").arg(boot), bootStart.msecsTo(real));
    }
    void reboot()
    {
        real = real.addSecs(120);
        ++boot;
        bootStart = real.addSecs(-30);
    }
    LogPurge start(int keeping = 0)
    {
        SqlConnection::closeThreadConnection();
        return purge(keeping);
    }
    LogPurge purge(int keeping = 0)
    {
        return deleteExpiredLogsAt(wall(), bootClock(), keeping, nullptr);
    }
};

// 29 system log rows the real clock keeps at kTrusted with 7 days kept: one every 5 h 20 min
// back from a minute before it.
void addWeekRows()
{
    for (int i = 1; i <= 29; ++i) {
        KVSystemLog r{uint8_t(KVSystemLog::Login)};
        r.m_nUserID = 1;
        r.m_strHappenTime = stamp(kTrusted.addSecs(-60 - qint64(i - 1) * 320 * 60));
        r.m_strComment = QStringLiteral("week");
        QVERIFY(!r.write().isValid());
    }
}

int weekRows()
{
    return LogDbFixture::count(
        QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE Comment = 'week'"));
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
    void wrongConfirmationWithinOneBoot();
    void unreadableStateDeletesNothing();
    void clockAheadWithinOneBoot_data();
    void clockAheadWithinOneBoot();
    void closedLongWithinOneBoot();
    void clockBehindEndsByItself_data();
    void clockBehindEndsByItself();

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
                                                         " HappenTime < '%1'")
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
        kept += t >= cutoff && t >= logRetentionCutoff(kTrusted, keeping) ? 3 : 0;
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

    // Unconfirmed, a later jump past the wrong time's bound deletes none of the rows written
    // since: the clock is held as one ahead now, told again, and stays held when it comes back
    // short of that bound. (A start short of it first would have ended the suspicion: the clock
    // past the trusted moment again, less than the keeping past it over a reboot.)
    QCOMPARE(startAt(right.addDays(50), 0), LogPurge::ClockJumped);
    QCOMPARE(takeToldRows(), 1);
    QCOMPARE(rows("later"), 42);
    QCOMPARE(startAt(right.addDays(45), 0), LogPurge::ClockSuspect);
    QCOMPARE(rows("later"), 42);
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

// The same within one boot: the clock set right behind a wrong confirmation only deletes less,
// and a jump from there is measured by the boot clock from the confirmed moment.
void TstLogClock::wrongConfirmationWithinOneBoot()
{
    addKeptRows(0, "before");
    Machine m;
    QCOMPARE(m.start(), LogPurge::Purged);
    m.offsetSecs = 40 * 86400;
    m.real = m.real.addSecs(600);
    QCOMPARE(m.start(), LogPurge::ClockJumped);
    QCOMPARE(takeToldRows(), 1);
    QVERIFY(confirmLogClock(m.wall(), m.bootClock()));
    QCOMPARE(m.purge(), LogPurge::Purged);
    QCOMPARE(rows("before"), 0);
    m.offsetSecs = 0;
    m.real = m.real.addSecs(600);
    QCOMPARE(m.start(), LogPurge::Purged);
    QVERIFY(!logClockSuspect());
    addRows(m.wall(), 14, 600, QStringLiteral("later"));
    m.real = m.real.addDays(1);
    for (int days : {45, 50}) {
        m.offsetSecs = qint64(days) * 86400;
        QCOMPARE(m.start(), days == 45 ? LogPurge::ClockJumped : LogPurge::ClockSuspect);
        QCOMPARE(rows("later"), 42);
    }
    QCOMPARE(takeToldRows(), 1);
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

void TstLogClock::clockAheadWithinOneBoot_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QList<int>>("daysAhead");
    // Starts with the clock ahead by less than the keeping, the machine not restarted.
    QTest::newRow("starts +3, +6, +12, +18 days") << false << QList<int>{3, 6, 12, 18};
    // A running client whose clock is moved twice, each time followed by a settings save and
    // the midnight timer.
    QTest::newRow("running, +6 days twice") << true << QList<int>{6, 12};
    QTest::newRow("starts +2, +4, +5 days") << false << QList<int>{2, 4, 5};
}

// Within one boot the boot clock tells the real time that passed: a clock that went further is
// held however short of the keeping the step is, and is told once.
void TstLogClock::clockAheadWithinOneBoot()
{
    QFETCH(bool, running);
    QFETCH(QList<int>, daysAhead);
    addWeekRows();
    Machine m;
    QCOMPARE(m.start(), LogPurge::Purged);
    QCOMPARE(weekRows(), 29);
    QList<int> left;
    QList<LogPurge> done;
    for (int days : daysAhead) {
        m.offsetSecs = qint64(days) * 86400;
        if (running) {
            m.real = m.real.addSecs(300);
            done << m.purge();
            left << weekRows();
            // The timer set for the clock's next midnight fires then.
            m.real = QDateTime(m.wall().date().addDays(1), QTime(0, 0)).addSecs(-m.offsetSecs);
            done << m.purge();
        } else {
            m.real = m.real.addSecs(300);
            done << m.start();
        }
        left << weekRows();
    }
    qInfo() << "rows left of 29:" << left;
    QCOMPARE(left, QList<int>(done.size(), 29));
    QCOMPARE(done.first(), LogPurge::ClockJumped);
    for (int i = 1; i < done.size(); ++i)
        QCOMPARE(done.at(i), LogPurge::ClockSuspect);
    QCOMPARE(takeToldRows(), 1);
    QVERIFY(logClockSuspect());
}

// Closed for longer than the keeping with the machine running (or suspended) all along: the
// boot clock shows the time passed, so the clock is trusted and the keeping lets rows go.
void TstLogClock::closedLongWithinOneBoot()
{
    addWeekRows();
    Machine m;
    QCOMPARE(m.start(), LogPurge::Purged);
    m.real = m.real.addDays(10);
    QCOMPARE(m.start(), LogPurge::Purged);
    QVERIFY(!logClockSuspect());
    QCOMPARE(weekRows(), 0);
    QCOMPARE(takeToldRows(), 0);
}

void TstLogClock::clockBehindEndsByItself_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::addColumn<bool>("setRight");
    QTest::newRow("one boot, set right at the next start") << false << true;
    QTest::newRow("one boot, left behind") << false << false;
    QTest::newRow("after a reboot, set right at the next start") << true << true;
    QTest::newRow("after a reboot, left behind") << true << false;
}

// One start with the clock 26 h behind. Within a boot that only deletes less; after a reboot
// the clock is suspect, and the suspicion ends by itself once the clock is past the trusted
// moment again, by being set right or by running on.
void TstLogClock::clockBehindEndsByItself()
{
    QFETCH(bool, reboot);
    QFETCH(bool, setRight);
    addWeekRows();
    Machine m;
    QCOMPARE(m.start(), LogPurge::Purged);
    if (reboot)
        m.reboot();
    m.offsetSecs = -26 * 3600;
    QCOMPARE(m.start(), reboot ? LogPurge::ClockBack : LogPurge::Purged);
    QCOMPARE(weekRows(), 29);
    if (setRight) {
        m.real = m.real.addSecs(600);
        m.offsetSecs = 0;
        QCOMPARE(m.start(), LogPurge::Purged);
    } else {
        // The midnight timer, night after night: the first reading past the trusted moment
        // ends it.
        for (int night = 1; night <= 2; ++night) {
            m.real = QDateTime(m.wall().date().addDays(1), QTime(0, 0)).addSecs(-m.offsetSecs);
            const LogPurge done = m.purge();
            QCOMPARE(done, reboot && night == 1 ? LogPurge::ClockSuspect : LogPurge::Purged);
        }
    }
    QVERIFY(!logClockSuspect());
    // Ten days on the keeping lets every row go, and they go.
    m.real = m.real.addDays(10);
    QCOMPARE(m.purge(), LogPurge::Purged);
    QCOMPARE(weekRows(), 0);
    QCOMPARE(takeToldRows(), reboot ? 1 : 0);
}

QTEST_GUILESS_MAIN(TstLogClock)
#include "tst_logclock.moc"
