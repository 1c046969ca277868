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
constexpr int TextClockBack = 4816;

QDateTime storedTime(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void deleteUpTo(SqlConnection &conn, const QDateTime &basis, int keepingIndex)
{
    const QDateTime cutoff = logRetentionCutoff(basis, keepingIndex);
    // Each delete stands alone: one failing must not keep the others from running.
    deleteAlarmLogsUpTo(conn, cutoff);
    deleteOperationLogsUpTo(conn, cutoff);
    deleteSystemLogsUpTo(conn, cutoff);
}

// The latest moment a suspect clock's cut-off may come from: neither the trusted moment (the
// clock ran ahead of it) nor the reading that made it suspect (a trusted moment left ahead of a
// clock set back may itself be wrong), nor the clock if it went back further.
QDateTime suspectBasis(const QDateTime &trusted, const QDateTime &since)
{
    return since.isValid() ? qMin(trusted, since) : trusted;
}

LogPurge purge(const QDateTime &now, int keepingIndex)
{
    SqlConnection conn;
    const SqlRead<QString> trustedText = LogState::value(conn, LogState::TrustedClock);
    const SqlRead<QString> suspectText = LogState::value(conn, LogState::ClockSuspectSince);
    if (!trustedText.ok() || !suspectText.ok())
        return LogPurge::Unreadable;
    QDateTime trusted = storedTime(trustedText.value());
    if (!suspectText.value().isNull()) {
        // Still suspect: rows written by this clock since never move the cut-off.
        if (!trusted.isValid())
            return LogPurge::Unreadable;
        deleteUpTo(conn, qMin(suspectBasis(trusted, storedTime(suspectText.value())), now),
                   keepingIndex);
        return LogPurge::ClockSuspect;
    }
    if (!trusted.isValid()) {
        // Nothing kept yet (a database of an earlier version): the newest row stands in, and
        // an empty log trusts the clock it starts with.
        QDateTime newest;
        if (!newestLogTime(conn, &newest))
            return LogPurge::Unreadable;
        trusted = newest.isValid() ? newest : now;
    }
    const QString nowText = KVLogStruct::happenTimeText(now);
    const QString trustedKept = KVLogStruct::happenTimeText(trusted);
    const bool ahead = logClockTooFarAhead(trusted, now, keepingIndex);
    if (ahead || now.secsTo(trusted) > kLogClockBackSlackSecs) {
        // Kept before anything is deleted: what cannot be kept deletes nothing.
        if (!conn.beginTransaction())
            return LogPurge::Unreadable;
        if (LogState::setValue(conn, LogState::TrustedClock, trustedKept).isValid()
            || LogState::setValue(conn, LogState::ClockSuspectSince, nowText).isValid()
            || !conn.commit()) {
            conn.rollback();
            return LogPurge::Unreadable;
        }
        qCWarning(lcFrame) << "log retention distrusts the clock" << now << ": it stands too far"
                           << (ahead ? "past" : "before") << "the time the logs trusted"
                           << trusted;
        const QString side = ahead ? QStringLiteral(">") : QStringLiteral("<");
        KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::RetentionSkipped), false,
                                          QStringLiteral("%1 %2 %3").arg(nowText, side,
                                                                         trustedKept));
        deleteUpTo(conn, qMin(trusted, now), keepingIndex);
        return ahead ? LogPurge::ClockJumped : LogPurge::ClockBack;
    }
    // A clock set back a little only deletes less; the trusted moment does not go back with it.
    if (now > trusted || trustedText.value().isNull()) {
        if (LogState::setValue(conn, LogState::TrustedClock,
                               KVLogStruct::happenTimeText(qMax(now, trusted)))
                .isValid())
            qCDebug(lcFrame) << "the trusted clock was not kept; the next purge compares with"
                             << trusted;
    }
    deleteUpTo(conn, now, keepingIndex);
    return LogPurge::Purged;
}
} // namespace

LogPurge deleteExpiredLogsAt(const QDateTime &now, int keepingIndex, KVLogTimer *timer)
{
    const LogPurge done = purge(now, keepingIndex);
    if (timer)
        timer->timer()->start(int(qMin<qint64>(msecsToNextMidnight(now), 86400000LL + 3600000LL)));
    return done;
}

bool logClockSuspect(QDateTime *since, QDateTime *basis)
{
    SqlConnection conn;
    const SqlRead<QString> suspect = LogState::value(conn, LogState::ClockSuspectSince);
    if (!suspect.ok() || suspect.value().isNull())
        return false;
    const QDateTime sinceTime = storedTime(suspect.value());
    if (since)
        *since = sinceTime;
    if (basis) {
        const SqlRead<QString> trusted = LogState::value(conn, LogState::TrustedClock);
        *basis = trusted.ok() ? suspectBasis(storedTime(trusted.value()), sinceTime)
                              : QDateTime();
    }
    return true;
}

SqlRead<qint64> logRowsDueAt(const QDateTime &now, int keepingIndex)
{
    SqlConnection conn;
    return countLogsUpTo(conn, logRetentionCutoff(now, keepingIndex));
}

bool confirmLogClock(const QDateTime &now)
{
    SqlConnection conn;
    if (!conn.beginTransaction())
        return false;
    if (LogState::setValue(conn, LogState::TrustedClock, KVLogStruct::happenTimeText(now))
            .isValid()
        || LogState::setValue(conn, LogState::ClockSuspectSince, QString()).isValid()
        || !conn.commit()) {
        conn.rollback();
        return false;
    }
    qCDebug(lcFrame) << "the operator confirmed the clock at" << now;
    return true;
}

void deleteExpiredLogs()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int keeping = KVConfig::instance()->m_logKeepingTime.intValue();
    const LogPurge done = deleteExpiredLogsAt(now, keeping, Model_ServiceLocator::getLogTimer());
    if (done != LogPurge::ClockJumped && done != LogPurge::ClockBack)
        return;
    SqlConnection conn;
    const SqlRead<QString> trustedText = LogState::value(conn, LogState::TrustedClock);
    const QString trusted = trustedText.ok() ? trustedText.value() : QString();
    const QString nowText = KVLogStruct::happenTimeText(now);
    const QString text = done == LogPurge::ClockJumped
                             ? getText(TextClockSuspect)
                                   .arg(nowText)
                                   .arg(logClockTrustDays(keeping))
                                   .arg(trusted)
                             : getText(TextClockBack).arg(nowText, trusted);
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
}
