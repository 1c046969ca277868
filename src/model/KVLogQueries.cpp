/*
 * Turns model pointers into a plain filter of IDs and passes it to the overloads of the same names
 * that take a KVLogFilter. The filter also records whose rows may be seen: those of a given user,
 * or else those open to the logged-in viewer. All three selects go through logFilterFor, so a
 * change of the visibility rule there reaches every kind of log.
 */
#include "KVLogQueries.h"

#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogTables.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"

KVLogFilter logFilterFor(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                      const KVGroupChannel *channel, int code, const QDateTime &from,
                      const QDateTime &to)
{
    KVLogFilter f;
    // A given user takes precedence, and the viewer fields then keep their defaults: the current
    // user is not looked up at all.
    if (user) {
        f.userId = user->ID;
    } else if (const KVUser *viewer = Model_ServiceLocator::getCurrentUser()) {
        f.viewerId = viewer->ID;
        f.viewerIsSuper = viewer->isSuperUser();
    } else {
        // Nobody logged in sees nobody's rows.
        f.viewerId = -1;
        f.viewerIsSuper = false;
    }
    // A place that was not given becomes -1, since the filter carries numbers and cannot hold a
    // null.
    f.groupId = group ? group->ID : -1;
    f.groupDeviceId = groupDevice ? groupDevice->ID : -1;
    f.channelId = channel ? channel->ID : -1;
    f.code = code;
    f.from = from;
    f.to = to;
    return f;
}

LogRows selectSystemLogs(SqlConnection &conn, const KVUser *user, int code,
                         const QDateTime &from, const QDateTime &to)
{
    return selectSystemLogs(conn, logFilterFor(user, nullptr, nullptr, nullptr, code, from, to));
}

LogRows selectOperationLogs(SqlConnection &conn, const KVUser *user, const KVGroup *group,
                            const KVGroupDevice *groupDevice, const KVGroupChannel *channel,
                            int code, const QDateTime &from, const QDateTime &to)
{
    return selectOperationLogs(conn,
                               logFilterFor(user, group, groupDevice, channel, code, from, to));
}

LogRows selectAlarmLogs(SqlConnection &conn, const KVUser *user, const KVGroup *group,
                        const KVGroupDevice *groupDevice, const KVGroupChannel *channel, int code,
                        const QDateTime &from, const QDateTime &to)
{
    return selectAlarmLogs(conn, logFilterFor(user, group, groupDevice, channel, code, from, to));
}

int logLocationLevel(const KVGroup *group, const KVGroupDevice *groupDevice,
                     const KVGroupChannel *channel)
{
    // The explicit null tests pick the overload that takes three bools. Passing the pointers
    // themselves would match this function again and recurse without end.
    return logLocationLevel(group != nullptr, groupDevice != nullptr, channel != nullptr);
}
