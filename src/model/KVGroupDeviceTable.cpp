/*
 * Stores the places of devices in groups as rows of TGroupDevice. An insert hands the new ID to
 * the node, and the update and delete find the row by it. A read returns the nodes of one group in
 * OrderNum order, without parent, bound device or channels; those are added once the caller has
 * taken the nodes over.
 */
#include "KVGroupDeviceTable.h"

#include "VexaLog.h"

#include "KVGroup.h"
#include "KVGroupDevice.h"

bool KVGroupDeviceTable::insertGroupDevice(KVGroupDevice *groupDevice)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral(
        "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, ?)"));
    q.addBindValue(groupDevice->Name);
    q.addBindValue(groupDevice->DeviceID);
    q.addBindValue(groupDevice->GroupID);
    q.addBindValue(int(groupDevice->OrderNum));
    if (!execLogged(q, lcModel))
        return false;
    // Set only after a successful insert, so a refused one does not change the node.
    groupDevice->ID = q.lastInsertId().toLongLong();
    return true;
}

// DeviceID is not written: a row can be renamed, reordered or moved to another group, but keeps
// its device.
bool KVGroupDeviceTable::updateGroupDevice(const KVGroupDevice *groupDevice)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral(
        "UPDATE TGroupDevice SET Name = ?, GroupID = ?, OrderNum = ? WHERE ID = ?"));
    q.addBindValue(groupDevice->Name);
    q.addBindValue(groupDevice->GroupID);
    q.addBindValue(int(groupDevice->OrderNum));
    q.addBindValue(groupDevice->ID);
    return execLogged(q, lcModel);
}

bool KVGroupDeviceTable::deleteGroupDevice(const KVGroupDevice *groupDevice)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("DELETE FROM TGroupDevice WHERE ID = ?"));
    q.addBindValue(groupDevice->ID);
    return execLogged(q, lcModel);
}

SqlRead<QList<KVGroupDevice *>> KVGroupDeviceTable::selectGroupDevices(const KVGroup *group)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("SELECT ID, Name, DeviceID, GroupID, OrderNum FROM TGroupDevice "
                             "WHERE GroupID = ? ORDER BY OrderNum"));
    q.addBindValue(group->ID);
    return readRows(
        q,
        [](const QSqlQuery &row) {
            // The indexes follow the SELECT list. DeviceID is only a number here;
            // KVGroupDevice::loadChannels looks up the device for it.
            auto *gd = new KVGroupDevice;
            gd->ID = row.value(0).toLongLong();
            gd->Name = row.value(1).toString();
            gd->DeviceID = row.value(2).toLongLong();
            gd->GroupID = row.value(3).toLongLong();
            gd->OrderNum = quint16(row.value(4).toUInt());
            return gd;
        },
        lcModel, "TGroupDevice");
}
