#pragma once

#include "KVLogTables.h"

#include <QDateTime>
#include <QList>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVLogStruct;
class KVUser;
class SqlConnection;

// The log queries in the terms of the model: a user or null, and a place in the group tree.
// With no user given, a logged-in user other than the super user sees its own rows and those
// of the users whose parent it is. The caller owns the returned records; newest first. A
// read that failed, also part way, is a failed read (LogRows), never the rows before it.
LogRows selectSystemLogs(SqlConnection &conn, const KVUser *user, int code,
                         const QDateTime &from, const QDateTime &to);
LogRows selectOperationLogs(SqlConnection &conn, const KVUser *user, const KVGroup *group,
                            const KVGroupDevice *groupDevice, const KVGroupChannel *channel,
                            int code, const QDateTime &from, const QDateTime &to);
LogRows selectAlarmLogs(SqlConnection &conn, const KVUser *user, const KVGroup *group,
                        const KVGroupDevice *groupDevice, const KVGroupChannel *channel, int code,
                        const QDateTime &from, const QDateTime &to);
// The filter of a search in those terms; `code` is the log's type code.
KVLogFilter logFilterFor(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                         const KVGroupChannel *channel, int code, const QDateTime &from,
                         const QDateTime &to);
// 1, 2, 4, 5 for the places a query can name; 6 for any other combination.
int logLocationLevel(const KVGroup *group, const KVGroupDevice *groupDevice,
                     const KVGroupChannel *channel);
