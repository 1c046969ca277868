#include "KVLocalRecordScheduleTable.h"

#include "VexaLog.h"

#include "SqlConnection.h"

namespace {
// Deletes the channel's rows of an assignment table, then inserts one row with the values
// when there are any. The table may hold several rows of a channel (a rowid table without
// keys); all of them give way to the one written. Both happen or neither: a channel never loses
// its row to an insert that failed.
bool replaceChannelRows(const char *table, qint64 channelId, const QVariantList &columnsAfter,
                        const QString &insertSql)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    if (!q.exec(QStringLiteral("SAVEPOINT channel_rows"))) {
        qCDebug(lcModel) << table << sqlErrorText(q);
        return false;
    }
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE ChannelID = ?").arg(QLatin1String(table)));
    q.addBindValue(channelId);
    bool ok = execLogged(q, lcModel, table);
    if (ok && !columnsAfter.isEmpty()) {
        q.prepare(insertSql);
        q.addBindValue(channelId);
        for (const QVariant &v : columnsAfter)
            q.addBindValue(v);
        ok = execLogged(q, lcModel, table);
    }
    if (!ok)
        q.exec(QStringLiteral("ROLLBACK TO channel_rows"));
    if (!q.exec(QStringLiteral("RELEASE channel_rows"))) {
        // Only the outermost savepoint commits, so only then can its release fail; the
        // transaction it began must not stay open.
        qCDebug(lcModel) << table << sqlErrorText(q);
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return ok;
}
} // namespace

bool KVLocalRecordScheduleTable::setChannel(qint64 channelId, qint64 strategyId, bool isChecked,
                                            bool isStart)
{
    const QVariantList values = strategyId == -1
        ? QVariantList()
        : QVariantList{strategyId, isChecked ? 1 : 0, isStart ? 1 : 0};
    return replaceChannelRows("TLocalRecordSchedule", channelId, values,
                              QStringLiteral("INSERT INTO TLocalRecordSchedule (ChannelID, "
                                             "StrategyID, IsChecked, IsStart) "
                                             "VALUES (?, ?, ?, ?)"));
}

SqlRead<QList<KVLocalRecordSchedule>> KVLocalRecordScheduleTable::selectAll()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral(
        "SELECT ChannelID, StrategyID, IsChecked, IsStart FROM TLocalRecordSchedule"));
    return readRows(
        q,
        [](const QSqlQuery &row) {
            KVLocalRecordSchedule r;
            r.ChannelID = row.value(0).toLongLong();
            r.StrategyID = row.value(1).toLongLong();
            r.IsChecked = row.value(2).toInt() != 0;
            r.IsStart = row.value(3).toInt() != 0;
            return r;
        },
        lcModel, "TLocalRecordSchedule");
}

bool KVChannelAlarmStrategyTable::setChannel(qint64 channelId, qint64 strategyId)
{
    const QVariantList values = strategyId == -1 ? QVariantList() : QVariantList{strategyId};
    return replaceChannelRows("TChannelAlarmStrategy", channelId, values,
                              QStringLiteral("INSERT INTO TChannelAlarmStrategy (ChannelID, "
                                             "StrategyID) VALUES (?, ?)"));
}

SqlRead<QList<KVChannelAlarmStrategy>> KVChannelAlarmStrategyTable::selectAll()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("SELECT ChannelID, StrategyID FROM TChannelAlarmStrategy"));
    return readRows(
        q,
        [](const QSqlQuery &row) {
            return KVChannelAlarmStrategy{row.value(0).toLongLong(), row.value(1).toLongLong()};
        },
        lcModel, "TChannelAlarmStrategy");
}
