#include "KVLogTimer.h"

#include "KVConfig.h"
#include "KVLogRecordMakers.h"
#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"
#include "LogState.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "VexaLog.h"

#include <QTimer>

KVLogTimer::KVLogTimer(QObject *parent) : QObject(parent), m_pTimer(new QTimer(this))
{
    connect(m_pTimer, &QTimer::timeout, this, &KVLogTimer::autoDelLogs);
}

void KVLogTimer::autoDelLogs()
{
    deleteExpiredLogs();
}

int logKeepingDays(int keepingIndex)
{
    switch (keepingIndex) {
    case 1: return 15;
    case 2: return 30;
    default: return 7;
    }
}

QDateTime logRetentionCutoff(const QDateTime &now, int keepingIndex)
{
    return QDateTime(now.date().addDays(1 - logKeepingDays(keepingIndex)), QTime(0, 0, 0));
}

qint64 msecsToNextMidnight(const QDateTime &now)
{
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0, 0));
    return qMax<qint64>(1, now.msecsTo(midnight));
}

int logClockTrustDays(int keepingIndex)
{
    return qMin(logKeepingDays(keepingIndex), kLogClockTrustCapDays);
}

bool logClockTooFarAhead(const QDateTime &trusted, const QDateTime &now, int keepingIndex)
{
    // Whole calendar days, as the cut-off counts them: from the keeping's number of days on, the
    // cut-off reaches past the trusted day.
    return trusted.date().daysTo(now.date()) >= logClockTrustDays(keepingIndex);
}

namespace {
constexpr int TextClockSuspect = 4820;
constexpr int TextClockHeld = 4821;
constexpr int TextClockJumpedOnBoot = 5010;
constexpr int TextClockBehind = 5011;

QDateTime storedTime(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The trusted moment as kept: the latest moment a purge went by (TrustedClock), and the real time
// then as the boot clock reckons it from the moments trusted before, with that boot clock
// reading (TrustedBoot). The two differ while the wall clock stands behind the reckoning.
struct Trusted
{
    QDateTime wall;
    QDateTime reckonedAt;
    BootClock boot;
};

// "<reckoned ms since the epoch> <boot id> <boot ms>"; empty without a boot clock.
QString trustedBootText(const QDateTime &reckonedAt, const BootClock &boot)
{
    return boot.known()
               ? QStringLiteral("%1 %2").arg(reckonedAt.toMSecsSinceEpoch()).arg(boot.toText())
               : QString();
}

Trusted readTrusted(const QString &clockText, const QString &bootText)
{
    Trusted t{storedTime(clockText), QDateTime(), BootClock()};
    const int space = bootText.indexOf(QLatin1Char(' '));
    bool ok = false;
    const qint64 ms = space > 0 ? bootText.left(space).toLongLong(&ok) : 0;
    const BootClock boot = ok ? BootClock::fromText(bootText.mid(space + 1)) : BootClock();
    if (boot.known() && t.wall.isValid()) {
        t.reckonedAt = QDateTime::fromMSecsSinceEpoch(ms);
        t.boot = boot;
    }
    return t;
}

// The real time the boot clock reckons now from the trusted moment: invalid across a reboot.
QDateTime reckoned(const Trusted &t, const BootClock &boot)
{
    if (!t.reckonedAt.isValid() || !t.boot.sameBoot(boot) || boot.msecs() < t.boot.msecs())
        return QDateTime();
    return t.reckonedAt.addMSecs(t.boot.msecsTo(boot));
}

enum class Step { Steady, Ahead, AheadOfBootClock, Behind };

// How a reading stands to the trusted moment. Within its boot the boot clock tells the real time
// passed: a wall clock further on by more than kLogClockStepSlackSecs jumped, one behind only
// deletes less. Across a reboot (or without a boot clock) the days rule and the day back.
Step judge(const Trusted &t, const QDateTime &now, const BootClock &boot, int keepingIndex,
           QDateTime *line)
{
    *line = reckoned(t, boot);
    if (line->isValid())
        return line->msecsTo(now) > kLogClockStepSlackSecs * 1000 ? Step::AheadOfBootClock
                                                                   : Step::Steady;
    if (logClockTooFarAhead(t.wall, now, keepingIndex))
        return Step::Ahead;
    if (now.secsTo(t.wall) > kLogClockBackSlackSecs)
        return Step::Behind;
    return Step::Steady;
}

// The moment purged by, and the real time reckoned with the boot clock's reading.
bool keepTrusted(SqlConnection &conn, const QDateTime &wall, const QDateTime &reckonedAt,
                 const BootClock &boot)
{
    return !LogState::setValue(conn, LogState::TrustedClock, KVLogStruct::happenTimeText(wall))
                .isValid()
           && !LogState::setValue(conn, LogState::TrustedBoot,
                                  trustedBootText(reckonedAt, boot))
                   .isValid();
}

// The clock trusted again from `wall`: the moment kept and the suspicion ended together, or
// neither.
bool trustAgain(SqlConnection &conn, const QDateTime &wall, const QDateTime &reckonedAt,
                const BootClock &boot)
{
    if (!conn.beginTransaction())
        return false;
    if (!keepTrusted(conn, wall, reckonedAt, boot)
        || LogState::setValue(conn, LogState::ClockSuspectSince, QString()).isValid()
        || !conn.commit()) {
        conn.rollback();
        return false;
    }
    return true;
}

void deleteUpTo(SqlConnection &conn, const QDateTime &basis, int keepingIndex)
{
    const QDateTime cutoff = logRetentionCutoff(basis, keepingIndex);
    // Each delete stands alone: one failing must not keep the others from running.
    deleteAlarmLogsBefore(conn, cutoff);
    deleteOperationLogsBefore(conn, cutoff);
    deleteSystemLogsBefore(conn, cutoff);
}

// The latest moment a suspect clock's cut-off may come from: neither the trusted moment (the
// clock ran ahead of it) nor the reading that made it suspect (a trusted moment left ahead of a
// clock set back may itself be wrong), nor the clock if it went back further.
QDateTime suspectBasis(const QDateTime &trusted, const QDateTime &since)
{
    return since.isValid() ? qMin(trusted, since) : trusted;
}

// The clock found suspect at `now`: kept before anything is deleted (what cannot be kept
// deletes nothing), said in the system log, and only what the trusted moment lets go deleted.
LogPurge distrust(SqlConnection &conn, const Trusted &t, const QDateTime &now, Step step,
                  int keepingIndex, bool keepTrustedText)
{
    const QString nowText = KVLogStruct::happenTimeText(now);
    const QString trustedText = KVLogStruct::happenTimeText(t.wall);
    if (!conn.beginTransaction())
        return LogPurge::Unreadable;
    if ((keepTrustedText && !keepTrusted(conn, t.wall, t.reckonedAt, t.boot))
        || LogState::setValue(conn, LogState::ClockSuspectSince, nowText).isValid()
        || !conn.commit()) {
        conn.rollback();
        return LogPurge::Unreadable;
    }
    const bool behind = step == Step::Behind;
    qCWarning(lcFrame) << "log retention distrusts the clock" << now << ": it stands"
                       << (step == Step::AheadOfBootClock ? "further past than the boot clock"
                                                          : behind ? "too far before"
                                                                   : "too far past")
                       << "the time the logs trusted" << t.wall;
    const QString side = behind ? QStringLiteral("<") : QStringLiteral(">");
    KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::RetentionSkipped), false,
                                      QStringLiteral("%1 %2 %3").arg(nowText, side, trustedText));
    deleteUpTo(conn, qMin(t.wall, now), keepingIndex);
    return behind ? LogPurge::ClockBack : LogPurge::ClockJumped;
}

