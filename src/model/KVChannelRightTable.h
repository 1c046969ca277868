#pragma once

#include "SqlRead.h"

#include <QList>

class KVChannelRight;
class KVUser;
class SqlConnection;

// TChannelRight: at most one row per user and group channel, kept so by the writer.
class KVChannelRightTable
{
public:
    static SqlRead<QList<KVChannelRight *>> channelRights(SqlConnection &conn, const KVUser *user);
    // All-or-nothing over the whole list and the restriction of the user's direct children.
    static bool saveRights(SqlConnection &conn, const KVUser *user,
                           const QList<KVChannelRight *> &rights);
    static bool saveRightsRows(SqlConnection &conn, const KVUser *user,
                               const QList<KVChannelRight *> &rights);
};
