#pragma once

#include <QtGlobal>

// Stores the exit row of the system log before the process ends: the record goes to the log
// writer marked write-now, and the caller waits for the writer to report it stored, at most
// the given time (a stuck writer must not keep the client from ending).
class ExitLogRecorder
{
public:
    // True once the writer reported the row stored; false when the wait ran out or the
    // database refused the row (the writer keeps it then).
    static bool store(qint64 userId, int timeoutMs);
};