LogPurge purge(const QDateTime &now, const BootClock &boot, int keepingIndex, bool *byBootClock)
{
    SqlConnection conn;
    const SqlRead<QString> trustedText = LogState::value(conn, LogState::TrustedClock);
    const SqlRead<QString> bootText = LogState::value(conn, LogState::TrustedBoot);
    const SqlRead<QString> suspectText = LogState::value(conn, LogState::ClockSuspectSince);
    if (!trustedText.ok() || !bootText.ok() || !suspectText.ok())
        return LogPurge::Unreadable;
    Trusted t = readTrusted(trustedText.value(), bootText.value());
    QDateTime line;
    if (!suspectText.value().isNull()) {
        if (!t.wall.isValid())
            return LogPurge::Unreadable;
        const QDateTime since = storedTime(suspectText.value());
        // Suspect because the clock stood behind, and now past the trusted moment again: judged
        // from there as any reading is; the suspicion ends unless the clock jumped past it.
        if (since.isValid() && since < t.wall && now >= t.wall) {
            const Step step = judge(t, now, boot, keepingIndex, &line);
            if (step == Step::Steady) {
                const QDateTime from = line.isValid() ? line : now;
                if (!trustAgain(conn, qMin(now, from), from, boot))
                    return LogPurge::Unreadable;
                qCDebug(lcFrame) << "the clock is past the trusted moment again at" << now;
                deleteUpTo(conn, qMin(now, from), keepingIndex);
                return LogPurge::Purged;
            }
            // It jumped past it: held now as a clock ahead, which only the operator ends, and
            // the cut-off stays where the clock behind left it.
            *byBootClock = step == Step::AheadOfBootClock;
            t.wall = since;
            return distrust(conn, t, now, step, keepingIndex, true);
        }
        // Still suspect: rows written by this clock since never move the cut-off.
        deleteUpTo(conn, qMin(suspectBasis(t.wall, since), now), keepingIndex);
        return LogPurge::ClockSuspect;
    }
    if (!t.wall.isValid()) {
        // Nothing kept yet (a database of an earlier version): the newest row stands in, and
        // an empty log trusts the clock it starts with.
        QDateTime newest;
        if (!newestLogTime(conn, &newest))
            return LogPurge::Unreadable;
        t.wall = newest.isValid() ? newest : now;
    }
    const Step step = judge(t, now, boot, keepingIndex, &line);
    if (step != Step::Steady) {
        *byBootClock = step == Step::AheadOfBootClock;
        return distrust(conn, t, now, step, keepingIndex, trustedText.value().isNull());
    }
    // Within the boot the trusted moment moves on by the boot clock, never by a step of the
    // wall clock, and the purge goes no further than either. Across a reboot it moves to the
    // clock, but not back: a clock set back a little only deletes less.
    const QDateTime from = line.isValid() ? line : qMax(now, t.wall);
    const QDateTime basis = line.isValid() ? qMin(now, line) : from;
    if (!keepTrusted(conn, basis, from, boot))
        qCDebug(lcFrame) << "the trusted clock was not kept; the next purge compares with"
                         << t.wall;
    deleteUpTo(conn, qMin(now, from), keepingIndex);
    return LogPurge::Purged;
}

