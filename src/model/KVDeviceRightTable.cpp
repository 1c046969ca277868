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
        r->DeviceConfig = q.value(2).toLongLong() != 0;
        r->Dualtalk = q.value(3).toLongLong() != 0;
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
                               {r->DeviceConfig, r->Dualtalk}))
            return false;
    }
    return true;
}
