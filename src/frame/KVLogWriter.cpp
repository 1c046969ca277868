#include "KVLogWriter.h"

#include "VexaLog.h"

#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "LanguageTable.h"
#include "LogSpillFile.h"
#include "LogState.h"
#include "PublishOnce.h"
#include "RemoveOwnFile.h"
#include "SqlConnection.h"
#include "SqlFailure.h"
#include "UserSettings.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimerEvent>

#include <utility>

#include <unistd.h>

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
    const QString text = getText(TextRowsRefused);
    // After the language went (the very end) there are no words to fill in.
    if (text.isEmpty())
        return QDir::toNativeSeparators(databasePath) + QStringLiteral(": ") + detail;
    return text.arg(QDir::toNativeSeparators(databasePath), why.isEmpty() ? detail : why);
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
    if (!record->m_bWriteNow)
        return;
    if (writeQueue())
        emit wrLogComplete();
    else
        emit wrLogKept();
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
    SqlFailure failure = writeBatch(batch, &refusedForThemselves, &error);
    // An I/O error on a file that can no longer be written is that file turned read-only
    // under an open connection (another program's doing): said as such.
    if (failure == SqlFailure::Store
        && ::access(QFile::encodeName(userDatabaseFileName()).constData(), W_OK) != 0)
        failure = SqlFailure::ReadOnly;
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
    if (!m_replayRows.isEmpty()) {
        for (KVLogStruct *record : std::as_const(batch))
            m_replayRows.remove(record);
        // Their batch is marked written with them: the file has nothing left to give.
        if (m_replayRows.isEmpty() && !m_replayPath.isEmpty()) {
            removeOwnFile(m_replayPath, "the file of unwritten log rows");
            m_replayPath.clear();
        }
    }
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
    // Rows an earlier run kept: their batch is marked in the same transaction as they are
    // written, and a batch marked already (an end came between its pass and the removal of
    // its file) is not written again.
    bool replayed = false;
    for (KVLogStruct *record : batch)
        replayed = replayed || m_replayRows.contains(record);
    const QString replayBatch = m_replayBatch.toString(QUuid::WithoutBraces);
    const QString marked = QString::fromLatin1(LogState::ReplayedBatch);
    bool writtenBefore = false;
    if (replayed) {
        const SqlRead<QString> done = LogState::value(conn, marked);
        if (!done.ok()) {
            conn.rollback();
            *error = QSqlError(QString(), done.error(), QSqlError::StatementError);
            return SqlFailure::Store;
        }
        writtenBefore = done.value() == replayBatch;
    }
    {
        KVLogTables::StatementCache statements(conn);
        for (KVLogStruct *record : batch) {
            if (writtenBefore && m_replayRows.contains(record))
                continue;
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
    if (replayed && !writtenBefore) {
        const QSqlError e = LogState::setValue(conn, marked, replayBatch);
        if (e.isValid()) {
            conn.rollback();
            return refusal(e, SqlFailure::Store);
        }
    }
    // A commit refused because another connection holds the lock can be tried again; any
    // other failure has ended the transaction, and its reason is the one to give (trying
    // again would only say that no transaction is active).
    QSqlError first;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (conn.commit())
            return SqlFailure::None;
        const QSqlError e = conn.query().lastError();
        if (first.type() == QSqlError::NoError)
            first = e;
        if (sqlFailureOf(e) != SqlFailure::Busy)
            break;
    }
    conn.rollback();
    return refusal(first, SqlFailure::Store);
}

void KVLogWriter::keep(QList<KVLogStruct *> batch, SqlFailure failure, const QString &detail)
{
    qCDebug(lcFrame) << batch.size() << "log rows kept for the next pass:" << detail;
    // In front of what came meanwhile, so the rows still reach the table in the order made.
    batch.append(m_queue);
    m_queue = std::move(batch);
    m_refusal = refusalText(failure, userDatabaseFileName(), detail);
    if (!m_refused) {
        m_refused = true;
        emit rowsRefused(m_refusal);
    }
    const qsizetype excess = m_queue.size() - kMaxKeptRows;
    if (excess > 0) {
        for (qsizetype i = 0; i < excess; ++i)
            m_replayRows.remove(m_queue.at(i));
        qDeleteAll(m_queue.cbegin(), m_queue.cbegin() + excess);
        m_queue.remove(0, excess);
        qCWarning(lcFrame) << excess << "log rows given up: the database refused them too long";
        if (!m_dropTold) {
            m_dropTold = true;
            emit rowsDropped(getText(TextRowsDropped).arg(kMaxKeptRows));
        }
    }
}

KVLogWriter::Replay KVLogWriter::replayKept(const QString &path)
{
    Replay replay;
    LogSpillFile::Contents kept = LogSpillFile::read(path);
    if (!kept.damage.isEmpty()) {
        replay.damage = kept.damage;
        replay.keptAside = LogSpillFile::setAside(path);
        qCWarning(lcFrame) << "the file of unwritten log rows" << path << "is damaged:"
                           << kept.damage << "; kept as" << replay.keptAside;
    }
    replay.read = int(kept.rows.size());
    if (kept.rows.isEmpty()) {
        if (kept.damage.isEmpty())
            // None, or a header alone.
            removeOwnFile(path, "the file of unwritten log rows");
        return replay;
    }
    m_replayBatch = kept.batch;
    m_replayPath = kept.damage.isEmpty() ? path : QString();
    for (KVLogStruct *record : std::as_const(kept.rows))
        m_replayRows.insert(record);
    kept.rows.append(m_queue);
    m_queue = std::move(kept.rows);
    writeQueue();
    replay.waiting = int(m_replayRows.size());
    if (replay.waiting > 0)
        replay.refusal = m_refusal;
    return replay;
}

int KVLogWriter::keepUnwritten(const QString &path)
{
    if (m_queue.isEmpty())
        return 0;
    QString error;
    if (!LogSpillFile::write(path, QUuid::createUuid(), m_queue, &error)) {
        // Nothing is dropped: the rows stay queued for another attempt, and a file an earlier
        // run kept stays as it was.
        qCWarning(lcFrame).noquote()
            << m_queue.size() << "log rows the database refused could not be written to"
            << path << "(" + error + "); they are still in memory only, and"
            << (QFileInfo::exists(path) ? "the file there is unchanged" : "no file was made");
        return -1;
    }
    const int kept = int(m_queue.size());
    qCWarning(lcFrame) << kept << "log rows the database refused are kept in" << path;
    qDeleteAll(m_queue);
    m_queue.clear();
    m_replayRows.clear();
    m_replayPath.clear();
    return kept;
}
