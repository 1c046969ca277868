/*
 * Reads and writes the function rights in TUser, and carries a change of a user's rights on to the
 * direct children. A save goes through saveRights, which runs saveRightsRows inside a transaction:
 * the user's own row is written first, then each child is read, restricted against the new flags
 * and rewritten if that changed it. Flags travel as a list matched to columns by position, so the
 * column list, the member table and the UPDATE statement must keep one order.
 */
#include "KVUserRightTable.h"

#include "VexaLog.h"

#include "KVRightRows.h"
#include "KVUser.h"
#include "KVUserBaseRight.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char kRightColumns[] =
    "DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, AlarmConfig, GetReportOP";

// Entry n belongs to column n of kRightColumns: entry 2, LogOP, is filled from the third column.
// Swapping two entries in one list alone would exchange two rights without any SQL error.
bool KVUserBaseRight::*const kUserFlags[] = {
    &KVUserBaseRight::DeviceOP,          &KVUserBaseRight::GroupOP,
    &KVUserBaseRight::LogOP,             &KVUserBaseRight::EmapOP,
    &KVUserBaseRight::LocalRecordSchuOP, &KVUserBaseRight::AlarmConfig,
    &KVUserBaseRight::GetReportOP};

bool writeFlags(SqlConnection &conn, qint64 userId, const QList<bool> &flags)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("UPDATE TUser SET DeviceOP = ?, GroupOP = ?, LogOP = ?, "
                             "EmapOP = ?, LocalRecordSchuOP = ?, AlarmConfig = ?, "
                             "GetReportOP = ? WHERE ID = ?"));
    // Binding is positional: the seven flags fill the first seven placeholders and the ID the
    // eighth, so flags must hold exactly seven values.
    for (bool f : flags)
        q.addBindValue(f ? 1 : 0);
    q.addBindValue(userId);
    if (execPrepared(q))
        return true;
    qCDebug(lcModel) << "TUser rights update failed:" << q.lastError().text();
    return false;
}
} // namespace

// Hands back only the pointer; a caller that must tell a failed read from a missing row uses
// readBaseRight.
KVUserBaseRight *KVUserRightTable::baseRight(SqlConnection &conn, const KVUser *user)
{
    return readBaseRight(conn, user).take();
}

// A null user and a missing row both count as a successful read with a null result; only a query
// error gives failed().
SqlRead<KVUserBaseRight *> KVUserRightTable::readBaseRight(SqlConnection &conn,
                                                           const KVUser *user)
{
    if (!user)
        return SqlRead<KVUserBaseRight *>::rows(nullptr);
    // A super user gets every right without a query, whatever the row's columns say.
    if (user->isSuperUser()) {
        auto *all = new KVUserBaseRight;
        all->setAll(true);
        return SqlRead<KVUserBaseRight *>::rows(all);
    }
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT %1 FROM TUser WHERE ID = ?")
                  .arg(QLatin1String(kRightColumns)));
    q.addBindValue(user->ID);
    if (!execPrepared(q)) {
        qCDebug(lcModel) << "TUser rights read failed:" << q.lastError().text();
        return SqlRead<KVUserBaseRight *>::failed(q.lastError().text());
    }
    if (!q.next())
        return SqlRead<KVUserBaseRight *>::rows(nullptr);
    auto *r = new KVUserBaseRight;
    KVRightRows::readFlags(q, 0, *r, kUserFlags);
    return SqlRead<KVUserBaseRight *>::rows(r);
}

bool KVUserRightTable::saveRights(SqlConnection &conn, const KVUser *user,
                                  const KVUserBaseRight *right)
{
    return KVRightRows::inTransaction(
        conn, [&] { return saveRightsRows(conn, user, right); }, "function rights save");
}

// Returns false at the first failure, when some rows may already be written, so it relies on the
// surrounding transaction to keep parent and children consistent.
bool KVUserRightTable::saveRightsRows(SqlConnection &conn, const KVUser *user,
                                      const KVUserBaseRight *right)
{
    if (!user || !right)
        return false;
    const QList<bool> flags = KVRightRows::flagsOf(*right, kUserFlags);
    if (!writeFlags(conn, user->ID, flags))
        return false;

    QSqlQuery children(conn.database());
    children.prepare(QStringLiteral("SELECT ID FROM TUser WHERE ParentUserID = ?"));
    children.addBindValue(user->ID);
    if (!execPrepared(children)) {
        qCDebug(lcModel) << "TUser child lookup failed:" << children.lastError().text();
        return false;
    }
    while (children.next()) {
        const qint64 childId = children.value(0).toLongLong();
        // A row that names itself as parent was already written above and must not be handled as
        // its own child.
        if (childId == user->ID)
            continue;
        QSqlQuery row(conn.database());
        row.prepare(QStringLiteral("SELECT ID, %1 FROM TUser WHERE ID = ?")
                        .arg(QLatin1String(kRightColumns)));
        row.addBindValue(childId);
        if (!execPrepared(row)) {
            qCDebug(lcModel) << "TUser child rights read failed:" << row.lastError().text();
            return false;
        }
        // A child row that is no longer there is skipped and does not fail the save.
        if (!row.next())
            continue;
        QList<bool> restricted;
        // The flags start at column 1 here because this SELECT puts ID at column 0; readBaseRight
        // selects no ID and starts at 0.
        const bool changed = KVRightRows::restrictToParent(row, 1, flags, &restricted);
        // Releases the read of this row before the same row is updated.
        row.finish();
        if (changed && !writeFlags(conn, childId, restricted))
            return false;
    }
    return true;
}
