#include "ExitLogRecorder.h"

#include "VexaLog.h"

#include "KVLogRecordMakers.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSemaphore>

#include <atomic>
#include <memory>

bool ExitLogRecorder::store(qint64 userId, int timeoutMs)
{
    // Waited for on a semaphore, not in an event loop: at the end the application's event
    // loop has returned, and a loop started after that returns at once without waiting.
    // Listen before sending: a writer on this thread stores the row within the emit.
    auto answered = std::make_shared<QSemaphore>(0);
    auto stored = std::make_shared<std::atomic_bool>(false);
    KVLogWriter *writer = KVLogWriter::instance();
    const QMetaObject::Connection done = QObject::connect(
        writer, &KVLogWriter::wrLogComplete, writer,
        [answered, stored]() {
            stored->store(true);
            answered->release();
        },
        Qt::DirectConnection);
    // Refused by the database, the row is kept with the others for the next start: waiting
    // longer would not store it.
    const QMetaObject::Connection kept = QObject::connect(
        writer, &KVLogWriter::wrLogKept, writer, [answered]() { answered->release(); },
        Qt::DirectConnection);
    KVLogRecordMakers::queueSystemLog(userId, uint8_t(KVSystemLog::Logout), true);
    // A writer that lives on this thread takes a queued record from this thread's queue.
    QCoreApplication::processEvents();
    const bool answer = answered->tryAcquire(1, timeoutMs);
    QObject::disconnect(done);
    QObject::disconnect(kept);
    const bool ok = answer && stored->load();
    if (!answer)
        qCDebug(lcApp) << "the exit row of the system log was not confirmed in time";
    else if (!ok)
        qCDebug(lcApp) << "the exit row of the system log is kept: the database refused it";
    return ok;
}
