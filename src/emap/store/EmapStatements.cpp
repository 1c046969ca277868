/*
 * Turns SQL text and a list of values into a bound query. run() builds on prepare() and executes,
 * while readers take the prepared query and walk its rows.
 */
#include "EmapStatements.h"

#include "EmapLog.h"

#include <QSqlError>
#include <QSqlQuery>

bool EmapStatements::prepare(QSqlQuery &q, const QString &sql, const QVariantList &values,
                             const char *what)
{
    // Every reader walks its rows once: SQLite need not keep them for going back.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qCWarning(lcEmap) << what << "failed:" << q.lastError().text();
        return false;
    }
    // Bound by position, so the values must stand in the order of the question marks.
    for (const QVariant &v : values)
        q.addBindValue(v);
    return true;
}

bool EmapStatements::run(QSqlQuery &q, const QString &sql, const QVariantList &values,
                         const char *what)
{
    if (!prepare(q, sql, values, what))
        return false;
    if (!execPrepared(q)) {
        qCWarning(lcEmap) << what << "failed:" << q.lastError().text();
        return false;
    }
    return true;
}
