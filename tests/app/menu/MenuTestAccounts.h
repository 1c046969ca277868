#pragma once

// Accounts the menu tests log in with: stored as the client stores them (the password hashed),
// so the users model's login takes them.

#include "KVUser.h"
#include "KVUserTable.h"
#include "SqlConnection.h"

#include <QString>

namespace MenuTestAccounts {

// The new account's ID; -1 when it could not be stored.
inline qint64 add(const QString &name, const QString &password, int type, qint64 parent = 0)
{
    SqlConnection conn;
    KVUser user;
    user.Name = name;
    user.Password = password;
    user.Type = quint8(type);
    user.ParentUserID = parent;
    return KVUserTable::addUser(conn, &user) == KVUserTable::Added ? user.ID : -1;
}

} // namespace MenuTestAccounts
