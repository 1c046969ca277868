#pragma once

#include "SqlRead.h"

#include <QList>
#include <QString>
#include <QStringList>

class KVUser;
class SqlConnection;

// The statements on TUser. Every value is bound; a failed statement leaves the database's error
// text (never a value) in the debug output.
class KVUserTable
{
public:
    enum AddResult { Added = 0, StatementFailed = 1, NameTaken = 2 };

    // NameTaken where a stored account's name is one the operator cannot tell from the user's.
    static int addUser(SqlConnection &conn, KVUser *user);
    // True when the statement ran, also when it matched no row; matched gets the row count.
    static bool updateUser(SqlConnection &conn, KVUser *user, int *matched = nullptr);
    static bool deleteUser(SqlConnection &conn, const KVUser *user);
    static KVUser *getUser(SqlConnection &conn, const QString &name, const QString &password);
    // The super user (null when there is none), the caller's.
    static SqlRead<KVUser *> getSuperUser(SqlConnection &conn);
    static KVUser *getUserById(SqlConnection &conn, qint64 id);
    static KVUser *getUserByName(SqlConnection &conn, const QString &name);
    // The same, telling a read that failed from a name no row holds (null, read).
    static SqlRead<KVUser *> readUserByName(SqlConnection &conn, const QString &name);
    // Every user below the given one, depth first; the caller owns them.
    static SqlRead<QList<KVUser *>> getChildUsers(SqlConnection &conn, const KVUser *user);
    static SqlRead<QStringList> userNamesByLastLogin(SqlConnection &conn);
    static SqlRead<QStringList> allUserNames(SqlConnection &conn);
    static SqlRead<int> userCount(SqlConnection &conn);

    // The salted digest of a user's automatic-login token; empty when none is stored. A
    // password change clears it (updateUser).
    static SqlRead<QString> readAutoLoginTokenDigest(SqlConnection &conn, qint64 userId);
    static bool setAutoLoginTokenDigest(SqlConnection &conn, qint64 userId,
                                        const QString &digest);
    // Clears every stored token: only one account at a time may log in by itself.
    static bool clearAutoLoginTokens(SqlConnection &conn);
    // Replaces each password an older database kept as typed by its digest, when the database
    // is first read, not only when that user next logs in. The number replaced; -1 when a
    // statement failed (what was replaced stays replaced; the rest stays as it was, and the
    // login still replaces it). An automatic login is kept: the password is the same.
    static int hashClearPasswords(SqlConnection &conn);
};
