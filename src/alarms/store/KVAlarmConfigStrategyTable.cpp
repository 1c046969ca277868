/*
 * Stores, deletes and lists strategy rows, each call borrowing the query object of the connection
 * it is given. Both writes prepare, bind and execute in that order, and return false at the first
 * step that is refused. Neither opens a transaction here, so grouping several writes is left to
 * the caller.
 */
#include "KVAlarmConfigStrategyTable.h"

#include "KVAlarmConfigStrategy.h"
#include "SqlConnection.h"
#include "VexaLog.h"

#include <QSqlError>
#include <QVariant>

bool KVAlarmConfigStrategyTable::insert(SqlConnection &conn, KVAlarmConfigStrategy *strategy)
{
    QSqlQuery &q = conn.query();
    if (!q.prepare(QStringLiteral("INSERT INTO TAlarmConfigStrategy (Name) VALUES (?)"))) {
        qCDebug(lcAlarms) << "strategy insert:" << q.lastError().text();
        return false;
    }
    q.addBindValue(strategy->Name);
    if (!execPrepared(q)) {
        qCDebug(lcAlarms) << "strategy insert:" << q.lastError().text();
        return false;
    }
    // Reached only after the insert succeeded; on either failure path the strategy keeps the ID it
    // came with.
    strategy->ID = q.lastInsertId().toLongLong();
    return true;
}

// Success means the statement ran: an ID that matches no row also returns true, since the affected
// rows are not counted.
bool KVAlarmConfigStrategyTable::remove(SqlConnection &conn, const KVAlarmConfigStrategy *strategy)
{
    QSqlQuery &q = conn.query();
    if (!q.prepare(QStringLiteral("DELETE FROM TAlarmConfigStrategy WHERE ID = ?"))) {
        qCDebug(lcAlarms) << "strategy delete:" << q.lastError().text();
        return false;
    }
    q.addBindValue(strategy->ID);
    if (!execPrepared(q)) {
        qCDebug(lcAlarms) << "strategy delete:" << q.lastError().text();
        return false;
    }
    return true;
}

SqlRead<QList<KVAlarmConfigStrategy *>> KVAlarmConfigStrategyTable::selectAll(SqlConnection &conn)
{
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("SELECT ID, Name FROM TAlarmConfigStrategy"));
    return readRows(
        q,
        [](const QSqlQuery &row) {
            auto *s = new KVAlarmConfigStrategy;
            s->ID = row.value(0).toLongLong();
            s->Name = row.value(1).toString();
            return s;
        },
        lcAlarms, "strategies not read:");
}
