#pragma once

// The longest time the GUI thread went without running its event loop while a piece of work
// ran: a timer due every millisecond notes the gap between its runs. Whatever the work does
// in one go without coming back to the loop shows as one gap. Shared by the tests that bound
// the block and the benchmarks that report it, so both measure it the same way.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class GuiBlockWatch
{
public:
    GuiBlockWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    GuiBlockWatch(const GuiBlockWatch &) = delete;
    GuiBlockWatch &operator=(const GuiBlockWatch &) = delete;

    void start()
    {
        m_longestNs = 0;
        m_since.start();
        m_timer.start();
    }
    // The longest gap in milliseconds, the one up to now included.
    double stop()
    {
        tick();
        m_timer.stop();
        return m_longestNs / 1e6;
    }

private:
    void tick()
    {
        m_longestNs = qMax(m_longestNs, m_since.nsecsElapsed());
        m_since.restart();
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longestNs = 0;
};
