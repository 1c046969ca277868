/*
 * Stores the channels of group devices as rows of TGroupChannel. An insert gives the channel the
 * ID by which the updates and the delete find its row, so a channel has to be inserted or read
 * before it can be changed. A read builds parentless channels for one group device in OrderNum
 * order, and KVGroupDevice::loadChannels then adopts them and binds them to a device. Failures
 * come back as false, or inside the SqlRead.
 */
#include "KVGroupChannelTable.h"

#include "VexaLog.h"

#include "KVGroupChannel.h"
#include "KVGroupDevice.h"

bool KVGroupChannelTable::insertChannel(KVGroupChannel *channel)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral(
        "INSERT INTO TGroupChannel (Name, GroupDeviceID, NO, StreamType, StreamContent, "
        "StreamProtocol, OrderNum, VirtualChID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The placeholders are filled by position, so these calls must keep the order of the column
    // list above.
    q.addBindValue(channel->Name);
    q.addBindValue(channel->GroupDeviceID);
    q.addBindValue(int(channel->NO));
    q.addBindValue(int(channel->StreamType));
    q.addBindValue(int(channel->StreamContent));
    q.addBindValue(int(channel->StreamProtocol));
    q.addBindValue(int(channel->OrderNum));
    q.addBindValue(qint64(channel->VirtualChID));
    if (!execLogged(q, lcModel))
        return false;
    // Reached only after a successful insert: a refused one leaves the ID as it was.
    channel->ID = q.lastInsertId().toLongLong();
    return true;
}

// NO is left out on purpose of the rule that a virtual device's channels carry their source's
// number in memory (see KVGroupDevice::bindChannelsToDevice): a renumbering by
// KVGroupsModel::writeOrderNumbers must not put that number in the row.
bool KVGroupChannelTable::updateChannel(const KVGroupChannel *channel)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral(
        "UPDATE TGroupChannel SET Name = ?, StreamType = ?, StreamContent = ?, "
        "StreamProtocol = ?, OrderNum = ?, VirtualChID = ? WHERE ID = ?"));
    q.addBindValue(channel->Name);
    q.addBindValue(int(channel->StreamType));
    q.addBindValue(int(channel->StreamContent));
    q.addBindValue(int(channel->StreamProtocol));
    q.addBindValue(int(channel->OrderNum));
    q.addBindValue(qint64(channel->VirtualChID));
    q.addBindValue(channel->ID);
    return execLogged(q, lcModel);
}

bool KVGroupChannelTable::updateChannelNo(const KVGroupChannel *channel)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("UPDATE TGroupChannel SET NO = ?, Name = ? WHERE ID = ?"));
    q.addBindValue(int(channel->NO));
    q.addBindValue(channel->Name);
    q.addBindValue(channel->ID);
    return execLogged(q, lcModel);
}

bool KVGroupChannelTable::deleteChannel(const KVGroupChannel *channel)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("DELETE FROM TGroupChannel WHERE ID = ?"));
    q.addBindValue(channel->ID);
    return execLogged(q, lcModel);
}

SqlRead<QList<KVGroupChannel *>>
KVGroupChannelTable::selectChannels(const KVGroupDevice *groupDevice)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral(
        "SELECT ID, Name, GroupDeviceID, NO, StreamType, StreamContent, StreamProtocol, "
        "OrderNum, VirtualChID FROM TGroupChannel WHERE GroupDeviceID = ? ORDER BY OrderNum"));
    q.addBindValue(groupDevice->ID);
    return readRows(
        q,
        [](const QSqlQuery &row) {
            // The caller owns these channels until it sets a parent. The value indexes follow the
            // SELECT list, so both change together.
            auto *ch = new KVGroupChannel;
            ch->ID = row.value(0).toLongLong();
            ch->Name = row.value(1).toString();
            ch->GroupDeviceID = row.value(2).toLongLong();
            ch->NO = quint16(row.value(3).toUInt());
            ch->StreamType = quint16(row.value(4).toUInt());
            ch->StreamContent = quint16(row.value(5).toUInt());
            ch->StreamProtocol = quint16(row.value(6).toUInt());
            ch->OrderNum = quint16(row.value(7).toUInt());
            ch->VirtualChID = row.value(8).toULongLong();
            return ch;
        },
        lcModel, "TGroupChannel");
}
