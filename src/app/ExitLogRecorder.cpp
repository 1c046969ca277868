#include "ExitLogRecorder.h"

#include "VexaLog.h"

#include "KVLogRecordMakers.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>

bool ExitLogRecorder::store(qint64 userId, int timeoutMs)
{
    // Listen before sending: a writer on this thread stores the row within the emit.
    auto stored = std::make_shared<std::atomic_bool>(false);
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(
        KVLogWriter::instance(), &KVLogWriter::wrLogComplete, &loop,
        [stored, &loop]() {
            stored->store(true);
            loop.quit();
        },
        Qt::QueuedConnection);
    KVLogRecordMakers::queueSystemLog(userId, uint8_t(KVSystemLog::Logout), true);

    QCoreApplication::processEvents();
    if (!stored->load()) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(done);
    if (!stored->load())
        qCDebug(lcApp) << "the exit row of the system log was not confirmed in time";
    return stored->load();
}
