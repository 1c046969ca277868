#pragma once

// Tests that move the simulated fleet's manual play clock wait for the plays to catch up with
// each move instead of for a fixed time: a play's thread runs late on a loaded machine, and a
// check made before it caught up sees the past (or, checking that nothing moved, sees nothing
// because nothing ran yet).

#include "KVSimFleet.h"

#include <QCoreApplication>
#include <QTest>

// Moves the manual play clock by `ms` (> 0), waits until every running play has handled what
// is due by then and delivers the events the plays sent meanwhile; false when a play has not
// caught up within 30 s.
inline bool stepPlayClock(qint64 ms)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->advancePlayClock(ms);
    if (!QTest::qWaitFor([fleet] { return fleet->playsCaughtUp(); }, kTestWaitMs))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}
