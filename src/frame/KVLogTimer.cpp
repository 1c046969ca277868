#include "KVLogTimer.h"

#include "KVConfig.h"
#include "KVLogRecordMakers.h"
#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "KVSystemLog.h"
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

namespace {
LogPurge purge(const QDateTime &now, int keepingIndex)
{
    SqlConnection conn;
    QDateTime newest;
    if (!newestLogTime(conn, &newest))
        return LogPurge::Unreadable;
    if (newest.isValid() && newest.secsTo(now) > kLogClockAheadSecs) {
        qCWarning(lcFrame) << "log retention skipped: the clock" << now
                           << "stands more than a day ahead of the newest log row" << newest;
        KVLogRecordMakers::queueSystemLog(
            0, uint8_t(KVSystemLog::RetentionSkipped), false,
            QStringLiteral("%1 > %2").arg(KVLogStruct::happenTimeText(now),
                                          KVLogStruct::happenTimeText(newest)));
        return LogPurge::ClockAhead;
    }
    const QDateTime cutoff = logRetentionCutoff(now, keepingIndex);
    // Each delete stands alone: one failing must not keep the others from running.
    deleteAlarmLogsUpTo(conn, cutoff);
    deleteOperationLogsUpTo(conn, cutoff);
    deleteSystemLogsUpTo(conn, cutoff);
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

void deleteExpiredLogs()
{
    deleteExpiredLogsAt(QDateTime::currentDateTime(),
                        KVConfig::instance()->m_logKeepingTime.intValue(),
                        Model_ServiceLocator::getLogTimer());
}
