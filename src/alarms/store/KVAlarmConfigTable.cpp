/*
 * Moves linkage configurations between memory and their table, with one row per configuration
 * object. Insert and update share one helper for the eight editable settings and add the
 * identifying values around it, so the placeholder order in both statements has to match the order
 * of the binding calls. Reading converts the stored integers back into the flags that writing
 * turned into 0 or 1.
 */
#include "KVAlarmConfigTable.h"

#include "KVAlarmConfig.h"
#include "SqlConnection.h"
#include "VexaLog.h"

#include <QSqlError>
#include <QVariant>

namespace {

// The linkage settings, in the column order both the insert and the update name them.
void bindSettings(QSqlQuery &q, const KVAlarmConfig *config)
{
    // Binding is positional: a setting added, dropped or moved here needs the same change in both
    // SQL statements, or later values land in the wrong columns.
    q.addBindValue(int(config->TriggerCapture));
    q.addBindValue(int(config->TriggerRecord));
    q.addBindValue(config->TriggerRecordTime);
    q.addBindValue(int(config->TriggerPopup));
    q.addBindValue(config->TriggerPopupTime);
    q.addBindValue(int(config->TriggerSound));
    // Qt binds a null QString as SQL NULL, so a path that was never set is written as empty text
    // instead.
    q.addBindValue(config->SoundFilePath.isNull() ? QStringLiteral("") : config->SoundFilePath);
    q.addBindValue(config->CapturePicCount);
}

} // namespace

bool KVAlarmConfigTable::insert(SqlConnection &conn, KVAlarmConfig *config)
{
    QSqlQuery &q = conn.query();
    if (!q.prepare(QStringLiteral(
            "INSERT INTO TAlarmConfig (StrategyID, TriggerCapture, TriggerRecord, "
            "TriggerRecordTime, TriggerPopup, TriggerPopupTime, TriggerSound, SoundFilePath, "
            "CapturePicCount, AlarmType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        qCDebug(lcAlarms) << "alarm configuration insert:" << q.lastError().text();
        return false;
    }
    // The strategy takes placeholder 1, the shared settings 2 to 9 and the alarm kind 10, as the
    // column list names them.
    q.addBindValue(config->StrategyID);
    bindSettings(q, config);
    q.addBindValue(config->AlarmType);
    if (!execPrepared(q)) {
        qCDebug(lcAlarms) << "alarm configuration insert:" << q.lastError().text();
        return false;
    }
    config->ID = q.lastInsertId().toLongLong();
    return true;
}

// The row is found by strategy and kind, not by the configuration's ID, so the ID plays no part
// here. Neither key is changed by the update.
bool KVAlarmConfigTable::update(SqlConnection &conn, const KVAlarmConfig *config)
{
    QSqlQuery &q = conn.query();
    if (!q.prepare(QStringLiteral(
            "UPDATE TAlarmConfig SET TriggerCapture = ?, TriggerRecord = ?, "
            "TriggerRecordTime = ?, TriggerPopup = ?, TriggerPopupTime = ?, TriggerSound = ?, "
            "SoundFilePath = ?, CapturePicCount = ? WHERE StrategyID = ? AND AlarmType = ?"))) {
        qCDebug(lcAlarms) << "alarm configuration update:" << q.lastError().text();
        return false;
    }
    bindSettings(q, config);
    // The settings fill placeholders 1 to 8, so the two keys of the WHERE clause must be bound
    // after them, as 9 and 10.
    q.addBindValue(config->StrategyID);
    q.addBindValue(config->AlarmType);
    if (!execPrepared(q)) {
        qCDebug(lcAlarms) << "alarm configuration update:" << q.lastError().text();
        return false;
    }
    // A row gone (or skipped by the database) holds nothing of the edit: not saved.
    if (q.numRowsAffected() < 1) {
        qCWarning(lcAlarms) << "alarm configuration update: no row of strategy"
                            << config->StrategyID << "kind" << config->AlarmType;
        return false;
    }
    return true;
}

SqlRead<QList<KVAlarmConfig *>> KVAlarmConfigTable::selectAll(SqlConnection &conn)
{
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral(
        "SELECT ID, StrategyID, TriggerCapture, TriggerRecord, TriggerRecordTime, "
        "TriggerPopup, TriggerPopupTime, TriggerSound, SoundFilePath, CapturePicCount, "
        "AlarmType FROM TAlarmConfig"));
    return readRows(
        q,
        [](const QSqlQuery &row) {
            // The indexes follow the SELECT list, so a column inserted there shifts those after
            // it. No ORDER BY is given, so callers cannot count on a row order.
            auto *c = new KVAlarmConfig;
            c->ID = row.value(0).toLongLong();
            c->StrategyID = row.value(1).toLongLong();
            // Any nonzero number reads as true; a NULL converts to 0 and so reads as false.
            c->TriggerCapture = row.value(2).toInt() != 0;
            c->TriggerRecord = row.value(3).toInt() != 0;
            c->TriggerRecordTime = row.value(4).toInt();
            c->TriggerPopup = row.value(5).toInt() != 0;
            c->TriggerPopupTime = row.value(6).toInt();
            c->TriggerSound = row.value(7).toInt() != 0;
            c->SoundFilePath = row.value(8).toString();
            c->CapturePicCount = row.value(9).toInt();
            c->AlarmType = row.value(10).toInt();
            return c;
        },
        lcAlarms, "alarm configurations not read:");
}
