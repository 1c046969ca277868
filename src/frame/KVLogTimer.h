#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

// Purges the logs at every local midnight. Created by the service registry; the purge itself
// (deleteExpiredLogs) arms the timer.
class KVLogTimer : public QObject
{
    Q_OBJECT

public:
    explicit KVLogTimer(QObject *parent = nullptr);

    QTimer *timer() const { return m_pTimer; }

public slots:
    void autoDelLogs();

private:
    QTimer *m_pTimer;
};

// Days kept for a "gen/logkeepingtime" value: 1 -> 15, 2 -> 30, anything else 7.
int logKeepingDays(int keepingIndex);
// Rows stamped at or before this moment are purged: today minus (days - 1), at 00:00:00.
QDateTime logRetentionCutoff(const QDateTime &now, int keepingIndex);
// Milliseconds from now to the next local midnight.
qint64 msecsToNextMidnight(const QDateTime &now);

// What a purge did.
enum class LogPurge {
    Purged,      // the expired rows by the clock were deleted (or their deletes were tried)
    ClockJumped, // the clock stood too far past the trusted one: the operator is told now, and
                 // only rows expired by the trusted clock were deleted
    ClockAhead,  // the clock is still suspect (not confirmed yet): as ClockJumped, told before
    Unreadable,  // what retention keeps about the clock could not be read or kept: nothing
                 // deleted
};

// Retention trusts the clock while it stands at most this far past the last moment it was
// trusted at (the previous purge: at start, every midnight, every save of the settings). A
// client closed over a long weekend or a fortnight's holiday with the weekends around it comes
// back within it; a clock set a month or more ahead does not, and would otherwise empty every
// log of 7 or 15 days at once. Past it, the clock is suspect until the operator confirms it.
constexpr qint64 kLogClockTrustBoundSecs = 16 * 24 * 60 * 60;

// Deletes the expired rows of the three logs on the calling thread's connection as of `now`,
// and arms the timer (if given) for the next midnight. The cut-off comes from the clock only
// while it is trusted; a clock that stands more than kLogClockTrustBoundSecs past the trusted
// one is suspect, and so are its later readings until confirmLogClock: the cut-off then comes
// from the trusted moment, which rows written meanwhile never move, and a system log row says
// so once.
LogPurge deleteExpiredLogsAt(const QDateTime &now, int keepingIndex, KVLogTimer *timer);
// The same with the current time, the setting and the registry's timer; a clock found suspect
// now is named in a toast.
void deleteExpiredLogs();

// Whether retention holds the clock for suspect; *since the reading that made it so. False
// too when it cannot be read (the log page then offers nothing).
bool logClockSuspect(QDateTime *since = nullptr);
// The operator says the clock is right at `now`: it is trusted from there. False when that
// could not be stored.
bool confirmLogClock(const QDateTime &now);
