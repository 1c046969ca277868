#include "KVLocalRecordScheduleTable.h"

#include "VexaLog.h"

#include "SqlConnection.h"

bool KVLocalRecordScheduleTable::deleteAll()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("DELETE FROM TLocalRecordSchedule"));
    return execLogged(q, lcModel);
}

bool KVLocalRecordScheduleTable::insert(qint64 channelId, qint64 strategyId, bool isChecked,
                                        bool isStart)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, "
                             "IsChecked, IsStart) VALUES (?, ?, ?, ?)"));
    q.addBindValue(channelId);
    q.addBindValue(strategyId);
    q.addBindValue(isChecked ? 1 : 0);
    q.addBindValue(isStart ? 1 : 0);
    return execLogged(q, lcModel);
}

QList<KVLocalRecordSchedule> KVLocalRecordScheduleTable::selectAll()
{
    QList<KVLocalRecordSchedule> rows;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral(
        "SELECT ChannelID, StrategyID, IsChecked, IsStart FROM TLocalRecordSchedule"));
    if (!execLogged(q, lcModel))
        return rows;
    while (q.next()) {
        KVLocalRecordSchedule r;
        r.ChannelID = q.value(0).toLongLong();
        r.StrategyID = q.value(1).toLongLong();
        r.IsChecked = q.value(2).toInt() != 0;
        r.IsStart = q.value(3).toInt() != 0;
        rows.append(r);
    }
    return rows;
}

bool KVChannelAlarmStrategyTable::deleteAll()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("DELETE FROM TChannelAlarmStrategy"));
    return execLogged(q, lcModel);
}

bool KVChannelAlarmStrategyTable::insert(qint64 channelId, qint64 strategyId)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral(
        "INSERT INTO TChannelAlarmStrategy (ChannelID, StrategyID) VALUES (?, ?)"));
    q.addBindValue(channelId);
    q.addBindValue(strategyId);
    return execLogged(q, lcModel);
}

QList<KVChannelAlarmStrategy> KVChannelAlarmStrategyTable::selectAll()
{
    QList<KVChannelAlarmStrategy> rows;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy"));
    if (!execLogged(q, lcModel))
        return rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
    return rows;
}
