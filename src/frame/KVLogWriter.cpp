#include "KVLogWriter.h"

#include "VexaLog.h"

#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "PublishOnce.h"
#include "SqlConnection.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QTimerEvent>

#include <utility>

namespace {
QAtomicPointer<KVLogWriter> s_pWriter;
}

KVLogWriter *KVLogWriter::instance()
{
    return publishOnce(s_pWriter, [] { return new KVLogWriter; });
}

KVLogWriter::KVLogWriter(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<KVLogStruct *>("KVLogStruct*");
}

KVLogWriter::~KVLogWriter()
{
    if (!m_queue.isEmpty())
        qCWarning(lcFrame) << m_queue.size() << "log rows dropped unwritten";
    qDeleteAll(m_queue);
    s_pWriter.testAndSetOrdered(this, nullptr);
}

void KVLogWriter::doWork()
{
    if (m_timerId == 0)
        m_timerId = startTimer(1000);
}

void KVLogWriter::writeLogs(KVLogStruct *record)
{
    if (!record)
        return;
    m_queue.append(record);
    if (record->m_bWriteNow) {
        writeQueue();
        emit wrLogComplete();
    }
}

void KVLogWriter::wmQuit()
{
    writeQueue();
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void KVLogWriter::timerEvent(QTimerEvent *)
{
    writeQueue();
}

void KVLogWriter::writeQueue()
{
    if (m_queue.isEmpty())
        return;
    // Records made while this pass runs (possible only while the writer still lives on the
    // thread that logs) wait for the next pass.
    const QList<KVLogStruct *> batch = std::exchange(m_queue, {});

    // One transaction per pass: a commit per row would cost a disk sync per row.
    SqlConnection conn;
    const bool began = conn.beginTransaction();
    {
        KVLogTables::StatementCache statements(conn);
        for (KVLogStruct *record : batch) {
            record->write();
            delete record;
        }
    }
    if (!began)
        return;
    // A commit refused because another connection holds the lock can be tried again; the
    // rows of the pass are only given up after that.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (conn.commit())
            return;
    }
    qCWarning(lcFrame) << batch.size() << "log rows of this pass could not be committed";
    conn.rollback();
}
