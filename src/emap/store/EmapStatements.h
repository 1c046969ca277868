#pragma once

#include "EmapLog.h"
#include "SqlConnection.h"

#include <QString>
#include <QVariantList>

class QSqlQuery;

namespace EmapStatements {
// Prepares sql on q, binds the values in order and runs it; a failure writes what failed and
// the database's text to the log.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, const char *what);
// The same without running it: prepared and bound, forward only, for a reader of its rows.
bool prepare(QSqlQuery &q, const QString &sql, const QVariantList &values, const char *what);
// Prepared, bound and read, one element a row made by `make`; a statement that cannot be
// prepared is a failed read with the database's text.
template<typename Make>
auto read(QSqlQuery &q, const QString &sql, const QVariantList &values, const char *what,
          Make make)
{
    using Read = decltype(readRows(q, make, lcEmap, what));
    if (!prepare(q, sql, values, what))
        return Read::failed(sqlErrorText(q));
    return readRows(q, make, lcEmap, what);
}
} // namespace EmapStatements
