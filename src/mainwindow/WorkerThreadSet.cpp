#include "WorkerThreadSet.h"

#include "VexaLog.h"

#include "MiniDumper.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <memory>

WorkerThreadSet::WorkerThreadSet(QObject *parent)
    : QObject(parent)
{
}

// Running threads outlive the set on purpose: the log writer must still take the exit record
// after the main window is gone, and those threads end with the process. A thread that has
// already finished is only an object now, and goes with the set.
WorkerThreadSet::~WorkerThreadSet()
{
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.thread && entry.thread->isFinished())
            delete entry.thread;
    }
}

bool WorkerThreadSet::addWorker(QObject *worker, const char *startSlot, const char *quitSlot)
{
    if (!worker)
        return false;
    if (worker->thread() != QThread::currentThread()) {
        qCDebug(lcMainWindow) << "worker" << worker->metaObject()->className()
                 << "already runs in a thread of its own; not started again";
        return false;
    }
    auto *thread = new QThread;
    thread->setObjectName(QString::fromLatin1(worker->metaObject()->className()));
    QPointer<QObject> guard(worker);
    const QByteArray start(startSlot);
    connect(thread, &QThread::started, worker, [guard, start]() {
        // A stack overflow on the worker's thread must still leave a crash report.
        MiniDumper::prepareThread();
        if (guard && !QMetaObject::invokeMethod(guard, start.constData(), Qt::DirectConnection))
            qCDebug(lcMainWindow) << "worker" << guard->metaObject()->className() << "has no slot"
                                  << start;
    });
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(thread);
    m_entries.append({worker, thread, QByteArray(quitSlot)});
    thread->start(QThread::InheritPriority);
    return true;
}

bool WorkerThreadSet::quitAll(int timeoutMs)
{
    auto done = std::make_shared<QSemaphore>(0);
    int asked = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.thread || !entry.thread->isRunning())
            continue;
        const QByteArray slot = entry.quitSlot;
        QObject *worker = entry.worker;
        const bool posted = QMetaObject::invokeMethod(
            worker,
            [worker, slot, done]() {
                if (!QMetaObject::invokeMethod(worker, slot.constData(), Qt::DirectConnection))
                    qCDebug(lcMainWindow) << "worker" << worker->metaObject()->className()
                                          << "has no slot"
                             << slot;
                done->release();
            },
            Qt::QueuedConnection);
        if (posted)
            ++asked;
    }
    QDeadlineTimer deadline(timeoutMs);
    int answered = 0;
    while (answered < asked) {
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

QList<QThread *> WorkerThreadSet::threads() const
{
    QList<QThread *> list;
    for (const Entry &entry : m_entries) {
        if (entry.thread)
            list.append(entry.thread);
    }
    return list;
}
