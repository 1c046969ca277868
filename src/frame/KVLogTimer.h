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
    Purged,     // the expired rows were deleted (or their deletes were tried)
    ClockAhead, // the clock stands more than a day ahead of the newest row: nothing deleted
    Unreadable, // the newest row could not be read: nothing deleted
};

// A clock this far ahead of the newest row stored is not trusted with deleting rows.
constexpr qint64 kLogClockAheadSecs = 24 * 60 * 60;

// Deletes the expired rows of the three logs on the calling thread's connection as of `now`,
// and arms the timer (if given) for the next midnight. When `now` stands more than a day ahead
// of the newest row (a clock set wrong, or a jump), nothing is deleted and a system log row
// says why: deleting by such a clock could empty every log.
LogPurge deleteExpiredLogsAt(const QDateTime &now, int keepingIndex, KVLogTimer *timer);
// The same with the current time, the setting and the registry's timer.
void deleteExpiredLogs();
