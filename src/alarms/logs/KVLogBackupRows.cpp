/*
 * Spools rows to a temporary file as UTF-8 fields in a binary stream and turns them back into
 * records one page at a time. Writing and reading move the same file position, so the appends and
 * finish() must come before the first page().
 */
#include "KVLogBackupRows.h"

#include "KVLogStruct.h"

#include <QDir>

KVLogBackupRows::KVLogBackupRows()
    : m_file(QDir::tempPath() + QStringLiteral("/vexa-log-backup-XXXXXX"))
{
    // QTemporaryFile makes the file readable by its owner only: the rows name users and places.
    m_valid = m_file.open();
    if (m_valid)
        m_out.setDevice(&m_file);
}

bool KVLogBackupRows::append(const KVLogBackup::Row &row)
{
    if (!m_valid)
        return false;
    // Noted before the row is written, so rows 0, 200 and 400 start pages 0, 1 and 2.
    if (m_rows % PageRows == 0)
        m_pageStarts.append(m_file.pos());
    for (const QString &field : row.fields)
        m_out << field.toUtf8();
    ++m_rows;
    m_valid = m_out.status() == QDataStream::Ok;
    return m_valid;
}

bool KVLogBackupRows::finish()
{
    m_valid = m_valid && m_file.flush();
    return m_valid;
}

QList<KVLogStruct *> KVLogBackupRows::page(int index) const
{
    QList<KVLogStruct *> rows;
    if (!m_valid || index < 0 || index >= m_pageStarts.size()
        || !m_file.seek(m_pageStarts.at(index)))
        return rows;
    QDataStream in(&m_file);
    // Of 450 rows, page 2 holds min(200, 450 - 400) = 50.
    const qint64 count = qMin<qint64>(PageRows, m_rows - qint64(index) * PageRows);
    KVLogBackup::Row row;
    QByteArray field;
    for (qint64 r = 0; r < count; ++r) {
        for (QString &value : row.fields) {
            in >> field;
            value = QString::fromUtf8(field);
        }
        if (in.status() != QDataStream::Ok) {
            qDeleteAll(rows);
            return {};
        }
        rows.append(KVLogBackup::makeRecord(row));
    }
    return rows;
}
