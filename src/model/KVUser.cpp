/*
 * Carries one account's data and reads or writes its rights through the table classes, with an
 * SqlConnection local to each call. Both login methods look the row up and then pass through
 * recordLogin, which updates the counters in the object and writes it back. Rights reads return
 * SqlRead rather than a bare list, so callers can tell a failed query from an account without
 * rows.
 */
#include "KVUser.h"

#include "InstallationIni.h"
#include "KVConfig.h"
#include "Model_ServiceLocator.h"
#include "KVChannelRight.h"
#include "KVChannelRightTable.h"
#include "KVDeviceRight.h"
#include "KVDeviceRightTable.h"
#include "KVUserTable.h"
#include "SqlConnection.h"


#include <QDateTime>
#include <QSettings>

KVUser::KVUser(QObject *parent)
    : QObject(parent)
{
}

// Copies the account fields only; the QObject parent and signal connections stay as they were.
// Null or the object itself changes nothing.
void KVUser::copyFrom(const KVUser *other)
{
    if (!other || other == this)
        return;
    ID = other->ID;
    Name = other->Name;
    Password = other->Password;
    Type = other->Type;
    ParentUserID = other->ParentUserID;
    LoginTimes = other->LoginTimes;
    LastLoginTime = other->LastLoginTime;
}

QString KVUser::autoSuperUserName()
{
    return QStringLiteral("admin");
}

QString KVUser::defaultSuperPassword()
{
    return InstallationIni::open()
        ->value(QStringLiteral("installation/default_super_password"))
        .toString();
}

// Without a config object the three-level names are used.
QString KVUser::typeName() const
{
    const KVConfig *config = Model_ServiceLocator::getConfig();
    return typeName(Type, config && config->m_twoLevelPermission.boolValue());
}

// Two levels hide the difference between Administrator and Operator: type 1 reads "User" with
// twoLevels set and "Administrator" without. A number above 2 gives "Type Error" either way.
QString KVUser::typeName(int type, bool twoLevels)
{
    if (twoLevels) {
        switch (type) {
        case SuperUser:
            return QStringLiteral("Admin");
        case Administrator:
        case Operator:
            return QStringLiteral("User");
        default:
            return QStringLiteral("Type Error");
        }
    }
    switch (type) {
    case SuperUser:
        return QStringLiteral("SuperUser");
    case Administrator:
        return QStringLiteral("Administrator");
    case Operator:
        return QStringLiteral("Operator");
    default:
        return QStringLiteral("Type Error");
    }
}

namespace {
// A null user passes through and nothing is written, so a login that found no account changes no
// counter. Otherwise the fields are set before updateUser, which is handed the object to store: a
// LoginTimes of 4 goes in as 5.
KVUser *recordLogin(SqlConnection &conn, KVUser *user)
{
    if (!user)
        return nullptr;
    user->LastLoginTime = QDateTime::currentDateTime().toString(QStringLiteral(
        "yyyy-MM-dd HH:mm:ss"));
    user->LoginTimes += 1;
    // A legacy row still holding the typed password gets its digest with this write.
    KVUserTable::updateUser(conn, user);
    return user;
}
} // namespace

KVUser *KVUser::authenticate(const QString &name, const QString &password)
{
    SqlConnection conn;
    return recordLogin(conn, KVUserTable::getUser(conn, name, password));
}

KVUser *KVUser::authenticateStored(const QString &name)
{
    SqlConnection conn;
    return recordLogin(conn, KVUserTable::getUserByName(conn, name));
}

// Looks the parent up anew on every call, so a changed ParentUserID counts at once.
KVUser *KVUser::parentUser() const
{
    SqlConnection conn;
    return KVUserTable::getUserById(conn, ParentUserID);
}

SqlRead<QList<KVChannelRight *>> KVUser::channelRights() const
{
    SqlConnection conn;
    return KVChannelRightTable::channelRights(conn, this);
}

SqlRead<QList<KVDeviceRight *>> KVUser::deviceRights() const
{
    SqlConnection conn;
    return KVDeviceRightTable::deviceRights(conn, this);
}

bool KVUser::saveChannelRights(const QList<KVChannelRight *> &rights) const
{
    SqlConnection conn;
    return KVChannelRightTable::saveRights(conn, this, rights);
}

bool KVUser::saveDeviceRights(const QList<KVDeviceRight *> &rights) const
{
    SqlConnection conn;
    return KVDeviceRightTable::saveRights(conn, this, rights);
}
