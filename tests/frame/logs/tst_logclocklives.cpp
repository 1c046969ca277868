#include "BootClock.h"
#include "KVLogStruct.h"
#include "KVLogTimer.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"
#include "LogDbFixture.h"

#include <QRandomGenerator>
#include <QDir>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace logclocklives {

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

QString stamp(const QDateTime &t)
{
    return KVLogStruct::happenTimeText(t);
}

// One life of the client on a machine whose real time the test knows: starts, runs through
// midnights, settings saves, suspends, closes, reboots, clock steps forward and back of every
// size while open or closed, and the operator's confirmations, in a random order. Every purge is
// checked against two rules:
// - no row is deleted that the real clock keeps, unless the operator confirmed a clock that let
//   it go (the clock's offset at a confirmation is admitted from then on) or the client judged
//   a start after a reboot by the old rule, which cannot see the time that passed while the
//   machine was off: a clock less than the keeping's trust days past the trusted one is admitted
//   there;
// - a right clock lets go within a day what the keeping lets go: while every reading since the
//   last confirmation at a right clock (or since the first start) was right, and no start after
//   a reboot came the trust days or more after the reading before it, a purge leaves no row the
//   keeping let go a day ago.
class ClockLife
{
public:
    ClockLife(quint32 seed, int keeping) : m_rng(seed), m_keeping(keeping), m_seed(seed)
    {
        m_trustDays = logClockTrustDays(keeping);
        // From noon, so that no start falls into an hour a daylight-saving change skips.
        m_real = QDateTime(QDate(2026, 1, 1).addDays(m_rng.bounded(365)), QTime(12, 0))
                     .addSecs(m_rng.bounded(24 * 3600) - 12 * 3600);
        reboot();
    }

    // False with the steps that led to the first fault.
    bool live(int steps, QString *why)
    {
        const int span = logKeepingDays(m_keeping) + 4;
        for (int i = 0; i < 30; ++i)
            addRow(m_real.addMSecs(-qint64(m_rng.bounded(span * 24 * 60)) * kMinute));
        addRow(m_real.addMSecs(-kMinute));
        m_lastRightReal = m_real;
        m_lastRightBoot = m_boot;
        m_admittedBoot = m_boot;
        if (!start())
            return fail(why);
        for (int i = 0; i < steps; ++i) {
            if (!step())
                return fail(why);
        }
        return true;
    }

private:
    QDateTime wall() const { return m_real.addMSecs(m_offset); }
    BootClock boot() const { return BootClock(m_boot, m_bootBase + m_bootStart.msecsTo(m_real)); }

    void note(const QString &what)
    {
        m_trail << QStringLiteral("real %1 wall %2 (%3 h) boot %4: %5")
                       .arg(stamp(m_real), stamp(wall()))
                       .arg(double(m_offset) / kHour, 0, 'f', 2)
                       .arg(m_bootCount)
                       .arg(what);
    }

    bool fail(QString *why)
    {
        *why = QStringLiteral("seed %1, keeping %2: %3\n  %4")
                   .arg(m_seed)
                   .arg(m_keeping)
                   .arg(m_fault, m_trail.mid(qMax(0, m_trail.size() - 30))
                                     .join(QStringLiteral("\n  ")));
        return false;
    }

    void addRow(const QDateTime &at)
    {
        const QString name = QStringLiteral("r%1").arg(m_nextRow++);
        KVSystemLog r{uint8_t(KVSystemLog::Login)};
        r.m_nUserID = 1;
        r.m_strHappenTime = stamp(at);
        r.m_strComment = name;
        if (!r.write().isValid())
            m_rows.insert(name, r.m_strHappenTime);
    }

    qint64 pick(std::initializer_list<qint64> sizes)
    {
        return *(sizes.begin() + m_rng.bounded(int(sizes.size())));
    }

    bool step()
    {
        const int r = m_rng.bounded(100);
        if (m_running) {
            if (r < 40)
                return run();
            if (r < 45)
                return suspend();
            if (r < 60)
                return jump();
            if (r < 66)
                return purge(QStringLiteral("settings saved"));
            if (r < 78)
                return confirm();
            m_running = false;
            note(QStringLiteral("closed"));
            return true;
        }
        if (r < 40)
            return start();
        if (r < 60) {
            m_real = m_real.addMSecs(pick({10 * kMinute, 2 * kHour, 13 * kHour, kDay, 3 * kDay,
                                           6 * kDay, 8 * kDay, 14 * kDay, 20 * kDay,
                                           35 * kDay}));
            note(QStringLiteral("waited closed"));
            return true;
        }
        if (r < 75) {
            reboot();
            return true;
        }
        return jump();
    }

    void reboot()
    {
        m_real = m_real.addMSecs(kMinute * (1 + m_rng.bounded(5)));
        m_boot = QStringLiteral("boot-%1-%2").arg(m_seed).arg(++m_bootCount);
        m_bootStart = m_real;
        m_bootBase = 3000 + m_rng.bounded(90000);
        note(QStringLiteral("rebooted"));
    }

