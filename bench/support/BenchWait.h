#pragma once

// Waiting for the simulated devices and summing up repeated runs, shared by the benchmarks.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <functional>

namespace BenchWait {

// Runs the event loop until done() holds or the time is up; done()'s last answer.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs, int sliceMs = 5)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    return done();
}

inline double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace BenchWait
