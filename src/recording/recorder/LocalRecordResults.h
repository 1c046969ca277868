#pragma once

#include <QMetaType>

// One report of the recorder for one channel.
struct LocalRecordResults
{
    // 0 inside the week rows now, -1 outside them, -2 no strategy.
    int scheduleState = -1;
    // 0 recording, 2 stopped, 3 device login failed or retried, 4 no frames yet or no
    // connection, 5 no usable save path, 6 no record file (no name, or the file did not start).
    int recordStatus = 2;
};
Q_DECLARE_METATYPE(LocalRecordResults)
