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

// The rows the running client's models load: group "site" holding one device at 127.0.0.1 on
// that port, whose channels are named "<channelPrefix> <n>".
inline void seedTree(const QString &device, int port, int channels, const QString &channelPrefix)
{
    const qint64 group =
        ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('site', 0)");
    const qint64 id = ModelTestEnv::insertRow(
        "INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
        "VALUES (?, '127.0.0.1', ?, 'admin', 'admin123', ?)",
        {device, port, channels});
    const qint64 gd = ModelTestEnv::insertRow(
        "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, 0)",
        {device, id, group});
    for (int n = 0; n < channels; ++n)
        ModelTestEnv::insertRow("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                "OrderNum) VALUES (?, ?, ?, ?)",
                                {QStringLiteral("%1 %2").arg(channelPrefix).arg(n), gd, n, n});
}

} // namespace EmapTestEnv
