#pragma once

#include "SqlRead.h"

#include <QList>

class KVDeviceRight;
class KVUser;
class SqlConnection;

// TDeviceRight: at most one row per user and device, kept so by the writer.
class KVDeviceRightTable
{
public:
    static SqlRead<QList<KVDeviceRight *>> deviceRights(SqlConnection &conn, const KVUser *user);
    // All-or-nothing over the whole list and the restriction of the user's direct children.
    static bool saveRights(SqlConnection &conn, const KVUser *user,
                           const QList<KVDeviceRight *> &rights);
    static bool saveRightsRows(SqlConnection &conn, const KVUser *user,
                               const QList<KVDeviceRight *> &rights);
};
