/*
 * Gives each worker object a QThread of its own and ends those threads in stages. addWorker moves
 * the object over and starts it; quitAll has the running workers do their quit slots and waits for
 * the answers, leaving the threads alive; stopAll ends the threads and brings the workers home. A
 * flag per worker keeps stopAll from repeating a quit slot that quitAll got through. Threads that
 * miss stopAll's deadline go to the file-wide list g_leftovers, which joinLeftovers waits for.
 */
#include "WorkerThreadSet.h"

#include "VexaLog.h"

#include "MiniDumper.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <unistd.h>

namespace {
// Threads whose set stopped them but which had not ended by the deadline.
QList<QPointer<QThread>> g_leftovers;

// Waits for the threads until the deadline; those that ended are deleted, the others returned.
QList<QPointer<QThread>> joinUntil(const QList<QPointer<QThread>> &threads,
                                   const QDeadlineTimer &deadline)
{
    QList<QPointer<QThread>> running;
    for (const QPointer<QThread> &thread : threads) {
        if (!thread)
            continue;
        // All threads share one deadline, so it bounds the whole call. Past it, wait returns at
        // once and still tells an ended thread from a running one, which must not be deleted:
        // destroying a running QThread aborts the process.
        if (thread->wait(deadline))
            delete thread.data();
        else
            running.append(thread);
    }
    return running;
}
} // namespace

WorkerThreadSet::WorkerThreadSet(QObject *parent)
    : QObject(parent)
{
}

WorkerThreadSet::~WorkerThreadSet()
{
    stopAll(3000);
}

bool WorkerThreadSet::addWorker(QObject *worker, const char *startSlot, const char *quitSlot,
                                std::function<void()> interrupt)
{
    if (!worker)
        return false;
    // moveToThread works only from the thread the object lives in, so the worker must belong to
    // the caller's thread.
    if (worker->thread() != QThread::currentThread()) {
        qCDebug(lcMainWindow) << "worker" << worker->metaObject()->className()
                 << "already runs in a thread of its own; not started again";
        return false;
    }
    auto *thread = new QThread;
    thread->setObjectName(QString::fromLatin1(worker->metaObject()->className()));
    QPointer<QObject> guard(worker);
    const QByteArray start(startSlot);
    // The worker is already moved when the thread starts, so this runs directly on the new thread,
    // before its event loop; a long start slot holds back the queued quit steps.
    connect(thread, &QThread::started, worker, [guard, start]() {
        // A stack overflow on the worker's thread must still leave a crash report.
        MiniDumper::prepareThread();
        if (guard && !QMetaObject::invokeMethod(guard, start.constData(), Qt::DirectConnection))
            qCDebug(lcMainWindow) << "worker" << guard->metaObject()->className() << "has no slot"
                                  << start;
    });
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(thread);
    // The flag is shared because a queued quit step may still use it after the set is gone.
    m_entries.append({worker, thread, QByteArray(quitSlot),
                      std::make_shared<std::atomic_bool>(false), std::move(interrupt)});
    thread->start(QThread::InheritPriority);
    return true;
}

namespace {
void runQuitSlot(QObject *worker, const QByteArray &slot)
{
    if (!QMetaObject::invokeMethod(worker, slot.constData(), Qt::DirectConnection))
        qCDebug(lcMainWindow) << "worker" << worker->metaObject()->className() << "has no slot"
                              << slot;
}
} // namespace

