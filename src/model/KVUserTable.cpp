/*
 * Turns rows of TUser into KVUser objects and back, on a connection the caller supplies. User
 * lookups select the columns of kColumns and build their objects in userFromRow, so the two share
 * one column order. SqlRead carries a failed read apart from an empty one, while the lookups that
 * return a plain pointer give up that distinction. Adding and updating put the password through
 * KVPasswordHash before it is stored, and the statements on the automatic-login token first see to
 * it that its column exists.
 */
#include "KVUserTable.h"

#include "VexaLog.h"

#include "KVPasswordHash.h"
#include "KVUser.h"
#include "NameRules.h"
#include "SqlConnection.h"
#include "TableColumn.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QVariant>

#include <algorithm>

namespace {
// userFromRow reads these by position, from 0 for ID to 6 for LastLoginTime; a column added or
// moved here must be matched there.
const char kColumns[] = "ID, Name, Password, Type, ParentUserID, LoginTimes, LastLoginTime";

// Leaves q on the executed statement, so callers can still ask it for the error, the new ID or the
// number of rows affected.
bool runUserQuery(QSqlQuery &q, const char *what)
{
    if (execPrepared(q))
        return true;
    qCDebug(lcModel) << "KVUserTable:" << what << "failed:" << q.lastError().text();
    return false;
}

KVUser *userFromRow(const QSqlQuery &q)
{
    // Whoever receives the pointer must delete or adopt it. A NULL column reads as 0 or as an
    // empty string; ParentUserID, which addUser leaves out for a super user, can be such a column.
    auto *user = new KVUser;
    user->ID = q.value(0).toLongLong();
    user->Name = q.value(1).toString();
    user->Password = q.value(2).toString();
    user->Type = quint8(q.value(3).toUInt());
    user->ParentUserID = q.value(4).toLongLong();
    user->LoginTimes = q.value(5).toLongLong();
    user->LastLoginTime = q.value(6).toString();
    return user;
}

// The first user the condition selects, null when none; a read that failed, even part way,
// is not "no such user".
SqlRead<KVUser *> firstUser(SqlConnection &conn, const QString &where, const QVariant &value,
                            const char *what)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT %1 FROM TUser WHERE %2").arg(QLatin1String(kColumns), where));
    // An invalid QVariant means that the condition has no placeholder to fill.
    if (value.isValid())
        q.addBindValue(value);
    if (!runUserQuery(q, what))
        return SqlRead<KVUser *>::failed(q.lastError().text(), sqlFailureOf(q.lastError()));
    // next() returns false both after the last row and when stepping fails; only lastError tells
    // the two apart.
    if (!q.next()) {
        if (q.lastError().isValid())
            return SqlRead<KVUser *>::failed(q.lastError().text(), sqlFailureOf(q.lastError()));
        return SqlRead<KVUser *>::rows(nullptr);
    }
    return SqlRead<KVUser *>::rows(userFromRow(q));
}

SqlRead<QStringList> names(SqlConnection &conn, const QString &sql, const char *what)
{
    QSqlQuery q(conn.database());
    q.prepare(sql);
    return readRows(
        q, [](const QSqlQuery &row) { return row.value(0).toString(); }, lcModel, what);
}

// Databases made before the automatic-login token existed lack its column; it is added the
// first time a statement needs it.
bool ensureTokenColumn(SqlConnection &conn)
{
    return ensureColumn(conn, QStringLiteral("TUser"), QStringLiteral("AutoLoginToken"),
                        QStringLiteral("TEXT DEFAULT ''"), lcModel,
                        "KVUserTable: token column failed:")
        != ColumnCheck::Failed;
}

