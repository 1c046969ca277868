/*
 * Compares the calling thread with the application object's thread and, on a match, logs a warning
 * and appends the name to one mutex-guarded list that takeBreaches() empties.
 */
#include "KVWindowThread.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcWindowThread, "vexa.windowthread", QtWarningMsg)

struct Breaches
{
    QMutex mutex;
    QStringList names;
};

// Never destroyed: a reader may still run while the process ends.
Breaches *breaches()
{
    static auto *kept = new Breaches;
    return kept;
}

} // namespace

namespace KVWindowThread {

bool isCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void offWindowThread(const char *what)
{
    if (!isCurrent())
        return;
    qCWarning(lcWindowThread) << "ran on the window's thread:" << what;
    Breaches *kept = breaches();
    QMutexLocker lock(&kept->mutex);
    kept->names.append(QString::fromLatin1(what));
}

QStringList takeBreaches()
{
    Breaches *kept = breaches();
    QMutexLocker lock(&kept->mutex);
    QStringList names;
    // Swapping with an empty local list hands over the names and clears the store under the same
    // lock, so a breach is returned only once.
    names.swap(kept->names);
    return names;
}

} // namespace KVWindowThread
