/*
 * Deletes a removed channel's hot-spot rows from the database, then drops its entry from the maps
 * model.
 */
#include "EmapChannelRemovals.h"

#include "KVEMapsModel.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QSqlQuery>
#include <QVariant>

void EmapChannelRemovals::channelRemoved(qint64 channelId)
{
    removeHotSpotRows(channelId);
    // Without a maps model only the rows are dealt with; -1 clears the channel's whole list at
    // once.
    if (KVEMapsModel *maps = Model_ServiceLocator::getEMapsModel())
        maps->removeChannelEmap(int(channelId), -1);
}

bool EmapChannelRemovals::removeHotSpotRows(qint64 channelId)
{
    SqlConnection connection;
    QSqlQuery &q = connection.query();
    if (!q.prepare(QStringLiteral("DELETE FROM TEmapObject WHERE Type = 0 AND ChannelID = ?")))
        return false;
    q.addBindValue(channelId);
    return execPrepared(q);
}
