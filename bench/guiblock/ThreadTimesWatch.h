#pragma once

// The window thread's longest stop split as the kernel counts the thread's own time
// (/proc/thread-self/schedstat: the time it ran on a core and the time it waited for one); the
// rest of the stop it slept (a lock, a read from a drive). A timer due every millisecond reads
// the counters at each turn of the event loop; the stop between two turns with the longest
// wall time is kept with its split, and the stop in which the thread ran longest. On a kernel
// without the file the split stays zero.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class ThreadTimesWatch
{
public:
    struct Stop
    {
        double wallMs = 0;
        double ranMs = 0;
        double waitedMs = 0;
        double sleptMs() const { return qMax(0.0, wallMs - ranMs - waitedMs); }
    };

    ThreadTimesWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    ThreadTimesWatch(const ThreadTimesWatch &) = delete;
    ThreadTimesWatch &operator=(const ThreadTimesWatch &) = delete;

    void start()
    {
        m_longest = Stop();
        m_mostRan = Stop();
        m_file.setFileName(QStringLiteral("/proc/thread-self/schedstat"));
        m_supported = m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        read(&m_ranNs, &m_waitedNs);
        m_since.start();
        m_timer.start();
    }
    Stop stop()
    {
        tick();
        m_timer.stop();
        m_file.close();
        return m_longest;
    }
    bool supported() const { return m_supported; }
    // After stop(): the stop in which the thread ran longest.
    Stop mostRan() const { return m_mostRan; }

private:
    void read(qint64 *ranNs, qint64 *waitedNs)
    {
        *ranNs = *waitedNs = 0;
        if (!m_supported || !m_file.seek(0))
            return;
        const QList<QByteArray> fields = m_file.read(128).simplified().split(' ');
        *ranNs = fields.value(0).toLongLong();
        *waitedNs = fields.value(1).toLongLong();
    }
    void tick()
    {
        const qint64 wallNs = m_since.nsecsElapsed();
        m_since.restart();
        qint64 ranNs = 0;
        qint64 waitedNs = 0;
        read(&ranNs, &waitedNs);
        Stop now;
        now.wallMs = wallNs / 1e6;
        now.ranMs = (ranNs - m_ranNs) / 1e6;
        now.waitedMs = (waitedNs - m_waitedNs) / 1e6;
        if (now.wallMs > m_longest.wallMs)
            m_longest = now;
        if (now.ranMs > m_mostRan.ranMs)
            m_mostRan = now;
        m_ranNs = ranNs;
        m_waitedNs = waitedNs;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    QFile m_file;
    bool m_supported = false;
    qint64 m_ranNs = 0;
    qint64 m_waitedNs = 0;
    Stop m_longest;
    Stop m_mostRan;
};
