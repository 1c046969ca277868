#pragma once

// What the map tests share over the model test environment's fresh database: one-value
// queries, plain statements and the user logged in.

#include "KVUser.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"

namespace EmapTestEnv {

// The first column of the first row as a number, or -1.
inline qint64 scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = ModelTestEnv::query(sql, values);
    return q.next() ? q.value(0).toLongLong() : -1;
}

inline bool exec(const QString &sql)
{
    bool ok = false;
    ModelTestEnv::query(sql, {}, &ok);
    return ok;
}

// A user of that type logged in: the super user is row 1, anyone else row 2.
inline void login(quint8 type)
{
    auto *user = new KVUser;
    user->ID = type == KVUser::SuperUser ? 1 : 2;
    user->Type = type;
    Model_ServiceLocator::setCurrentUser(user);
}

} // namespace EmapTestEnv