// Depth-first pre-order below one user. The IDs already visited stop a parent cycle that a
// damaged database could hold from recursing without end.
// Appends the users below parentId to `out`; false, with the message in `error`, when a read
// failed (what was read stays in `out`).
bool childUsers(SqlConnection &conn, qint64 parentId, QSet<qint64> &seen, QList<KVUser *> &out,
                QString *error)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT %1 FROM TUser WHERE ParentUserID = ?")
                  .arg(QLatin1String(kColumns)));
    q.addBindValue(parentId);
    SqlRead<QList<KVUser *>> read = readRows(q, userFromRow, lcModel, "KVUserTable: child lookup");
    if (!read.ok()) {
        *error = read.error();
        return false;
    }
    const QList<KVUser *> children = read.take();
    bool ok = true;
    for (KVUser *child : children) {
        // Example: user 2 is a child of 1, and the row of 1 names 2 as its parent. getChildUsers
        // starts with 1 in `seen`; 2 is added, then the rows below 2 bring up 1 again, which is
        // freed here and not descended into.
        if (seen.contains(child->ID)) {
            qCDebug(lcModel) << "KVUserTable: user" << child->ID
                             << "appears twice in the user tree";
            delete child;
            continue;
        }
        seen.insert(child->ID);
        // Appended before the descent, so a parent stands ahead of its descendants in `out`.
        out << child;
        // Once a read has failed, `ok` stays false and no further branch is read, but the loop
        // goes on: the remaining siblings are already allocated and have to reach `out`, where the
        // caller can free them.
        ok = ok && childUsers(conn, child->ID, seen, out, error);
    }
    return ok;
}
} // namespace

int KVUserTable::addUser(SqlConnection &conn, KVUser *user)
{
    // Every account, listed to the one who adds it or not: a name the operator cannot tell
    // from a stored one is that name (NameRules::sameName), whichever door adds it.
    const SqlRead<QStringList> names = allUserNames(conn);
    // Without the full list of names the check below cannot be made, so nothing is inserted.
    if (!names.ok())
        return StatementFailed;
    for (const QString &stored : names.value()) {
        if (NameRules::sameName(stored, user->Name))
            return NameTaken;
    }

    const QString stored = KVPasswordHash::storedForm(user->Password);
    QSqlQuery ins(conn.database());
    if (user->Type == KVUser::SuperUser) {
        ins.prepare(QStringLiteral("INSERT INTO TUser (Name, Password, Type, LoginTimes, "
                                   "LastLoginTime) VALUES (?, ?, ?, ?, ?)"));
    } else {
        ins.prepare(QStringLiteral("INSERT INTO TUser (Name, Password, Type, ParentUserID, "
                                   "LoginTimes, LastLoginTime) VALUES (?, ?, ?, ?, ?, ?)"));
    }
    ins.addBindValue(user->Name);
    ins.addBindValue(stored);
    ins.addBindValue(int(user->Type));
    // Values are bound by position and must follow the placeholders of the INSERT chosen above:
    // five for a super user, six with the parent for the others.
    if (user->Type != KVUser::SuperUser)
        ins.addBindValue(user->ParentUserID);
    ins.addBindValue(user->LoginTimes);
    ins.addBindValue(user->LastLoginTime);
    if (!runUserQuery(ins, "insert"))
        return StatementFailed;
    // The object changes only once its row exists: it then carries the new ID and the stored form
    // of its password. After a failure it is as the caller passed it.
    user->ID = ins.lastInsertId().toLongLong();
    user->Password = stored;
    return Added;
}

