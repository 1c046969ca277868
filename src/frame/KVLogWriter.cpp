#include "KVLogWriter.h"

#include "VexaLog.h"

#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "LanguageTable.h"
#include "PublishOnce.h"
#include "SqlConnection.h"
#include "SqlFailure.h"
#include "UserSettings.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QDir>
#include <QTimerEvent>

#include <utility>

namespace {
QAtomicPointer<KVLogWriter> s_pWriter;

constexpr int TextRowsRefused = 4681;
constexpr int TextDatabaseBusy = 4682;
constexpr int TextDatabaseReadOnly = 4683;
constexpr int TextDiskFull = 4684;
constexpr int TextDatabaseMissing = 4685;
constexpr int TextRowsDropped = 4686;
} // namespace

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

QString KVLogWriter::refusalText(SqlFailure failure, const QString &databasePath,
                                 const QString &detail)
{
    QString why;
    switch (failure) {
    case SqlFailure::Busy: why = getText(TextDatabaseBusy); break;
    case SqlFailure::ReadOnly: why = getText(TextDatabaseReadOnly); break;
    case SqlFailure::DiskFull: why = getText(TextDiskFull); break;
    case SqlFailure::Missing: why = getText(TextDatabaseMissing); break;
    default: why = detail; break;
    }
    return getText(TextRowsRefused).arg(QDir::toNativeSeparators(databasePath), why);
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
    // Not announced when the rows stay kept: the row the caller waits for is not stored.
    if (record->m_bWriteNow && writeQueue())
        emit wrLogComplete();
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

bool KVLogWriter::writeQueue()
{
    if (m_queue.isEmpty())
        return true;
    // Records made while this pass runs (possible only while the writer still lives on the
    // thread that logs) wait for the next pass.
    QList<KVLogStruct *> batch = std::exchange(m_queue, {});
    QList<KVLogStruct *> refusedForThemselves;
    QSqlError error;
    const SqlFailure failure = writeBatch(batch, &refusedForThemselves, &error);
    if (failure != SqlFailure::None) {
        // Only a lock passes by itself. A connection that met a read-only file, a full disk
        // or a missing file is opened again for the next pass, so it sees the file as it is
        // then.
        if (failure != SqlFailure::Busy)
            SqlConnection::closeThreadConnection();
        keep(std::move(batch), failure, error.text());
        return false;
    }
    if (!refusedForThemselves.isEmpty())
        qCWarning(lcFrame) << refusedForThemselves.size()
                           << "log rows refused by the database for their own content";
    qDeleteAll(batch);
    if (m_refused)
        qCDebug(lcFrame) << "log rows kept earlier are written";
    m_refused = false;
    m_dropTold = false;
    return true;
}

SqlFailure KVLogWriter::writeBatch(const QList<KVLogStruct *> &batch,
                                   QList<KVLogStruct *> *refusedForThemselves, QSqlError *error)
{
    // A deleted database would still take the rows of a connection that holds it open.
    if (!SqlConnection::threadConnectionInPlace())
        return SqlFailure::Missing;
    // Anything but a refusal of the store itself is taken as one: the rows stay.
    const auto refusal = [error](const QSqlError &e, SqlFailure otherwise) {
        *error = e;
        const SqlFailure f = sqlFailureOf(e);
        return sqlStoreRefused(f) ? f : otherwise;
    };
    // One transaction per pass: a commit per row would cost a disk sync per row.
    SqlConnection conn;
    if (!conn.isOpen())
        return refusal(conn.database().lastError(), SqlFailure::Missing);
    if (!conn.beginTransaction())
        return refusal(conn.query().lastError(), SqlFailure::Store);
    {
        KVLogTables::StatementCache statements(conn);
        for (KVLogStruct *record : batch) {
            const QSqlError e = record->write();
            const SqlFailure f = sqlFailureOf(e);
            if (f == SqlFailure::Row) {
                refusedForThemselves->append(record);
            } else if (f != SqlFailure::None) {
                conn.rollback();
                *error = e;
                return f;
            }
        }
    }
    // A commit refused because another connection holds the lock can be tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (conn.commit())
            return SqlFailure::None;
    }
    const QSqlError e = conn.query().lastError();
    conn.rollback();
    return refusal(e, SqlFailure::Store);
}

void KVLogWriter::keep(QList<KVLogStruct *> batch, SqlFailure failure, const QString &detail)
{
    qCDebug(lcFrame) << batch.size() << "log rows kept for the next pass:" << detail;
    // In front of what came meanwhile, so the rows still reach the table in the order made.
    batch.append(m_queue);
    m_queue = std::move(batch);
    if (!m_refused) {
        m_refused = true;
        emit rowsRefused(refusalText(failure, userDatabaseFileName(), detail));
    }
    const qsizetype excess = m_queue.size() - kMaxKeptRows;
    if (excess > 0) {
        qDeleteAll(m_queue.cbegin(), m_queue.cbegin() + excess);
        m_queue.remove(0, excess);
        qCWarning(lcFrame) << excess << "log rows given up: the database refused them too long";
        if (!m_dropTold) {
            m_dropTold = true;
            emit rowsDropped(getText(TextRowsDropped).arg(kMaxKeptRows));
        }
    }
}
