/*
 * Reads and writes device rights by handing KVRightRows a table description, the user's ID and
 * pointers to the members that hold the key and the flags. saveRights() runs saveRightsRows()
 * inside a transaction of its own.
 */
#include "KVDeviceRightTable.h"

#include "KVDeviceRight.h"
#include "KVRightRows.h"
#include "KVUser.h"
#include "SqlConnection.h"

namespace {
// Same order as the flag columns in deviceRightTable(); a new right needs an entry at the same
// place in both.
bool KVDeviceRight::*const kDeviceFlags[] = {&KVDeviceRight::DeviceConfig,
                                             &KVDeviceRight::Dualtalk};

const KVRightRows::Table &deviceRightTable()
{
    static const KVRightRows::Table t{QStringLiteral("TDeviceRight"),
                                      QStringLiteral("DeviceID"),
                                      {QStringLiteral("DeviceConfig"),
                                       QStringLiteral("Dualtalk")}};
    return t;
}
} // namespace

SqlRead<QList<KVDeviceRight *>> KVDeviceRightTable::deviceRights(SqlConnection &conn,
                                                                const KVUser *user)
{
    return KVRightRows::load(conn, deviceRightTable(), user->ID, &KVDeviceRight::DeviceID,
                             kDeviceFlags);
}

bool KVDeviceRightTable::saveRights(SqlConnection &conn, const KVUser *user,
                                    const QList<KVDeviceRight *> &rights)
{
    return KVRightRows::inTransaction(
        conn, [&] { return saveRightsRows(conn, user, rights); }, "device rights save");
}

// Opens no transaction itself, so a caller can make it part of a larger one.
bool KVDeviceRightTable::saveRightsRows(SqlConnection &conn, const KVUser *user,
                                        const QList<KVDeviceRight *> &rights)
{
    return KVRightRows::saveEach(conn, deviceRightTable(), user->ID, rights,
                                 &KVDeviceRight::DeviceID, kDeviceFlags);
}