LogPurge purgeAndArm(const QDateTime &now, const BootClock &boot, int keepingIndex,
                     KVLogTimer *timer, bool *byBootClock)
{
    const LogPurge done = purge(now, boot, keepingIndex, byBootClock);
    if (timer) {
        timer->timer()->start(int(qMin<qint64>(msecsToNextMidnight(now), 86400000LL + 3600000LL)));
        emit timer->purged();
    }
    return done;
}
} // namespace

LogPurge deleteExpiredLogsAt(const QDateTime &now, int keepingIndex, KVLogTimer *timer)
{
    return deleteExpiredLogsAt(now, BootClock(), keepingIndex, timer);
}

LogPurge deleteExpiredLogsAt(const QDateTime &now, const BootClock &boot, int keepingIndex,
                             KVLogTimer *timer)
{
    bool byBootClock = false;
    return purgeAndArm(now, boot, keepingIndex, timer, &byBootClock);
}

bool logClockSuspect(QDateTime *since, QDateTime *basis, QDateTime *trusted)
{
    SqlConnection conn;
    const SqlRead<QString> suspect = LogState::value(conn, LogState::ClockSuspectSince);
    if (!suspect.ok() || suspect.value().isNull())
        return false;
    const QDateTime sinceTime = storedTime(suspect.value());
    if (since)
        *since = sinceTime;
    if (basis || trusted) {
        const SqlRead<QString> kept = LogState::value(conn, LogState::TrustedClock);
        const QDateTime trustedTime = kept.ok() ? storedTime(kept.value()) : QDateTime();
        if (basis)
            *basis = trustedTime.isValid() ? suspectBasis(trustedTime, sinceTime) : QDateTime();
        if (trusted)
            *trusted = trustedTime;
    }
    return true;
}

SqlRead<qint64> logRowsDueAt(const QDateTime &now, int keepingIndex)
{
    SqlConnection conn;
    return countLogsBefore(conn, logRetentionCutoff(now, keepingIndex));
}

bool confirmLogClock(const QDateTime &now, const BootClock &boot)
{
    SqlConnection conn;
    if (!trustAgain(conn, now, now, boot))
        return false;
    qCDebug(lcFrame) << "the operator confirmed the clock at" << now;
    return true;
}

QString logClockHeldText()
{
    QDateTime since;
    QDateTime basis;
    QDateTime trusted;
    if (!logClockSuspect(&since, &basis, &trusted))
        return QString();
    const QString sinceText = KVLogStruct::happenTimeText(since);
    const QString basisText = KVLogStruct::happenTimeText(basis);
    if (since.isValid() && trusted.isValid() && since < trusted)
        return getText(TextClockBehind)
            .arg(sinceText, KVLogStruct::happenTimeText(trusted), basisText);
    return getText(TextClockHeld).arg(sinceText, basisText);
}

namespace {
// The purge by the current time, the setting and the registry's timer. A clock found suspect
// now is named in a toast; at a start, so is a clock still held for suspect.
void purgeByTheClock(bool atStart)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int keeping = KVConfig::instance()->m_logKeepingTime.intValue();
    bool byBootClock = false;
    const LogPurge done = purgeAndArm(now, BootClock::now(), keeping,
                                      Model_ServiceLocator::getLogTimer(), &byBootClock);
    QString text;
    if (done == LogPurge::ClockJumped) {
        SqlConnection conn;
        const SqlRead<QString> trustedText = LogState::value(conn, LogState::TrustedClock);
        const QString trusted = trustedText.ok() ? trustedText.value() : QString();
        const QString nowText = KVLogStruct::happenTimeText(now);
        text = byBootClock ? getText(TextClockJumpedOnBoot).arg(nowText, trusted)
                           : getText(TextClockSuspect)
                                 .arg(nowText)
                                 .arg(logClockTrustDays(keeping))
                                 .arg(trusted);
    } else if (done == LogPurge::ClockBack || (atStart && done == LogPurge::ClockSuspect)) {
        text = logClockHeldText();
    }
    if (text.isEmpty())
        return;
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
}
} // namespace

void deleteExpiredLogs()
{
    purgeByTheClock(false);
}

void deleteExpiredLogsAtStart()
{
    purgeByTheClock(true);
}