// Writes the password, the login count and the last login time. ID, name and type, and the parent
// unless it is a super user, only select the row, so an object whose name was changed matches
// nothing: the result is true with `matched` at 0.
bool KVUserTable::updateUser(SqlConnection &conn, KVUser *user, int *matched)
{
    const QString stored = KVPasswordHash::storedForm(user->Password);
    // A new password withdraws the automatic login that the old one allowed.
    const bool withToken = ensureTokenColumn(conn);
    // In an UPDATE the right-hand sides see the row as it was before, so the CASE compares the
    // password still in place with the new one: equal keeps the token, different clears it. If the
    // column check failed, the account is still written, without this clause.
    QString sql = withToken ? QStringLiteral("UPDATE TUser SET AutoLoginToken = CASE WHEN "
                                             "Password = ? THEN AutoLoginToken ELSE '' END, ")
                            : QStringLiteral("UPDATE TUser SET ");
    sql += QStringLiteral("Password = ?, LoginTimes = ?, LastLoginTime = ? WHERE ID = ? AND "
                          "Name = ? AND Type = ?");
    if (user->Type != KVUser::SuperUser)
        sql += QStringLiteral(" AND ParentUserID = ?");
    QSqlQuery q(conn.database());
    q.prepare(sql);
    // With the token clause the stored form is bound twice, first for the comparison and then as
    // the new password.
    if (withToken)
        q.addBindValue(stored);
    q.addBindValue(stored);
    q.addBindValue(user->LoginTimes);
    q.addBindValue(user->LastLoginTime);
    q.addBindValue(user->ID);
    q.addBindValue(user->Name);
    q.addBindValue(int(user->Type));
    if (user->Type != KVUser::SuperUser)
        q.addBindValue(user->ParentUserID);
    if (!runUserQuery(q, "update"))
        return false;
    // SQLite counts a row the WHERE clause selects even if its new values equal the old ones, so 0
    // means that no row matched.
    if (matched)
        *matched = q.numRowsAffected();
    user->Password = stored;
    return true;
}

// Removes this one row only; KVUsersModel::deleteUsers gathers the descendants. An ID that no row
// holds still gives true, since the statement ran.
bool KVUserTable::deleteUser(SqlConnection &conn, const KVUser *user)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("DELETE FROM TUser WHERE ID = ?"));
    q.addBindValue(user->ID);
    return runUserQuery(q, "delete");
}

KVUser *KVUserTable::getUser(SqlConnection &conn, const QString &name, const QString &password)
{
    KVUser *user = getUserByName(conn, name);
    // The row is found by name alone and the password checked here, not in the WHERE clause. A
    // wrong password and an unknown name look the same to the caller: null.
    if (user && !KVPasswordHash::verify(password, user->Password)) {
        delete user;
        return nullptr;
    }
    return user;
}

SqlRead<KVUser *> KVUserTable::getSuperUser(SqlConnection &conn)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT %1 FROM TUser WHERE Type = 0 LIMIT 1")
                  .arg(QLatin1String(kColumns)));
    SqlRead<QList<KVUser *>> read = readRows(q, userFromRow, lcModel,
                                             "KVUserTable: super user lookup");
    if (!read.ok())
        return SqlRead<KVUser *>::failedAs(read);
    // LIMIT 1 leaves at most one object in the list, so none is lost here; an empty list becomes
    // null.
    const QList<KVUser *> users = read.take();
    return SqlRead<KVUser *>::rows(users.value(0, nullptr));
}

KVUser *KVUserTable::getUserById(SqlConnection &conn, qint64 id)
{
    return firstUser(conn, QStringLiteral("ID = ?"), id, "lookup by id").take();
}

KVUser *KVUserTable::getUserByName(SqlConnection &conn, const QString &name)
{
    return readUserByName(conn, name).take();
}

SqlRead<KVUser *> KVUserTable::readUserByName(SqlConnection &conn, const QString &name)
{
    return firstUser(conn, QStringLiteral("Name = ?"), name, "lookup by name");
}

SqlRead<QList<KVUser *>> KVUserTable::getChildUsers(SqlConnection &conn, const KVUser *user)
{
    // Seeded with the starting user, so that a cycle leading back to it does not list it among its
    // own descendants.
    QSet<qint64> seen{user->ID};
    QList<KVUser *> users;
    QString error;
    if (!childUsers(conn, user->ID, seen, users, &error)) {
        // A partial tree is not handed out: the caller receives only the error, so the users
        // gathered before the failure have to be freed here.
        qDeleteAll(users);
        return SqlRead<QList<KVUser *>>::failed(error);
    }
    return SqlRead<QList<KVUser *>>::rows(users);
}

SqlRead<QStringList> KVUserTable::userNamesByLastLogin(SqlConnection &conn)
{
    return names(conn, QStringLiteral("SELECT Name FROM TUser ORDER BY LastLoginTime DESC"),
                 "names by last login");
}

SqlRead<QStringList> KVUserTable::allUserNames(SqlConnection &conn)
{
    return names(conn, QStringLiteral("SELECT Name FROM TUser"), "all names");
}

