#pragma once

#include <QString>
#include <QVariantList>

class QSqlQuery;

namespace EmapStatements {
// Prepares sql on q, binds the values in order and runs it; a failure writes what failed and
// the database's text to the log.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, const char *what);
// The same without running it: prepared and bound, forward only, for a reader of its rows.
bool prepare(QSqlQuery &q, const QString &sql, const QVariantList &values, const char *what);
} // namespace EmapStatements
