#include "SqlFailure.h"

namespace {
// SQLite's primary result codes (the driver reports the code as a number).
enum SqlitePrimaryResult {
    ResultPerm = 3,
    ResultBusy = 5,
    ResultLocked = 6,
    ResultReadOnly = 8,
    ResultFull = 13,
    ResultCantOpen = 14,
    ResultTooBig = 18,
    ResultConstraint = 19,
    ResultMismatch = 20,
    ResultRange = 25,
};
} // namespace

SqlFailure sqlFailureOf(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return SqlFailure::None;
    bool numeric = false;
    // Extended codes carry the primary one in their low byte.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (!numeric)
        return SqlFailure::Store; // the driver's own refusal: no connection, no statement
    switch (code) {
    case ResultBusy:
    case ResultLocked:
        return SqlFailure::Busy;
    case ResultReadOnly:
    case ResultPerm:
        return SqlFailure::ReadOnly;
    case ResultFull:
        return SqlFailure::DiskFull;
    case ResultCantOpen:
        return SqlFailure::Missing;
    case ResultTooBig:
    case ResultConstraint:
    case ResultMismatch:
    case ResultRange:
        return SqlFailure::Row;
    default:
        return SqlFailure::Store;
    }
}
