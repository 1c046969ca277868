/*
 * Stores the groups, the top level of the tree, as rows of TGroup. An insert gives the group its
 * ID, which the update and delete rely on. A read returns the groups in their saved order and
 * without contents; KVGroupsModel::takeGroups adopts them and has them load their devices.
 */
#include "KVGroupTable.h"

#include "VexaLog.h"

#include "KVGroup.h"

bool KVGroupTable::insertGroup(KVGroup *group)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES (?, ?)"));
    q.addBindValue(group->Name);
    q.addBindValue(int(group->OrderNum));
    if (!execLogged(q, lcModel))
        return false;
    // Without this ID a later update or delete would not find the row, so it is set as soon as the
    // insert has succeeded.
    group->ID = q.lastInsertId().toLongLong();
    return true;
}

bool KVGroupTable::updateGroup(const KVGroup *group)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("UPDATE TGroup SET Name = ?, OrderNum = ? WHERE ID = ?"));
    q.addBindValue(group->Name);
    q.addBindValue(int(group->OrderNum));
    q.addBindValue(group->ID);
    return execLogged(q, lcModel);
}

bool KVGroupTable::deleteGroup(const KVGroup *group)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("DELETE FROM TGroup WHERE ID = ?"));
    q.addBindValue(group->ID);
    return execLogged(q, lcModel);
}

SqlRead<QList<KVGroup *>> KVGroupTable::selectGroups()
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("SELECT ID, Name, OrderNum FROM TGroup ORDER BY OrderNum"));
    return readRows(
        q,
        [](const QSqlQuery &row) {
            auto *g = new KVGroup;
            g->ID = row.value(0).toLongLong();
            g->Name = row.value(1).toString();
            g->OrderNum = quint16(row.value(2).toUInt());
            return g;
        },
        lcModel, "TGroup");
}
