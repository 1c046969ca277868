#pragma once

// The account tests' environment: the shared model test environment under its own settings
// folder, a cheap password digest and helpers that seed users, devices and channels.

#include "ModelTestEnv.h"
#include "KVPasswordHash.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"

#include <QTest>

namespace UsersTestEnv {

using ModelTestEnv::tempDir;

inline void prepareHome()
{
    ModelTestEnv::prepareHome(QStringLiteral("vexatest"));
    // The digest format records its work factor; a small one keeps the tests quick.
    KVPasswordHash::setIterations(1000);
}

// A fresh database from the template, and nobody logged in.
inline bool freshDatabase()
{
    Model_ServiceLocator::setCurrentUser(nullptr);
    return ModelTestEnv::freshDatabase();
}

// Runs one statement with bound values; a failure is printed with the statement.
inline QSqlQuery exec(const QString &sql, const QVariantList &values = {})
{
    return ModelTestEnv::query(sql, values);
}

inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

// Inserts a user row straight into the table (bypassing the model), clear password as given.
inline qint64 insertUser(const QString &name, const QString &password, int type,
                         qint64 parent = -1)
{
    QSqlQuery q = parent < 0
        ? exec(QStringLiteral("INSERT INTO TUser (Name, Password, Type) VALUES (?, ?, ?)"),
               {name, password, type})
        : exec(QStringLiteral("INSERT INTO TUser (Name, Password, Type, ParentUserID) "
                              "VALUES (?, ?, ?, ?)"),
               {name, password, type, parent});
    return q.lastInsertId().toLongLong();
}

inline qint64 insertDevice(const QString &name)
{
    return exec(QStringLiteral("INSERT INTO TDevice (Name, Address, Port) VALUES (?, ?, ?)"),
                {name, QStringLiteral("10.0.0.1"), 8000})
        .lastInsertId()
        .toLongLong();
}

// A group with one group device of the given device and one channel; returns the channel's ID.
inline qint64 insertGroupChannel(qint64 deviceId, const QString &name)
{
    const qint64 group = exec(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES (?, 0)"),
                              {name + QStringLiteral(" group")})
                             .lastInsertId()
                             .toLongLong();
    const qint64 groupDevice =
        exec(QStringLiteral("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                            "VALUES (?, ?, ?, 0)"),
             {name + QStringLiteral(" device"), deviceId, group})
            .lastInsertId()
            .toLongLong();
    return exec(QStringLiteral("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
                               "VALUES (?, ?, 0, 0)"),
                {name, groupDevice})
        .lastInsertId()
        .toLongLong();
}

} // namespace UsersTestEnv

// A test main that prepares the environment before the application object exists.
#define USERS_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        UsersTestEnv::prepareHome();                                                           \
        QApplication app(argc, argv);                                                          \
        TestClass tc;                                                                          \
        return QTest::qExec(&tc, argc, argv);                                                  \
    }
