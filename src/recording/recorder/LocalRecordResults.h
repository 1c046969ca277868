#pragma once

#include <QMetaType>
#include <QString>

// One report of the recorder for one channel.
struct LocalRecordResults
{
    LocalRecordResults() = default;
    LocalRecordResults(int schedule, int status, const QString &why = QString())
        : scheduleState(schedule), recordStatus(status), reason(why)
    {
    }

    // 0 inside the week rows now, -1 outside them, -2 no strategy.
    int scheduleState = -1;
    // 0 recording, 2 stopped (by the operator or the schedule), 3 device logged out (its login
    // failed), 4 no frames yet or no stream, 5 waiting for room on a full save drive, 6 no
    // record file (no name, or the file did not start), 7 waiting for a save drive (away,
    // another drive, or one that takes no files), 8 device connecting (logging in, or again
    // after its connection was lost).
    int recordStatus = 2;
    // Why it waits (5, 6, 7): the drive's own reason, shown with the status; empty when none
    // is known.
    QString reason;
};
Q_DECLARE_METATYPE(LocalRecordResults)
