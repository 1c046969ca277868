/*
 * Maps strategies to rows of TLocalRecordStrategy, one prepared statement per call with its values
 * bound in placeholder order. Each method gets its query from a SqlConnection of its own;
 * execLogged turns the outcome into the returned bool, while loadAll gives readRows a lambda that
 * builds one object per row. The ID that insert writes back is what update and remove later find
 * the row by.
 */
#include "KVLocalRecordStrategyTable.h"

#include "RecordingLog.h"

#include "KVLocalRecordStrategy.h"
#include "SqlConnection.h"

bool KVLocalRecordStrategyTable::insert(KVLocalRecordStrategy *strategy)
{
    if (!strategy)
        return false;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordStrategy (Name, LocalRecordStreamType, "
                             "SwitchFileTime) VALUES (?, ?, ?)"));
    q.addBindValue(strategy->Name);
    q.addBindValue(strategy->LocalRecordStreamType);
    q.addBindValue(strategy->SwitchFileTime);
    if (!execLogged(q, lcRecording, "local record strategy:"))
        return false;
    // Reached only after a successful insert: a refused one leaves the strategy's ID as it was.
    strategy->ID = q.lastInsertId().toLongLong();
    return true;
}

bool KVLocalRecordStrategyTable::remove(qint64 id)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("DELETE FROM TLocalRecordStrategy WHERE ID = ?"));
    q.addBindValue(id);
    return execLogged(q, lcRecording, "local record strategy:");
}

bool KVLocalRecordStrategyTable::update(const KVLocalRecordStrategy *strategy)
{
    if (!strategy)
        return false;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("UPDATE TLocalRecordStrategy SET Name = ?, "
                             "LocalRecordStreamType = ?, SwitchFileTime = ? WHERE ID = ?"));
    q.addBindValue(strategy->Name);
    q.addBindValue(strategy->LocalRecordStreamType);
    q.addBindValue(strategy->SwitchFileTime);
    q.addBindValue(strategy->ID);
    return execLogged(q, lcRecording, "local record strategy:");
}

SqlRead<QList<KVLocalRecordStrategy *>> KVLocalRecordStrategyTable::loadAll()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral(
        "SELECT ID, Name, LocalRecordStreamType, SwitchFileTime FROM TLocalRecordStrategy"));
    return readRows(
        q,
        [](const QSqlQuery &row) {
            // Allocated here and handed over with the list: whoever takes the list must delete it,
            // as the manager does.
            auto *s = new KVLocalRecordStrategy;
            s->ID = row.value(0).toLongLong();
            s->Name = row.value(1).toString();
            // The cast keeps the low 16 bits: a stored 65537 would come back as 1.
            s->LocalRecordStreamType = quint16(row.value(2).toUInt());
            s->SwitchFileTime = quint16(row.value(3).toUInt());
            return s;
        },
        lcRecording, "local record strategy:");
}
