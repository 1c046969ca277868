#pragma once

#include "SqlRead.h"

class KVUser;
class KVUserBaseRight;
class SqlConnection;

// The function-right columns of TUser.
class KVUserRightTable
{
public:
    // A new object the caller owns; all on for the super user without a statement; null when
    // the row is missing or cannot be read.
    static KVUserBaseRight *baseRight(SqlConnection &conn, const KVUser *user);
    // The same, telling a missing row (null rows) from a read that failed.
    static SqlRead<KVUserBaseRight *> readBaseRight(SqlConnection &conn, const KVUser *user);
    // All-or-nothing: the user's row and the restriction of its direct children commit together.
    static bool saveRights(SqlConnection &conn, const KVUser *user, const KVUserBaseRight *right);
    static bool saveRightsRows(SqlConnection &conn, const KVUser *user,
                               const KVUserBaseRight *right);
};
