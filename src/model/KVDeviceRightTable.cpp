#include "KVDeviceRightTable.h"

#include "KVDeviceRight.h"
#include "KVRightRows.h"
#include "KVUser.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
bool KVDeviceRight::*const kFlags[] = {&KVDeviceRight::DeviceConfig, &KVDeviceRight::Dualtalk};

const KVRightRows::Table &table()
{
    static const KVRightRows::Table t{QStringLiteral("TDeviceRight"),
                                      QStringLiteral("DeviceID"),
                                      {QStringLiteral("DeviceConfig"),
                                       QStringLiteral("Dualtalk")}};
    return t;
}
} // namespace

QList<KVDeviceRight *> KVDeviceRightTable::deviceRights(SqlConnection &conn, const KVUser *user)
{
    QList<KVDeviceRight *> out;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT UserID, DeviceID, DeviceConfig, Dualtalk FROM TDeviceRight "
                             "WHERE UserID = ?"));
    q.addBindValue(user->ID);
    if (!q.exec()) {
        qDebug() << "TDeviceRight read failed:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        auto *r = new KVDeviceRight;
        r->UserID = q.value(0).toLongLong();
        r->DeviceID = q.value(1).toLongLong();
        KVRightRows::readFlags(q, 2, *r, kFlags);
        out << r;
    }
    return out;
}

bool KVDeviceRightTable::saveRights(SqlConnection &conn, const KVUser *user,
                                    const QList<KVDeviceRight *> &rights)
{
    return KVRightRows::inTransaction(
        conn, [&] { return saveRightsRows(conn, user, rights); }, "device rights save");
}

bool KVDeviceRightTable::saveRightsRows(SqlConnection &conn, const KVUser *user,
                                        const QList<KVDeviceRight *> &rights)
{
    for (const KVDeviceRight *r : rights) {
        if (!r)
            continue;
        if (!KVRightRows::save(conn, table(), user->ID, r->DeviceID,
                               KVRightRows::flagsOf(*r, kFlags)))
            return false;
    }
    return true;
}