bool WorkerThreadSet::quitAll(int timeoutMs)
{
    // Shared with the queued steps: one that runs after the wait ran out still needs a live
    // semaphore.
    auto done = std::make_shared<QSemaphore>(0);
    int asked = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.thread || !entry.thread->isRunning())
            continue;
        const QByteArray slot = entry.quitSlot;
        QObject *worker = entry.worker;
        const std::shared_ptr<std::atomic_bool> ran = entry.quitRan;
        // Runs on the caller's thread while the worker may be busy on its own; the step posted
        // next has to wait for the worker's event loop.
        if (entry.interrupt)
            entry.interrupt();
        const bool posted = QMetaObject::invokeMethod(
            worker,
            [worker, slot, done, ran]() {
                runQuitSlot(worker, slot);
                // Set after the slot and before the release, so a counted answer means that the
                // slot has finished.
                ran->store(true);
                done->release();
            },
            Qt::QueuedConnection);
        if (posted)
            ++asked;
    }
    QDeadlineTimer deadline(timeoutMs);
    int answered = 0;
    while (answered < asked) {
        // With 3000 ms and a first answer after 1000, the second gets 2000. Once the time is up,
        // the zero timeout still collects answers already given.
        if (!done->tryAcquire(1, int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        ++answered;
    }
    if (answered < asked) {
        qCDebug(lcMainWindow) << "workers:" << asked - answered << "of" << asked
                 << "did not stop in time; closing without them";
        return false;
    }
    return true;
}

bool WorkerThreadSet::stopAll(int timeoutMs)
{
    QList<QPointer<QThread>> stopping;
    QThread *home = thread();
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.thread)
            continue;
        if (!entry.thread->isRunning()) {
            // Nothing to ask here; it goes along so that joinUntil deletes it.
            stopping.append(entry.thread);
            continue;
        }
        QThread *own = entry.thread;
        QObject *worker = entry.worker;
        const QByteArray slot = entry.quitSlot;
        const std::shared_ptr<std::atomic_bool> ran = entry.quitRan;
        if (entry.interrupt)
            entry.interrupt();
        // The last thing the thread runs: nothing of the worker may run on it afterwards.
        QMetaObject::invokeMethod(
            worker,
            [worker, slot, ran, own, home]() {
                if (!ran->exchange(true))
                    runQuitSlot(worker, slot);
                SqlConnection::closeThreadConnection();
                // The worker must outlive its thread, so its deletion on finish is taken off
                // before quit. The move home has to happen here, as only the object's current
                // thread can give it away.
                QObject::disconnect(own, &QThread::finished, worker, &QObject::deleteLater);
                worker->moveToThread(home);
                own->quit();
            },
            Qt::QueuedConnection);
        stopping.append(own);
    }
    const QList<QPointer<QThread>> running = joinUntil(stopping, QDeadlineTimer(timeoutMs));
    for (const QPointer<QThread> &thread : running) {
        qCWarning(lcMainWindow) << "worker thread" << thread->objectName()
                                << "did not end in time; it is waited for at the end";
        g_leftovers.append(thread);
    }
    return running.isEmpty();
}

// Returns whether the first wait was enough. With timeoutMs 3000 and giveUpMs 10000 the waits end
// at 3, 6 and 9 s, the next is cut to 10 s, and then the process exits with exitCode. A negative
// giveUpMs waits without limit.
bool WorkerThreadSet::joinLeftovers(int timeoutMs, int giveUpMs, int exitCode)
{
    const QDeadlineTimer giveUp(giveUpMs < 0 ? QDeadlineTimer::Forever
                                             : QDeadlineTimer(qMax(giveUpMs, timeoutMs)));
    g_leftovers = joinUntil(g_leftovers, QDeadlineTimer(timeoutMs));
    const bool inTime = g_leftovers.isEmpty();
    while (!g_leftovers.isEmpty()) {
        if (giveUp.hasExpired()) {
            for (const QPointer<QThread> &thread : std::as_const(g_leftovers))
                qCCritical(lcMainWindow).nospace()
                    << "worker thread " << thread->objectName() << " did not end in "
                    << giveUpMs / 1000 << " s: a call of it does not return (a drive or a "
                    << "device that stopped answering); the process ends without its teardown";
            // Nothing is destroyed, no handler of the exit runs: what the thread uses stays
            // whole until the kernel ends it with the process.
            ::_exit(exitCode);
        }
        for (const QPointer<QThread> &thread : std::as_const(g_leftovers))
            qCWarning(lcMainWindow) << "worker thread" << thread->objectName()
                                    << "still runs; the end waits for it";
        // At least a second, so that a timeout of 0 does not make this a busy loop.
        QDeadlineTimer step(qMax(timeoutMs, 1000));
        if (step.deadline() > giveUp.deadline())
            step = giveUp;
        g_leftovers = joinUntil(g_leftovers, step);
    }
    return inTime;
}

void WorkerThreadSet::waitAtTheEnd(QThread *thread)
{
    if (!thread)
        return;
    // A parent could delete the thread while it runs. From here on joinUntil deletes it once it
    // has ended, so the caller must not.
    thread->setParent(nullptr);
    qCWarning(lcMainWindow) << "thread" << thread->objectName()
                            << "did not end in time; it is waited for at the end";
    g_leftovers.append(thread);
}

QList<QThread *> WorkerThreadSet::threads() const
{
    QList<QThread *> list;
    for (const Entry &entry : m_entries) {
        if (entry.thread)
            list.append(entry.thread);
    }
    return list;
}
