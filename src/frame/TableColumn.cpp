#include "TableColumn.h"

#include "SqlConnection.h"

ColumnCheck ensureColumn(SqlConnection &conn, const QString &table, const QString &column,
                         const QString &declaration, const QLoggingCategory &(*category)(),
                         const char *context)
{
    // Queries of its own: the holder's query may be in use by the caller.
    QSqlQuery probe(conn.database());
    if (probe.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(column, table)))
        return ColumnCheck::Present;
    QSqlQuery alter(conn.database());
    alter.prepare(
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration));
    return execLogged(alter, category, context) ? ColumnCheck::Added : ColumnCheck::Failed;
}
