/*
 * Gives wall-clock time and monotonic milliseconds, each from a replaceable source guarded by one
 * mutex, or from the system while that source is empty.
 */
#include "KVRecordClock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
std::function<QDateTime()> g_source;
std::function<qint64()> g_elapsedSource;

qint64 systemElapsedMs()
{
    // Starts at the first call, so only differences between readings carry meaning.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
} // namespace

QDateTime KVRecordClock::now()
{
    std::function<QDateTime()> source;
    {
        QMutexLocker lock(&g_mutex);
        // Copied so the source runs unlocked; it may call back into this class without deadlock.
        source = g_source;
    }
    return source ? source() : QDateTime::currentDateTime();
}

void KVRecordClock::setSource(std::function<QDateTime()> source)
{
    QMutexLocker lock(&g_mutex);
    g_source = std::move(source);
}

qint64 KVRecordClock::elapsedMs()
{
    std::function<qint64()> source;
    {
        QMutexLocker lock(&g_mutex);
        source = g_elapsedSource;
    }
    return source ? source() : systemElapsedMs();
}

void KVRecordClock::setElapsedSource(std::function<qint64()> source)
{
    QMutexLocker lock(&g_mutex);
    // Old and new sources may count from different zeros, so intervals spanning this change are
    // meaningless.
    g_elapsedSource = std::move(source);
}
