/*
 * Repeats failed reads on the asking thread and delivers what they got on the owner's thread.
 * start() moves a reader from Idle to Pending; askNext() moves it to Reading, then back to Pending
 * on failure or on to HandingOver, and the posted call sets it to Idle and runs the hand-over. One
 * registry mutex guards the steps of all readers and is released while a read or a hand-over runs.
 */
#include "KVReadRetry.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>

#include <atomic>

// Shared by the reader, the registry list and a read under way, so it can outlive the KVReadRetry
// that made it.
struct KVReadRetry::State
{
    enum Step { Idle, Pending, Reading, HandingOver };

    QPointer<QObject> owner;
    Read read;
    // Guarded by the registry's mutex.
    Step step = Idle;
    bool gone = false;
};

namespace {

struct Registry
{
    QMutex mutex;
    QList<std::shared_ptr<KVReadRetry::State>> readers;
    std::atomic<QThread *> lastReadThread{nullptr};
    std::atomic<int> readsStarted{0};
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

KVReadRetry::KVReadRetry(QObject *owner, Read read)
    : m_state(std::make_shared<State>())
{
    m_state->owner = owner;
    m_state->read = std::move(read);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.readers.append(m_state);
}

KVReadRetry::~KVReadRetry()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // A read under way keeps the state alive; it hands nothing over once this is set.
    m_state->gone = true;
    r.readers.removeOne(m_state);
}

// Has an effect from Idle only: a call during a read or a waiting hand-over changes nothing, so it
// cannot bring about a second read beside the first.
void KVReadRetry::start()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (m_state->step == State::Idle)
        m_state->step = State::Pending;
}

bool KVReadRetry::pending() const
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return m_state->step != State::Idle;
}

void KVReadRetry::askNext(const Stop &stop)
{
    Registry &r = registry();
    std::shared_ptr<State> s;
    {
        QMutexLocker lock(&r.mutex);
        // Moving the chosen reader to the end makes the turns fair: with A, B and C pending, the
        // first ask takes A and leaves B, C, A, so the next takes B.
        for (int i = 0; i < r.readers.size(); ++i) {
            if (r.readers.at(i)->step == State::Pending && r.readers.at(i)->owner) {
                // The others come first at the next ask.
                s = r.readers.takeAt(i);
                r.readers.append(s);
                s->step = State::Reading;
                break;
            }
        }
    }
    if (!s)
        return;
    r.lastReadThread = QThread::currentThread();
    ++r.readsStarted;
    QString error;
    // Runs without the mutex; otherwise start(), pending() and the destructor would block the
    // owner's thread for as long as the read waits.
    HandOver handOver = s->read(&error, stop);
    QMutexLocker lock(&r.mutex);
    if (s->gone)
        return;
    if (!handOver) {
        s->step = State::Pending;
        return;
    }
    s->step = State::HandingOver;
    // Posted under the mutex: the owner cannot go between the check and the post, and what was
    // posted to an owner that goes later is dropped with it.
    std::weak_ptr<State> weak = s;
    QMetaObject::invokeMethod(
        s->owner.data(),
        [weak, handOver = std::move(handOver)] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            {
                Registry &reg = registry();
                QMutexLocker lock(&reg.mutex);
                if (state->gone || state->step != State::HandingOver)
                    return;
                // Idle is set and the mutex released before handOver() runs, so the hand-over may
                // call start() again. The mutex is not recursive, and calling under it would
                // deadlock.
                state->step = State::Idle;
            }
            handOver();
        },
        Qt::QueuedConnection);
}

// Readers that are reading or waiting to hand over count too, not just those in step Pending.
bool KVReadRetry::anyPending()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const std::shared_ptr<State> &s : std::as_const(r.readers)) {
        if (s->step != State::Idle)
            return true;
    }
    return false;
}

QThread *KVReadRetry::lastReadThread()
{
    return registry().lastReadThread.load();
}

int KVReadRetry::readsStarted()
{
    return registry().readsStarted.load();
}
