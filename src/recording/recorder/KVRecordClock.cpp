#include "KVRecordClock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
std::function<QDateTime()> g_source;
} // namespace

QDateTime KVRecordClock::now()
{
    std::function<QDateTime()> source;
    {
        QMutexLocker lock(&g_mutex);
        source = g_source;
    }
    return source ? source() : QDateTime::currentDateTime();
}

void KVRecordClock::setSource(std::function<QDateTime()> source)
{
    QMutexLocker lock(&g_mutex);
    g_source = std::move(source);
}
