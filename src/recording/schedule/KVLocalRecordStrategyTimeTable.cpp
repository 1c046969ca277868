/*
 * Stores and loads week rows, turning the three masks into integers on the way in and back into
 * bit arrays on the way out. No method opens a transaction: the manager puts one around
 * removeOfStrategy and the inserts that follow it, which works because all of them run on the
 * calling thread's connection.
 */
#include "KVLocalRecordStrategyTimeTable.h"

#include "RecordingLog.h"

#include "KVLocalRecordStrategyTime.h"
#include "SqlConnection.h"

namespace {
// Masks go in as 64-bit integers; SQLite keeps all 48 bits.
qint64 stored(const QBitArray &mask)
{
    // 48 bits fit well below the sign bit, so the cast cannot make the number negative.
    return qint64(KVLocalRecordStrategyTime::halfHourMaskToNumber(mask));
}
} // namespace

KVLocalRecordStrategyTime *KVLocalRecordStrategyTimeTable::insert(KVLocalRecordStrategyTime *row)
{
    if (!row)
        return nullptr;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, "
                             "MotionRecord, AlarmRecord, StrategyID) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(row->weekDay);
    q.addBindValue(stored(row->NomalRecord));
    q.addBindValue(stored(row->MotionRecord));
    q.addBindValue(stored(row->AlarmRecord));
    q.addBindValue(row->StrategyID);
    if (!execLogged(q, lcRecording, "local record week row:"))
        return nullptr;
    // An ID of 0 or more marks the row as stored; the manager's saveAllStrategyTimes picks out the
    // rows still at -1.
    row->ID = q.lastInsertId().toLongLong();
    return row;
}

bool KVLocalRecordStrategyTimeTable::removeOfStrategy(qint64 strategyId)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("DELETE FROM TLocalRecordStrategyTime WHERE StrategyID = ?"));
    q.addBindValue(strategyId);
    return execLogged(q, lcRecording, "local record week row:");
}

SqlRead<QList<KVLocalRecordStrategyTime *>> KVLocalRecordStrategyTimeTable::loadAll()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("SELECT ID, weekDay, NomalRecord, MotionRecord, AlarmRecord, "
                             "StrategyID FROM TLocalRecordStrategyTime"));
    return readRows(
        q,
        [](const QSqlQuery &r) {
            // Created without a parent, so whoever takes the list must delete it.
            auto *row = new KVLocalRecordStrategyTime;
            row->ID = r.value(0).toLongLong();
            row->weekDay = r.value(1).toInt();
            // A NULL column converts to 0, which gives a mask with no half hour set.
            row->NomalRecord =
                KVLocalRecordStrategyTime::halfHourMaskFromNumber(r.value(2).toULongLong());
            row->MotionRecord =
                KVLocalRecordStrategyTime::halfHourMaskFromNumber(r.value(3).toULongLong());
            row->AlarmRecord =
                KVLocalRecordStrategyTime::halfHourMaskFromNumber(r.value(4).toULongLong());
            row->StrategyID = r.value(5).toLongLong();
            return row;
        },
        lcRecording, "local record week row:");
}
