#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QVector>

#include <memory>

class KVFramePainter;

// The painters of one thread that have a new picture to show. A decoder thread wakes that
// thread only when no wake-up is on its way, and the thread then asks every queued painter's
// widget to repaint. While pictures keep coming faster than every few milliseconds (a grid of
// streams), a timer takes the queue in turns instead: one wake-up and one backing store pass
// for all the pictures of a turn rather than one per picture, at the price of a few
// milliseconds of delay. A lone stream is repainted as soon as its picture arrives.
class KVRepaintQueue : public QObject
{
public:
    // The queue of the calling thread, shared by its painters: it goes with the last of them.
    static std::shared_ptr<KVRepaintQueue> forCurrentThread();

    // Any thread; the painter must stay alive until the call returns.
    void add(KVFramePainter* painter);
    // The queue's thread: a painter going away is never called again.
    void remove(KVFramePainter* painter);

    // How often a busy queue is taken.
    static constexpr int kTurnMs = 5;

protected:
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    KVRepaintQueue() = default;
    // Takes the queue; false when it was empty.
    bool take(bool keepTurns);
    void repaintTaken();

    QMutex m_mutex;
    QVector<KVFramePainter*> m_painters;
    bool m_armed = false;                 // a wake-up is posted or the turns run
    // The queue's thread only.
    QVector<KVFramePainter*> m_taken;
    QBasicTimer m_turns;
    QElapsedTimer m_lastTaken;
};
