#pragma once

#include "SqlRead.h"

#include <QList>
#include <QObject>
#include <QString>

class KVChannelRight;
class KVDeviceRight;

// One local account, a TUser row. Password holds the stored form (a digest) once the user has
// been read from or written to the database; callers may put a typed password there before an
// add or a modify, and the write replaces it with its digest.
class KVUser : public QObject
{
    Q_OBJECT
public:
    enum UserType : quint8 { SuperUser = 0, Administrator = 1, Operator = 2 };

    explicit KVUser(QObject *parent = nullptr);

    void copyFrom(const KVUser *other);
    QString typeName() const;
    static QString typeName(int type, bool twoLevels);

    // The super user that start-up creates by itself when "function-customize/auto_create_super"
    // is on. It gets no exemption anywhere: it must choose a password before first use.
    static QString autoSuperUserName();
    // The installation's default super-user password ("default.ini", never compiled in).
    static QString defaultSuperPassword();

    bool isSuperUser() const { return Type == SuperUser; }

    // Looks the user up by name and password; on success stores the new login counters
    // (and the digest of a legacy clear password) before anybody decides anything.
    static KVUser *authenticate(const QString &name, const QString &password);
    // The same for a stored account taken without its password (the automatic login).
    static KVUser *authenticateStored(const QString &name);

    KVUser *parentUser() const;
    SqlRead<QList<KVChannelRight *>> channelRights() const;
    SqlRead<QList<KVDeviceRight *>> deviceRights() const;
    bool saveChannelRights(const QList<KVChannelRight *> &rights) const;
    bool saveDeviceRights(const QList<KVDeviceRight *> &rights) const;

    qint64 ID = 0;
    QString Name;
    QString Password;
    quint8 Type = Operator;
    qint64 ParentUserID = -1;
    qint64 LoginTimes = 0;
    QString LastLoginTime;
};
