/*
 * Stores and loads the channels of virtual devices as rows of TVirtualChannel. Each statement
 * opens its own SqlConnection and binds its values by position. The writes run through
 * runVirtualChannelQuery(), while the select hands its query to readRows(). insertAllOfDevice()
 * calls insert() once per channel, so a device's channels are stored one by one and not in a
 * single statement.
 */
#include "KVVirtualChannelTable.h"

#include "VexaLog.h"

#include "KVDevice.h"
#include "KVVirtualChannel.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QVariant>

static bool runVirtualChannelQuery(QSqlQuery &query, const char *what)
{
    if (execPrepared(query))
        return true;
    qCDebug(lcModel) << "TVirtualChannel" << what << "failed:" << query.lastError().text();
    return false;
}

// The values must stand in the order of the question marks in sql, since they are bound by
// position: {RowNo, ID} fits "SET RowNo = ? WHERE ID = ?".
static bool runOne(const char *sql, const QVariantList &values, const char *what)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QString::fromLatin1(sql));
    for (const QVariant &v : values)
        q.addBindValue(v);
    return runVirtualChannelQuery(q, what);
}

bool KVVirtualChannelTable::insert(KVVirtualChannel *channel)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare("INSERT INTO TVirtualChannel (VirtualDeviceID, RealDeviceID, ChannelNo, RowNo) "
              "VALUES (?, ?, ?, ?)");
    q.addBindValue(channel->VirtualDeviceID);
    q.addBindValue(channel->RealDeviceID);
    q.addBindValue(channel->ChannelNo);
    q.addBindValue(channel->RowNo);
    if (!runVirtualChannelQuery(q, "insert"))
        return false;
    // The channel takes its row's key only after the insert worked; updateRowNo() and remove()
    // find the row by it.
    channel->ID = q.lastInsertId().toLongLong();
    return true;
}

bool KVVirtualChannelTable::updateRowNo(const KVVirtualChannel *channel)
{
    return runOne("UPDATE TVirtualChannel SET RowNo = ? WHERE ID = ?",
                  {channel->RowNo, channel->ID}, "update");
}

bool KVVirtualChannelTable::remove(const KVVirtualChannel *channel)
{
    return runOne("DELETE FROM TVirtualChannel WHERE ID = ?", {channel->ID}, "delete");
}

bool KVVirtualChannelTable::removeAllOfDevice(const KVDevice *device)
{
    return runOne("DELETE FROM TVirtualChannel WHERE VirtualDeviceID = ?", {device->ID},
                  "delete of a device");
}

bool KVVirtualChannelTable::insertAllOfDevice(const KVDevice *device)
{
    // Every channel is tried, so one bad row loses no other; the caller learns of the failure.
    bool all = true;
    const QList<KVVirtualChannel *> channels = device->virtualChannels();
    for (int i = 0; i < channels.size(); ++i) {
        channels[i]->RowNo = i;
        // insert() stands left of && so that it runs even after an earlier failure; the other way
        // round the first false would skip the remaining channels.
        all = insert(channels[i]) && all;
    }
    return all;
}

SqlRead<QList<KVVirtualChannel *>> KVVirtualChannelTable::selectOfDevice(const KVDevice *device)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare("SELECT ID, VirtualDeviceID, RealDeviceID, ChannelNo, RowNo FROM TVirtualChannel "
              "WHERE VirtualDeviceID = ? ORDER BY RowNo ASC");
    q.addBindValue(device->ID);
    return readRows(
        q,
        [](const QSqlQuery &row) {
            // The value numbers follow the column order of the SELECT, so a column added in the
            // middle shifts those after it.
            auto *channel = new KVVirtualChannel;
            channel->ID = row.value(0).toLongLong();
            channel->VirtualDeviceID = row.value(1).toLongLong();
            channel->RealDeviceID = row.value(2).toLongLong();
            channel->ChannelNo = row.value(3).toInt();
            channel->RowNo = row.value(4).toInt();
            return channel;
        },
        lcModel, "TVirtualChannel select failed:");
}
