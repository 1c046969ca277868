#pragma once

#include "KVLogBackup.h"

#include <QDataStream>
#include <QList>
#include <QTemporaryFile>
#include <QVector>

class KVLogStruct;

// The rows of a log backup being viewed, kept in an owner-only temporary file rather than in
// memory: a backup at its limits holds over a million rows, which as records would take
// gigabytes. The reader appends the rows on its own thread; once it is done the table reads
// them back a page at a time, from the position the page starts at, wherever the view scrolls.
// The file goes with the object.
class KVLogBackupRows
{
public:
    static constexpr int PageRows = 200;

    KVLogBackupRows();

    // Whether the temporary file could be made and every row so far written.
    bool isValid() const { return m_valid; }
    bool append(const KVLogBackup::Row &row);
    // Writes what is buffered; false when the file did not take every row.
    bool finish();

    qint64 rowCount() const { return m_rows; }
    int pageCount() const { return int(m_pageStarts.size()); }
    // The records of a page (PageRows of them, the last page fewer); the caller owns them.
    // Empty when the page does not exist or the file cannot be read back.
    QList<KVLogStruct *> page(int index) const;

private:
    mutable QTemporaryFile m_file;
    QDataStream m_out;
    QVector<qint64> m_pageStarts;
    qint64 m_rows = 0;
    bool m_valid = false;
};
