#include "KVRightRows.h"

#include "VexaLog.h"

#include "SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
bool runRightRowQuery(QSqlQuery &q, const QString &table, const char *what)
{
    if (q.exec())
        return true;
    qCDebug(lcModel) << table << what << "failed:" << q.lastError().text();
    return false;
}

QString assignments(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}
} // namespace

bool KVRightRows::save(SqlConnection &conn, const Table &t, qint64 userId, qint64 objectId,
                       const QList<bool> &flags)
{
    const QString where = QStringLiteral(" WHERE UserID = ? AND %1 = ?").arg(t.objectColumn);

    QSqlQuery find(conn.database());
    find.prepare(QStringLiteral("SELECT UserID FROM %1").arg(t.name) + where);
    find.addBindValue(userId);
    find.addBindValue(objectId);
    if (!runRightRowQuery(find, t.name, "lookup"))
        return false;

    if (!find.next()) {
        // A new row; the children cannot hold more than nothing, so they are not looked at.
        QStringList marks(t.flagColumns.size() + 2, QStringLiteral("?"));
        QSqlQuery ins(conn.database());
        ins.prepare(QStringLiteral("INSERT INTO %1 (UserID, %2, %3) VALUES (%4)")
                        .arg(t.name, t.objectColumn, t.flagColumns.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))));
        ins.addBindValue(userId);
        ins.addBindValue(objectId);
        for (bool f : flags)
            ins.addBindValue(f ? 1 : 0);
        return runRightRowQuery(ins, t.name, "insert");
    }
    find.finish();

    const QString update = QStringLiteral("UPDATE %1 SET %2").arg(t.name,
                                                                 assignments(t.flagColumns))
        + where;
    QSqlQuery upd(conn.database());
    upd.prepare(update);
    for (bool f : flags)
        upd.addBindValue(f ? 1 : 0);
    upd.addBindValue(userId);
    upd.addBindValue(objectId);
    if (!runRightRowQuery(upd, t.name, "update"))
        return false;

    QSqlQuery children(conn.database());
    children.prepare(QStringLiteral("SELECT ID FROM TUser WHERE ParentUserID = ?"));
    children.addBindValue(userId);
    if (!runRightRowQuery(children, t.name, "child lookup"))
        return false;
    while (children.next()) {
        const qint64 childId = children.value(0).toLongLong();
        if (childId == userId)
            continue;
        QSqlQuery row(conn.database());
        row.prepare(QStringLiteral("SELECT %1 FROM %2").arg(t.flagColumns.join(
                        QStringLiteral(", ")), t.name) + where);
        row.addBindValue(childId);
        row.addBindValue(objectId);
        if (!runRightRowQuery(row, t.name, "child row lookup"))
            return false;
        if (!row.next())
            continue;
        QList<bool> restricted;
        const bool changed = restrictToParent(row, 0, flags, &restricted);
        row.finish();
        if (!changed)
            continue;
        QSqlQuery childUpd(conn.database());
        childUpd.prepare(update);
        for (bool f : std::as_const(restricted))
            childUpd.addBindValue(f ? 1 : 0);
        childUpd.addBindValue(childId);
        childUpd.addBindValue(objectId);
        if (!runRightRowQuery(childUpd, t.name, "child update"))
            return false;
    }
    return true;
}

QSqlQuery KVRightRows::selectOfUser(SqlConnection &conn, const Table &t, qint64 userId)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT UserID, %1, %2 FROM %3 WHERE UserID = ?")
                  .arg(t.objectColumn, t.flagColumns.join(QStringLiteral(", ")), t.name));
    q.addBindValue(userId);
    if (!runRightRowQuery(q, t.name, "read"))
        q.clear();
    return q;
}

bool KVRightRows::flagAt(const QSqlQuery &row, int column)
{
    return row.value(column).toLongLong() != 0;
}

bool KVRightRows::restrictToParent(const QSqlQuery &row, int first,
                                   const QList<bool> &parentFlags, QList<bool> *restricted)
{
    bool changed = false;
    restricted->clear();
    for (int i = 0; i < parentFlags.size(); ++i) {
        const bool stored = flagAt(row, first + i);
        const bool now = stored && parentFlags.at(i);
        changed = changed || now != stored;
        restricted->append(now);
    }
    return changed;
}

bool KVRightRows::inTransaction(SqlConnection &conn, const std::function<bool()> &body,
                                const char *what)
{
    if (!conn.beginTransaction()) {
        qCDebug(lcModel) << what << "could not start a transaction";
        return false;
    }
    if (!body()) {
        conn.rollback();
        qCDebug(lcModel) << what << "rolled back";
        return false;
    }
    return conn.commit();
}
