#include "KVRepaintQueue.h"
#include "KVFramePainter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QThread>
#include <QTimerEvent>

namespace {

QEvent::Type repaintEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

std::shared_ptr<KVRepaintQueue> KVRepaintQueue::forCurrentThread()
{
    static QMutex mutex;
    static QHash<QThread*, std::weak_ptr<KVRepaintQueue>> queues;
    QThread* thread = QThread::currentThread();
    QMutexLocker lock(&mutex);
    std::shared_ptr<KVRepaintQueue> queue = queues.value(thread).lock();
    // A queue outliving its thread must not serve a new thread made at the same address.
    if (!queue || queue->thread() != thread) {
        queue.reset(new KVRepaintQueue);
        queues.insert(thread, queue);
    }
    return queue;
}

void KVRepaintQueue::add(KVFramePainter* painter)
{
    {
        QMutexLocker lock(&m_mutex);
        m_painters.append(painter);
        if (m_armed)
            return;
        m_armed = true;
    }
    QCoreApplication::postEvent(this, new QEvent(repaintEventType()));
}

void KVRepaintQueue::remove(KVFramePainter* painter)
{
    QMutexLocker lock(&m_mutex);
    m_painters.removeAll(painter);
}

bool KVRepaintQueue::take(bool keepTurns)
{
    // The two lists trade places, so a running grid allocates nothing here.
    QMutexLocker lock(&m_mutex);
    m_taken.swap(m_painters);
    if (!keepTurns || m_taken.isEmpty()) {
        m_armed = false;
        return !m_taken.isEmpty();
    }
    return true;
}

void KVRepaintQueue::customEvent(QEvent* event)
{
    if (event->type() != repaintEventType())
        return;
    // A picture that follows the previous ones this closely belongs to a busy grid.
    const bool busy = m_lastTaken.isValid() && m_lastTaken.elapsed() < kTurnMs;
    take(busy);
    if (busy)
        m_turns.start(kTurnMs, Qt::PreciseTimer, this);
    repaintTaken();
}

void KVRepaintQueue::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_turns.timerId())
        return;
    if (!take(true))
        m_turns.stop();
    repaintTaken();
}

void KVRepaintQueue::repaintTaken()
{
    if (m_taken.isEmpty())
        return;
    m_lastTaken.start();
    // Painters are deleted on this thread only, and asking for an update runs no events: none
    // of these goes away during the loop.
    for (KVFramePainter* p : std::as_const(m_taken))
        p->pictureArrived();
    m_taken.clear();
}
