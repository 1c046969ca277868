#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>

// For tests of readers that must not block on a FIFO in a file's place.
namespace FifoGuard {

inline bool make(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs `work` on a thread of its own and waits up to `limitMs` for it. A reader stuck on the
// FIFO's open is let go by opening its writing end, so a failing test ends instead of hanging.
// True when `work` finished within the limit.
inline bool finishesWithin(int limitMs, const QString &fifo, const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    std::thread runner([&] {
        work();
        done = true;
    });
    const bool inTime = QTest::qWaitFor([&done] { return done.load(); }, limitMs);
    if (!inTime) {
        QFile writer(fifo);
        if (writer.open(QIODevice::WriteOnly))
            writer.close();
    }
    runner.join();
    return inTime;
}

} // namespace FifoGuard
