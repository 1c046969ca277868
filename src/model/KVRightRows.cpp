/*
 * Stores one user's right flags for each object and keeps the user's direct children within them.
 * RowWriter tries an UPDATE, inserts when no row matched, and after an update cuts back the
 * children's rows for the same object. Table and column names are built into the SQL text from
 * Table, while ids and flags are bound. RowWriter opens no transaction of its own, so a list that
 * must be saved whole has to be written inside inTransaction().
 */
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
    if (execPrepared(q))
        return true;
    qCDebug(lcModel) << table << what << "failed:" << q.lastError().text();
    return false;
}

// Columns A and B give "A = ?, B = ?", so the flags must be bound in column order.
QString assignments(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}
} // namespace

// Keeps a reference to the table description, which must outlive the writer. A failed prepare
// cannot be returned from here; it is kept in m_failed and makes each write() return false.
KVRightRows::RowWriter::RowWriter(SqlConnection &conn, const Table &t, qint64 userId)
    : m_table(t)
    , m_userId(userId)
    , m_db(conn.database())
    , m_update(m_db)
    , m_insert(m_db)
    , m_childRow(m_db)
{
    const QString flags = t.flagColumns.join(QStringLiteral(", "));
    const QString where = QStringLiteral(" WHERE UserID = ? AND %1 = ?").arg(t.objectColumn);
    // Two more marks than flags, for UserID and the object column: three flags give five.
    const QStringList marks(t.flagColumns.size() + 2, QStringLiteral("?"));
    m_failed = !m_update.prepare(QStringLiteral("UPDATE %1 SET %2").arg(t.name,
                                                                      assignments(t.flagColumns))
                                 + where)
        || !m_insert.prepare(QStringLiteral("INSERT INTO %1 (UserID, %2, %3) VALUES (%4)")
                                 .arg(t.name, t.objectColumn, flags,
                                      marks.join(QStringLiteral(", "))))
        || !m_childRow.prepare(QStringLiteral("SELECT %1 FROM %2").arg(flags, t.name) + where);
    if (m_failed)
        qCDebug(lcModel) << t.name << "right statements could not be prepared";
}

bool KVRightRows::RowWriter::write(qint64 objectId, const QList<bool> &flags)
{
    if (m_failed)
        return false;
    // The UPDATE has its flags first and the two ids in the WHERE clause last; the INSERT below
    // takes the ids first. The binding order follows each statement.
    for (bool f : flags)
        m_update.addBindValue(f ? 1 : 0);
    m_update.addBindValue(m_userId);
    m_update.addBindValue(objectId);
    if (!runRightRowQuery(m_update, m_table.name, "update"))
        return false;
    // An affected count of zero is taken to mean that the user has no row for this object yet.
    if (m_update.numRowsAffected() > 0)
        return restrictChildren(objectId, flags);
    // A new row; the children cannot hold more than nothing, so they are not looked at.
    m_insert.addBindValue(m_userId);
    m_insert.addBindValue(objectId);
    for (bool f : flags)
        m_insert.addBindValue(f ? 1 : 0);
    return runRightRowQuery(m_insert, m_table.name, "insert");
}

// Goes one level down: children of the children are not visited. A child without a row for the
// object is skipped, and no row is made for it.
bool KVRightRows::RowWriter::restrictChildren(qint64 objectId, const QList<bool> &flags)
{
    if (!m_childrenRead) {
        QSqlQuery children(m_db);
        children.prepare(QStringLiteral("SELECT ID FROM TUser WHERE ParentUserID = ?"));
        children.addBindValue(m_userId);
        if (!runRightRowQuery(children, m_table.name, "child lookup"))
            return false;
        while (children.next()) {
            const qint64 childId = children.value(0).toLongLong();
            // A user entered as its own parent is left out, so its fresh row is not handled again
            // as a child's.
            if (childId != m_userId)
                m_children << childId;
        }
        // Set only after the lookup succeeded, so a failed one is tried again by the next write.
        m_childrenRead = true;
    }
    for (qint64 childId : std::as_const(m_children)) {
        m_childRow.addBindValue(childId);
        m_childRow.addBindValue(objectId);
        if (!runRightRowQuery(m_childRow, m_table.name, "child row lookup"))
            return false;
        if (!m_childRow.next())
            continue;
        QList<bool> restricted;
        const bool changed = restrictToParent(m_childRow, 0, flags, &restricted);
        // Ends the SELECT before the UPDATE on the same table. It must come after
        // restrictToParent(), which still reads the current row.
        m_childRow.finish();
        if (!changed)
            continue;
        for (bool f : std::as_const(restricted))
            m_update.addBindValue(f ? 1 : 0);
        m_update.addBindValue(childId);
        m_update.addBindValue(objectId);
        if (!runRightRowQuery(m_update, m_table.name, "child update"))
            return false;
    }
    return true;
}

// Returns the statement prepared and bound but not run. Its column order is what load() relies on:
// the user in 0, the object in 1 and the flags from 2 on.
QSqlQuery KVRightRows::selectOfUser(SqlConnection &conn, const Table &t, qint64 userId)
{
    QSqlQuery q(conn.database());
    // Read once front to back: a cached result would copy thousands of rows as it grows.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT UserID, %1, %2 FROM %3 WHERE UserID = ?")
                  .arg(t.objectColumn, t.flagColumns.join(QStringLiteral(", ")), t.name));
    q.addBindValue(userId);
    return q;
}

bool KVRightRows::flagAt(const QSqlQuery &row, int column)
{
    return row.value(column).toLongLong() != 0;
}

// Flags are only taken away, never given: stored 1, 1, 0 under a parent's 1, 0, 1 becomes 1, 0, 0
// and returns true. With stored 1, 0, 0 the result equals the row, and false spares the caller an
// update.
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

// The body reports failure by returning false, which undoes all it wrote. True means that the
// commit succeeded too, not just the body.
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
