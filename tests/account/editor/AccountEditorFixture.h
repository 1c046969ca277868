/*
 * Gives a test a known starting state and the tools to read and change it. Building an
 * AccountWorld fills the database, logs root in and only then creates the models. Its helpers
 * switch the user, find listed accounts and read rights straight from the tables, so a test can
 * compare what a dialog shows with what was stored. The configuration, log writer, notices and
 * current user are shared by the whole process, so only one world should be alive at a time.
 */
#pragma once

// The account editor tests' world: a fresh database with the super user "root" (password
// "rootpass") logged in, devices D1 and D2 with two channels each in group G, the numbered
// language, and the devices, groups and users models built from that database.

#include "NumberedLanguage.h"
#include "UsersTestEnv.h"

#include "KVConfig.h"
#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "KVLogWriter.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QStringList>
#include <memory>

// Declare it first in a test: editors and pages keep raw pointers to its models and must be
// destroyed before it.
class AccountWorld
{
public:
    AccountWorld()
    {
        // Rows an earlier test queued belong to its database, not to the fresh one.
        flushLogs();
        QVERIFY(UsersTestEnv::freshDatabase());
        QVERIFY(NumberedLanguage::load());
        KVConfig *config = KVConfig::instance();
        // The configuration outlives a world, so a two-level setting left by an earlier test is
        // undone here.
        config->m_twoLevelPermission.setBool(false);
        config->setEdition("tarvelon", "1.0.0", false);
        rootId = UsersTestEnv::insertUser("root", "rootpass", 0);
        for (int d = 1; d <= 2; ++d) {
            const qint64 device =
                UsersTestEnv::exec("INSERT INTO TDevice (Name, Address, Port, ChannelNum) "
                                   "VALUES (?, ?, 8000, 2)",
                                   {QString("D%1").arg(d), QString("10.0.0.%1").arg(d)})
                    .lastInsertId()
                    .toLongLong();
            deviceIds << device;
        }
        const qint64 group =
            UsersTestEnv::exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)")
                .lastInsertId()
                .toLongLong();
        for (int d = 0; d < 2; ++d) {
            const qint64 gd = UsersTestEnv::exec(
                                  "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                                  "VALUES (?, ?, ?, ?)",
                                  {QString("D%1").arg(d + 1), deviceIds[d], group, d})
                                  .lastInsertId()
                                  .toLongLong();
            // The names run D1c0, D1c1, D2c0, D2c1, and channelIds keeps the new row IDs in that
            // order. NO is quoted because it is an SQL keyword.
            for (int c = 0; c < 2; ++c)
                channelIds << UsersTestEnv::exec(
                                  "INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                  "OrderNum) VALUES (?, ?, ?, ?)",
                                  {QString("D%1c%2").arg(d + 1).arg(c), gd, c, c})
                                  .lastInsertId()
                                  .toLongLong();
        }
        // The users model does not exist yet, so loginAs skips its reload; the models are then
        // built with root already the current user.
        loginAs("root");
        devices = std::make_unique<KVDevicesModel>();
        groups = std::make_unique<KVGroupsModel>();
        users = std::make_unique<KVUsersModel>();
        // The notices object is shared and outlives the world. With context as the receiver the
        // connection ends with the world, so the lambda cannot run on a destroyed one.
        QObject::connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, &context,
                         [this](const QString &text) { toasts << text; });
    }

    ~AccountWorld()
    {
        // The models go in the reverse order of their creation, while the current user is still
        // set.
        users.reset();
        groups.reset();
        devices.reset();
        Model_ServiceLocator::setCurrentUser(nullptr);
    }

    // Switches the current user without asking for a password: the account is loaded anew from the
    // database, then the list is reloaded for it.
    void loginAs(const QString &name)
    {
        SqlConnection conn;
        KVUser *user = KVUserTable::getUserByName(conn, name);
        QVERIFY(user);
        Model_ServiceLocator::setCurrentUser(user);
        if (users)
            users->reload();
    }

    // Returns the model's own object rather than a copy, so a test can hold it across a save and
    // see whether it was changed. Names are compared with case; null means not listed.
    KVUser *listed(const QString &name) const
    {
        for (KVUser *u : users->users())
            if (u->Name == name)
                return u;
        return nullptr;
    }

    // A null or invalid result converts to 0, which is why callers check for an ID above 0.
    static qint64 idOf(const QString &name)
    {
        return UsersTestEnv::scalar("SELECT ID FROM TUser WHERE Name = ?", {name}).toLongLong();
    }

    // "LiveView..LocalPlayBack" of a user's row for a channel as "11111111"; "" without a row.
    static QString channelFlags(qint64 user, qint64 channel)
    {
        QSqlQuery q = UsersTestEnv::exec(
            "SELECT LiveView, PTZControl, Capture, Record, Playback, DownloadRecord, "
            "RemoteRecord, LocalPlayBack FROM TChannelRight WHERE UserID = ? AND "
            "GroupChannelID = ?",
            {user, channel});
        QString out;
        if (q.next())
            for (int i = 0; i < 8; ++i)
                out += q.value(i).toBool() ? '1' : '0';
        return out;
    }

    // Two digits, DeviceConfig then Dualtalk, so "10" grants only the first. No row gives "",
    // which a test can tell from "00".
    static QString deviceFlags(qint64 user, qint64 device)
    {
        QSqlQuery q = UsersTestEnv::exec(
            "SELECT DeviceConfig, Dualtalk FROM TDeviceRight WHERE UserID = ? AND DeviceID = ?",
            {user, device});
        QString out;
        if (q.next())
            for (int i = 0; i < 2; ++i)
                out += q.value(i).toBool() ? '1' : '0';
        return out;
    }

    // Also serves to read one integer column, such as Type; a null result becomes 0.
    static int count(const QString &sql, const QVariantList &values = {})
    {
        return UsersTestEnv::scalar(sql, values).toInt();
    }

    // Call this before reading TOperationLog, since log rows are queued and may not be stored yet.
    static void flushLogs() { KVLogWriter::instance()->wmQuit(); }

    // Sets a stored channel right of a user, inserting the row when needed.
    static void setChannelRow(qint64 user, qint64 channel, const QString &flags)
    {
        // Deleting first makes the insert work with or without an earlier row. The flags must be
        // exactly eight characters, because the insert binds ten values: two IDs and one per flag.
        // Anything but '1' is stored as 0.
        UsersTestEnv::exec("DELETE FROM TChannelRight WHERE UserID = ? AND GroupChannelID = ?",
                           {user, channel});
        QVariantList v{user, channel};
        for (QChar f : flags)
            v << (f == '1' ? 1 : 0);
        UsersTestEnv::exec("INSERT INTO TChannelRight (UserID, GroupChannelID, LiveView, "
                           "PTZControl, Capture, Record, Playback, DownloadRecord, RemoteRecord, "
                           "LocalPlayBack) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           v);
    }

    qint64 rootId = 0;
    QList<qint64> deviceIds;
    // TGroupChannel row IDs, which the channel rights refer to, not the channel numbers 0 and 1.
    QList<qint64> channelIds;
    std::unique_ptr<KVDevicesModel> devices;
    std::unique_ptr<KVGroupsModel> groups;
    std::unique_ptr<KVUsersModel> users;
    QObject context;
    QStringList toasts;
};

// The main function for one test class. The home is prepared before the application object exists,
// and so before a test opens its database. The exit code is nonzero when a test fails. A file
// using this must include QApplication itself.
#define ACCOUNT_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        UsersTestEnv::prepareHome();                                                           \
        QApplication app(argc, argv);                                                          \
        TestClass tc;                                                                          \
        return QTest::qExec(&tc, argc, argv);                                                  \
    }
