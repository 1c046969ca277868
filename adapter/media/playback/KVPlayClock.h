#pragma once

#include <QMutex>
#include <QWaitCondition>

// The clock a play shows its frames by: a position on the device clock that moves at the
// play's speed while it runs. Plays of one synchronous group share one clock, so they show
// the same moment. Every clock runs on one time source: the monotonic clock, or in tests a
// manual source that moves only when told. Thread-safe.
class KVPlayClock
{
public:
    // Speeds of SetPlayMode.
    enum Mode {
        Normal = 1,
        Pause = 3,
        Slow2 = 4, Slow4 = 5, Slow8 = 6, Slow16 = 7,
        Fast2 = 16, Fast4 = 17, Fast8 = 18, Fast16 = 19, Fast32 = 20,
        SingleFrame = 48
    };
    static bool isMode(int mode);

    // ---- the time source (ms)
    static qint64 sourceMs();
    static void setManualSource(bool manual);
    static bool manualSource();
    static void advanceSource(qint64 ms);

    explicit KVPlayClock(bool running = true);

    qint64 nowUs() const;
    void setPositionUs(qint64 us);
    // A group's clock stands until the group starts.
    void setRunning(bool running);
    bool running() const;
    void setMode(int mode);
    int mode() const;
    // Speed as a fraction: 2/1 for x2, 1/4 for 1/4; 0/1 while paused.
    void rate(int* num, int* den) const;
    bool moving() const;

    // Changes with every change of the clock and every wake().
    quint64 generation() const;
    // Waits at most `ms`, or until the generation differs from `since` (at once when it
    // already does: a change made before the wait began is not missed).
    void wait(qint64 ms, quint64 since);
    void wake();

private:
    void anchorNow();   // under m_mutex
    qint64 nowUsLocked() const;

    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    qint64 m_anchorUs = 0;
    qint64 m_anchorMs = 0;
    bool m_running = true;
    int m_mode = Normal;
    int m_num = 1;
    int m_den = 1;
    quint64 m_generation = 0;
};
