#include "ExitLogRecorder.h"

#include "KVLog.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>

bool ExitLogRecorder::store(qint64 userId, int timeoutMs)
{
    auto *record = new KVSystemLog(uint8_t(KVSystemLog::Logout));
    record->m_nUserID = userId;
    record->m_strHappenTime =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record->m_bWriteNow = true;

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
    emit KVLog::instance()->writeLog(record);

    QCoreApplication::processEvents();
    if (!stored->load()) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(done);
    if (!stored->load())
        qDebug() << "the exit row of the system log was not confirmed in time";
    return stored->load();
}