SqlRead<int> KVUserTable::userCount(SqlConnection &conn)
{
    const SqlRead<QStringList> read = allUserNames(conn);
    if (!read.ok())
        return SqlRead<int>::failed(read.error());
    return SqlRead<int>::rows(int(read.value().size()));
}

SqlRead<QString> KVUserTable::readAutoLoginTokenDigest(SqlConnection &conn, qint64 userId)
{
    if (!ensureTokenColumn(conn))
        return SqlRead<QString>::failed(QStringLiteral("the token column could not be read"));
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT AutoLoginToken FROM TUser WHERE ID = ?"));
    q.addBindValue(userId);
    if (!runUserQuery(q, "token lookup"))
        return SqlRead<QString>::failed(q.lastError().text(), sqlFailureOf(q.lastError()));
    if (!q.next()) {
        if (q.lastError().isValid())
            return SqlRead<QString>::failed(q.lastError().text(), sqlFailureOf(q.lastError()));
        // A missing user reads like one without a token: a successful read that holds an empty
        // string.
        return SqlRead<QString>::rows(QString());
    }
    return SqlRead<QString>::rows(q.value(0).toString());
}

bool KVUserTable::setAutoLoginTokenDigest(SqlConnection &conn, qint64 userId,
                                          const QString &digest)
{
    if (!ensureTokenColumn(conn))
        return false;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("UPDATE TUser SET AutoLoginToken = ? WHERE ID = ?"));
    q.addBindValue(digest);
    q.addBindValue(userId);
    // An unknown ID runs without an error but changes 0 rows, which counts as a failure here,
    // unlike in updateUser.
    return runUserQuery(q, "token update") && q.numRowsAffected() == 1;
}

bool KVUserTable::clearAutoLoginTokens(SqlConnection &conn)
{
    if (!ensureTokenColumn(conn))
        return false;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("UPDATE TUser SET AutoLoginToken = '' WHERE AutoLoginToken <> ''"));
    return runUserQuery(q, "token clear");
}

int KVUserTable::hashClearPasswords(SqlConnection &conn)
{
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT ID, Password FROM TUser"));
    // The rows are collected in memory first, so the updates below do not change the table under a
    // SELECT that is still being stepped through.
    SqlRead<QList<QPair<qint64, QString>>> read = readRows(
        q,
        [](const QSqlQuery &row) {
            return qMakePair(row.value(0).toLongLong(), row.value(1).toString());
        },
        lcModel, "KVUserTable: password read");
    if (!read.ok())
        return -1;
    int hashed = 0;
    const QList<QPair<qint64, QString>> rows = read.take();
    const bool anyClear = std::any_of(rows.cbegin(), rows.cend(), [](const auto &row) {
        return !KVPasswordHash::isHashed(row.second);
    });
    if (!anyClear)
        return 0;
    // The clear text is overwritten where it lay, not left in the page's free space.
    QSqlQuery pragma(conn.database());
    pragma.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    // The setting belongs to the connection and would outlast this method. The guard resets it on
    // both ways out below, the early return after a failed update included.
    const auto restore = qScopeGuard([&conn] {
        QSqlQuery off(conn.database());
        off.exec(QStringLiteral("PRAGMA secure_delete = OFF"));
    });
    for (const auto &[id, stored] : rows) {
        if (KVPasswordHash::isHashed(stored))
            continue;
        QSqlQuery up(conn.database());
        // Only the row as it was read: a password changed meanwhile is not written over.
        up.prepare(QStringLiteral("UPDATE TUser SET Password = ? WHERE ID = ? AND Password = ?"));
        up.addBindValue(KVPasswordHash::hash(stored));
        up.addBindValue(id);
        up.addBindValue(stored);
        if (!runUserQuery(up, "password digest"))
            return -1;
        // A row changed or removed since it was read affects 0 rows and is not counted: three
        // clear passwords, one of them changed meanwhile, give 2.
        hashed += up.numRowsAffected() > 0 ? 1 : 0;
    }
    return hashed;
}
