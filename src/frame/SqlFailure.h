#pragma once

#include <QSqlError>
#include <QString>

// Whether a failed statement says something about the store or about the statement's own row.
// A store that refuses (another program holds it, it is read-only, the disk is full, the file
// is gone) may accept the same row later, so the row is kept; a row refused for itself (a
// constraint, a value the column cannot take) would be refused again.
enum class SqlFailure {
    None,     // no error
    Busy,     // another connection holds the database (busy or locked)
    ReadOnly, // the file or its folder cannot be written
    DiskFull, // the disk or the database's size limit is full
    Missing,  // the file cannot be opened: deleted, moved, its folder gone
    Store,    // any other failure of the store or the driver (I/O, damage, a failed prepare)
    Row,      // the row itself is refused: it will never be written
};

SqlFailure sqlFailureOf(const QSqlError &error);

// True for every failure after which the same statement may succeed later.
inline bool sqlStoreRefused(SqlFailure failure)
{
    return failure != SqlFailure::None && failure != SqlFailure::Row;
}
