/*
 * Keeps named texts in the TLogState table, reading or changing one name at a time. A null string
 * stands for "no row" in both directions, so what value returns can be handed back to setValue
 * unchanged.
 */
#include "LogState.h"

#include "SqlConnection.h"
#include "VexaLog.h"

#include <QSqlQuery>

namespace LogState {

SqlRead<QString> value(SqlConnection &conn, const QString &name)
{
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Value FROM TLogState WHERE Name = ?"));
    q.addBindValue(name);
    const auto read = readRows(q, [](QSqlQuery &row) { return row.value(0).toString(); },
                               lcFrame, "log state not read:");
    // A failed read stays an error, so the caller can tell it from a name that has no value.
    if (!read.ok())
        return SqlRead<QString>::failed(read.error());
    // A stored empty text stays a text; no row is a null string.
    return SqlRead<QString>::rows(read.value().isEmpty() ? QString()
                                                         : read.value().first());
}

QSqlError setValue(SqlConnection &conn, const QString &name, const QString &value)
{
    QSqlQuery q(conn.database());
    if (value.isNull()) {
        q.prepare(QStringLiteral("DELETE FROM TLogState WHERE Name = ?"));
        q.addBindValue(name);
    } else {
        // Replacing the old value relies on Name being unique in the table.
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO TLogState (Name, Value) VALUES (?, ?)"));
        q.addBindValue(name);
        q.addBindValue(value);
    }
    if (execLogged(q, lcFrame, "log state not written:"))
        return QSqlError();
    return q.lastError();
}

} // namespace LogState