    bool jump()
    {
        const int kind = m_rng.bounded(10);
        if (kind < 3) {
            m_offset = 0;
        } else if (kind < 4) {
            m_offset += qint64(m_rng.bounded(2 * 45 * 24 * 60) - 45 * 24 * 60) * kMinute;
        } else {
            const qint64 size = pick({kMinute, 20 * kMinute, 3 * kHour, 11 * kHour, 23 * kHour,
                                      kDay, kDay + kHour, 2 * kDay, 3 * kDay, 6 * kDay,
                                      6 * kDay + 13 * kHour, 7 * kDay, 8 * kDay, 12 * kDay,
                                      15 * kDay, 16 * kDay, 18 * kDay, 30 * kDay, 40 * kDay,
                                      400 * kDay});
            m_offset += m_rng.bounded(2) ? size : -size;
        }
        note(QStringLiteral("clock set"));
        return true;
    }

    bool start()
    {
        SqlConnection::closeThreadConnection();
        m_running = true;
        return purge(QStringLiteral("started"));
    }

    // Runs for a while: rows written by the clock, the midnight timer firing on its own time.
    bool run()
    {
        qint64 length = pick({5 * kMinute, kHour, 6 * kHour, 20 * kHour, kDay, 2 * kDay,
                              3 * kDay, 8 * kDay});
        if (m_rng.bounded(4) == 0) {
            // To just before or after the clock's next midnight.
            const QDateTime midnight(wall().date().addDays(1), QTime(0, 0));
            length = qMax<qint64>(kMinute, wall().msecsTo(midnight)
                                               + (m_rng.bounded(2) ? 1 : -1) * 2 * kMinute);
        }
        const QDateTime end = m_real.addMSecs(length);
        QList<QDateTime> writes;
        for (int i = m_rng.bounded(4); i > 0; --i)
            writes << m_real.addMSecs(qint64(m_rng.bounded(int(length / kMinute) + 1)) * kMinute);
        std::sort(writes.begin(), writes.end());
        note(QStringLiteral("runs %1 h").arg(double(length) / kHour, 0, 'f', 2));
        for (;;) {
            const QDateTime next = qMin(m_nextPurge, end);
            while (!writes.isEmpty() && writes.first() <= next) {
                m_real = writes.takeFirst();
                addRow(wall());
            }
            m_real = next;
            if (next == end && m_nextPurge > end)
                return true;
            if (!purge(QStringLiteral("midnight timer")))
                return false;
        }
    }

    // The monotonic clock stops while suspended: the midnight timer fires that much later.
    bool suspend()
    {
        const qint64 length = pick({kHour, 9 * kHour, 2 * kDay, 9 * kDay});
        m_real = m_real.addMSecs(length);
        m_nextPurge = m_nextPurge.addMSecs(length);
        note(QStringLiteral("suspended %1 h").arg(length / kHour));
        return true;
    }

    // What a reading by the clock lets the client believe, before it purges.
    void beforeReading(bool confirmation)
    {
        if (confirmation) {
            m_admitted = m_offset;
            m_admittedBoot = m_boot;
        } else if (m_admittedBoot != m_boot
                   && wall() < m_real.addMSecs(m_admitted).addDays(m_trustDays).addMSecs(kHour)) {
            m_admitted = qMax(m_admitted, m_offset);
        }
        if (confirmation) {
            m_right = m_offset == 0;
        } else if (m_offset != 0) {
            m_right = false;
        } else if (m_boot != m_lastRightBoot
                   && m_lastRightReal.date().daysTo(wall().date()) >= m_trustDays) {
            m_right = false;
        }
        if (m_right) {
            m_lastRightReal = m_real;
            m_lastRightBoot = m_boot;
        }
    }

    bool purge(const QString &what)
    {
        beforeReading(false);
        note(what);
        const LogPurge done = deleteExpiredLogsAt(wall(), boot(), m_keeping, &m_timer);
        m_trail.last() += QStringLiteral(" -> %1").arg(int(done));
        return afterReading(done != LogPurge::Unreadable);
    }

    bool confirm()
    {
        if (!logClockSuspect())
            return run();
        beforeReading(true);
        note(QStringLiteral("confirmed"));
        const SqlRead<qint64> due = logRowsDueAt(wall(), m_keeping);
        if (!due.ok() || !confirmLogClock(wall(), boot())) {
            m_fault = QStringLiteral("the confirmation failed");
            return false;
        }
        const int before = m_rows.size();
        const LogPurge done = deleteExpiredLogsAt(wall(), boot(), m_keeping, &m_timer);
        if (done != LogPurge::Purged) {
            m_fault = QStringLiteral("the purge after the confirmation gave %1").arg(int(done));
            return false;
        }
        if (!afterReading(true))
            return false;
        // Rows of other kinds (the retention notices) count too; ours are at most that many.
        if (before - m_rows.size() > due.value()) {
            m_fault = QStringLiteral("%1 rows deleted, %2 asked about")
                          .arg(before - m_rows.size())
                          .arg(due.value());
            return false;
        }
        return true;
    }

