/*
 * Gives a play position that moves with a time source at a rate of num / den. Nothing ticks: the
 * position is worked out on demand from an anchor, a pair of position and source time, and each
 * change of state sets a new anchor. Every change also raises the generation and wakes waiters, so
 * a thread reads generation(), does its work and passes that value to wait().
 */
#include "KVPlayClock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
// Shared by all clocks: switching the source or advancing it affects every one of them.
std::atomic<bool> manual{false};
std::atomic<qint64> manualMs{0};

qint64 monotonicMs()
{
    static QElapsedTimer timer = []() {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

bool KVPlayClock::isMode(int mode)
{
    return mode == Normal || mode == Pause || (mode >= Slow2 && mode <= Slow16)
           || (mode >= Fast2 && mode <= Fast32) || mode == SingleFrame;
}

qint64 KVPlayClock::sourceMs()
{
    return manual ? manualMs.load() : monotonicMs();
}

void KVPlayClock::setManualSource(bool on)
{
    if (on == manual)
        return;
    // The manual source carries on from the real one, so running clocks do not jump.
    manualMs = monotonicMs();
    // Switched only after the value is stored, so a clock that sees the manual source never reads
    // an old time from it.
    manual = on;
}

bool KVPlayClock::manualSource()
{
    return manual;
}

void KVPlayClock::advanceSource(qint64 ms)
{
    // Negative steps count as zero, so the manual time cannot run backwards.
    manualMs += qMax<qint64>(0, ms);
}

KVPlayClock::KVPlayClock(bool running) : m_running(running)
{
    m_anchorMs = sourceMs();
}

qint64 KVPlayClock::nowUsLocked() const
{
    if (!m_running || m_num == 0)
        return m_anchorUs;
    // 100 ms of source time at 4/1 adds 100 * 1000 * 4 = 400000 µs; at 1/4 it adds 25000 µs.
    return m_anchorUs + (sourceMs() - m_anchorMs) * 1000 * m_num / m_den;
}

void KVPlayClock::anchorNow()
{
    // Needs the mutex held. The position comes first, as it is worked out from the old source
    // anchor.
    m_anchorUs = nowUsLocked();
    m_anchorMs = sourceMs();
    ++m_generation;
    m_changed.wakeAll();
}

qint64 KVPlayClock::nowUs() const
{
    QMutexLocker lock(&m_mutex);
    return nowUsLocked();
}

void KVPlayClock::setPositionUs(qint64 us)
{
    QMutexLocker lock(&m_mutex);
    m_anchorUs = us;
    m_anchorMs = sourceMs();
    ++m_generation;
    m_changed.wakeAll();
}

void KVPlayClock::setRunning(bool running)
{
    QMutexLocker lock(&m_mutex);
    // Anchored before the flag changes, so the time up to now is counted under the old state.
    anchorNow();
    m_running = running;
}

bool KVPlayClock::running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

void KVPlayClock::setMode(int mode)
{
    if (!isMode(mode))
        return;
    QMutexLocker lock(&m_mutex);
    // The old rate must settle the position first, or the new one would apply to time already
    // played.
    anchorNow();
    m_mode = mode;
    m_num = 1;
    m_den = 1;
    // Each step past Slow2 or Fast2 doubles the factor: Fast2 gives 1 << 1 = 2, and two steps
    // further 1 << 3 = 8.
    if (mode == Pause || mode == SingleFrame)
        m_num = 0;
    else if (mode >= Slow2 && mode <= Slow16)
        m_den = 1 << (mode - Slow2 + 1);
    else if (mode >= Fast2 && mode <= Fast32)
        m_num = 1 << (mode - Fast2 + 1);
}

int KVPlayClock::mode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

void KVPlayClock::rate(int* num, int* den) const
{
    QMutexLocker lock(&m_mutex);
    *num = m_num;
    *den = m_den;
}

bool KVPlayClock::moving() const
{
    QMutexLocker lock(&m_mutex);
    return m_running && m_num > 0;
}

quint64 KVPlayClock::generation() const
{
    QMutexLocker lock(&m_mutex);
    return m_generation;
}

void KVPlayClock::wait(qint64 ms, quint64 since)
{
    QMutexLocker lock(&m_mutex);
    // A manual source moves without telling anyone: look again soon.
    if (manual)
        ms = qMin<qint64>(ms, 5);
    // Compared under the mutex, so a change made after the caller read the generation ends the
    // wait at once instead of being missed.
    if (ms <= 0 || since != m_generation)
        return;
    m_changed.wait(&m_mutex, QDeadlineTimer(ms));
}

void KVPlayClock::wake()
{
    QMutexLocker lock(&m_mutex);
    // Raised even though the position is unchanged, so that a thread about to wait with the old
    // value returns too.
    ++m_generation;
    m_changed.wakeAll();
}
