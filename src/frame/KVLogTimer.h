#pragma once

#include <QDateTime>
#include <QObject>

#include "BootClock.h"
#include "SqlRead.h"

class QTimer;

// Purges the logs at every local midnight. Created by the service registry; the purge itself
// (deleteExpiredLogs) arms the timer.
class KVLogTimer : public QObject
{
    Q_OBJECT

public:
    explicit KVLogTimer(QObject *parent = nullptr);

    QTimer *timer() const { return m_pTimer; }

signals:
    // A purge with this timer ran: whether retention holds the clock for suspect may have
    // changed (the log page shows it).
    void purged();

public slots:
    void autoDelLogs();

private:
    QTimer *m_pTimer;
};

// Days kept for a "gen/logkeepingtime" value: 1 -> 15, 2 -> 30, anything else 7.
int logKeepingDays(int keepingIndex);
// The first moment kept: today minus (days - 1), at 00:00:00; rows stamped before it are
// purged, the day it begins stays whole.
QDateTime logRetentionCutoff(const QDateTime &now, int keepingIndex);
// Milliseconds from now to the next local midnight.
qint64 msecsToNextMidnight(const QDateTime &now);

// What a purge did.
enum class LogPurge {
    Purged,       // the expired rows by the clock were deleted (or their deletes were tried)
    ClockJumped,  // the clock stood too far past the trusted one: the operator is told now, and
                  // only rows expired by the trusted clock were deleted
    ClockBack,    // the clock stood more than kLogClockBackSlackSecs before the trusted one: the
                  // operator is told now, and only rows expired by the clock were deleted
    ClockSuspect, // the clock is still suspect (not confirmed yet): as above, told before
    Unreadable,   // what retention keeps about the clock could not be read or kept: nothing
                  // deleted
};

// Across a reboot of the machine (or without its boot clock) nothing tells the time that passed,
// and retention trusts the clock while the purge by it leaves the rows of the day it was last
// trusted on (the previous purge: at start, every midnight, every save of the settings). A clock
// a keeping's worth of days past that day would delete every row kept then: with 7 days kept, a
// week ahead empties the logs. So the clock is suspect from the keeping's number of calendar
// days past the trusted day on (7, 15), and with 30 days kept from kLogClockTrustCapDays on (a
// fortnight's holiday with the weekends around it; a longer jump would take more than half of
// the month kept). A client closed for less over a reboot comes back trusted and deletes what
// the right clock lets go; one closed longer is asked once. Past it, the clock is suspect until
// the operator confirms it, and the cut-off comes from the trusted moment. Within one boot the
// boot clock decides instead (kLogClockStepSlackSecs).
constexpr int kLogClockTrustCapDays = 16;
// Days past the trusted day from which the clock is suspect for this "gen/logkeepingtime".
int logClockTrustDays(int keepingIndex);
// Whether a clock reading `now` stands too far past the one trusted at `trusted` to be believed.
bool logClockTooFarAhead(const QDateTime &trusted, const QDateTime &now, int keepingIndex);

// Across a reboot: a clock set back deletes less, but a trusted moment left ahead of it (a wrong
// confirmation, a wrong clock trusted) would let a later jump be measured from there. Set back by
// more than this (a time-zone or daylight-saving change stays within it), the clock is suspect
// too, so that the operator can confirm it and the trusted moment goes back with it; the
// suspicion ends by itself once the clock is past the trusted moment again (judged from there
// as any reading is).
constexpr qint64 kLogClockBackSlackSecs = 24 * 60 * 60;

// Within one boot of the machine the boot clock (BootClock: it counts suspended time too and is
// never set) tells the real time since the trusted moment, kept with its reading: in a running
// client and across its starts, a wall clock that went further than that by more than this
// slack jumped, whatever the keeping, and is suspect until the operator confirms it. Within the
// slack the purge still goes no further than the boot clock's reckoning (the trusted moment moves
// on by it, never by a step of the wall clock), so the slack only decides what is told and held,
// never what is deleted. A day: a clock put right after it ran behind (by hand, or by time
// synchronisation after a start on a wrong hardware clock, local time for UTC among them), or a
// trusted moment kept across a reboot that lags the real time by the machine's time off, steps
// forward by less and is not worth the operator's confirmation; a wall clock behind the
// reckoning only deletes less.
constexpr qint64 kLogClockStepSlackSecs = 24 * 60 * 60;

// Deletes the expired rows of the three logs on the calling thread's connection as of `now`
// read with the boot clock `boot` (none: judged as after a reboot), and arms the timer (if given)
// for the next midnight. The cut-off comes from the clock only
// while it is trusted. A clock too far ahead of the trusted one (logClockTooFarAhead) or set back
// more than kLogClockBackSlackSecs is suspect, and so are its later readings until
// confirmLogClock: the cut-off then comes from the earliest of the trusted moment, the reading
// that made the clock suspect and the clock, which rows written meanwhile never move; a system
// log row says so once. So without the operator's confirmation no purge deletes a row written
// on the day the clock was last trusted, and while the clock is suspect none the trusted clock
// keeps.
LogPurge deleteExpiredLogsAt(const QDateTime &now, int keepingIndex, KVLogTimer *timer);
// Within one boot the advance of `now` past the trusted moment is checked against the boot
// clock's (kLogClockStepSlackSecs).
LogPurge deleteExpiredLogsAt(const QDateTime &now, const BootClock &boot, int keepingIndex,
                             KVLogTimer *timer);
// The same with the current time and boot clock, the setting and the registry's timer; a clock
// found suspect now is named in a toast (midnight, settings saved).
void deleteExpiredLogs();
// The same at a start: a clock still held for suspect is named in a toast too, once a start.
void deleteExpiredLogsAtStart();

// Whether retention holds the clock for suspect; *since the reading that made it so, *basis the
// latest moment its cut-off comes from while it stays so. False too when it cannot be read (the
// log page then offers nothing).
bool logClockSuspect(QDateTime *since = nullptr, QDateTime *basis = nullptr,
                     QDateTime *trusted = nullptr);
// What the operator is told while retention holds the clock for suspect (the log page, the toast
// at a start); empty while it does not.
QString logClockHeldText();
// How many rows of the three logs the purge deletes once the clock is trusted at `now`: what
// the operator is told before confirming it.
SqlRead<qint64> logRowsDueAt(const QDateTime &now, int keepingIndex);
// The operator says the clock is right at `now` (read with the boot clock `boot`): it is trusted
// from there, also when that is before the moment trusted so far. False when that could not be
// stored.
bool confirmLogClock(const QDateTime &now, const BootClock &boot = BootClock());