    bool afterReading(bool read)
    {
        if (!read) {
            m_fault = QStringLiteral("the log state was not read");
            return false;
        }
        m_nextPurge = m_real.addMSecs(m_timer.timer()->interval());
        if (!logClockSuspect())
            m_admittedBoot = m_boot;
        SqlConnection conn;
        QSqlQuery q(conn.database());
        if (!q.exec(QStringLiteral("SELECT Comment FROM TSystemLog WHERE LogType = %1")
                        .arg(int(KVSystemLog::Login)))) {
            m_fault = QStringLiteral("rows not read");
            return false;
        }
        QSet<QString> left;
        while (q.next())
            left.insert(q.value(0).toString());
        const QString mayGo =
            stamp(logRetentionCutoff(m_real.addMSecs(m_admitted), m_keeping));
        const QString mustGo = stamp(logRetentionCutoff(m_real.addMSecs(-kDay), m_keeping));
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (!left.contains(it.key())) {
                if (it.value() > mayGo) {
                    m_fault = QStringLiteral("row %1 of %2 deleted; the real clock and the"
                                             " confirmations keep rows after %3")
                                  .arg(it.key(), it.value(), mayGo);
                    return false;
                }
                it = m_rows.erase(it);
                continue;
            }
            if (m_right && m_offset == 0 && it.value() <= mustGo) {
                m_fault = QStringLiteral("row %1 of %2 kept by a right clock; a day ago the"
                                         " keeping let go rows up to %3")
                              .arg(it.key(), it.value(), mustGo);
                return false;
            }
            ++it;
        }
        return true;
    }

    QRandomGenerator m_rng;
    int m_keeping;
    quint32 m_seed;
    int m_trustDays = 7;
    QDateTime m_real;
    qint64 m_offset = 0;
    QString m_boot;
    int m_bootCount = 0;
    QDateTime m_bootStart;
    qint64 m_bootBase = 0;
    bool m_running = false;
    QDateTime m_nextPurge;
    KVLogTimer m_timer;
    QMap<QString, QString> m_rows;
    int m_nextRow = 0;
    qint64 m_admitted = 0;
    QString m_admittedBoot;
    bool m_right = true;
    QDateTime m_lastRightReal;
    QString m_lastRightBoot;
    QStringList m_trail;
    QString m_fault;
};

} // namespace logclocklives

// Log retention against random lives of the client (see ClockLife). Seeds are fixed, so a run
// repeats; VEXA_CLOCK_SEED sets another first seed and VEXA_CLOCK_LIVES how many lives to run.
class TstLogClockLives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomLives();

private:
    // Thousands of commits: on a memory file system where there is one, so their syncs cost
    // nothing.
    QTemporaryDir m_dir{QDir(QStringLiteral("/dev/shm")).exists()
                            ? QStringLiteral("/dev/shm/vexa-clocklives-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/vexa-clocklives-XXXXXX")};
    LogDbFixture m_db;
};

void TstLogClockLives::initTestCase()
{
    // Thousands of distrusted readings each say so.
    QLoggingCategory::setFilterRules(QStringLiteral("vexa.frame.warning=false"));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_db.setUp(m_dir.path()));
}

void TstLogClockLives::randomLives()
{
    const quint32 first = qEnvironmentVariableIsSet("VEXA_CLOCK_SEED")
                              ? quint32(qEnvironmentVariableIntValue("VEXA_CLOCK_SEED"))
                              : 1;
    const int lives = qEnvironmentVariableIsSet("VEXA_CLOCK_LIVES")
                          ? qEnvironmentVariableIntValue("VEXA_CLOCK_LIVES")
                          : 240;
    int failed = 0;
    QString firstFault;
    for (int i = 0; i < lives; ++i) {
        KVLogWriter::instance()->wmQuit();
        for (const char *table : {"TSystemLog", "TAlarmLog", "TOperationLog", "TLogState"})
            QVERIFY(LogDbFixture::exec(QByteArray("DELETE FROM ") + table));
        const quint32 seed = first + quint32(i);
        logclocklives::ClockLife life(seed, int(seed % 3));
        QString why;
        if (!life.live(60, &why)) {
            ++failed;
            if (firstFault.isEmpty())
                firstFault = why;
        }
    }
    qInfo("%d of %d lives failed", failed, lives);
    QVERIFY2(failed == 0, qPrintable(firstFault));
}

QTEST_GUILESS_MAIN(TstLogClockLives)
#include "tst_logclocklives.moc"
