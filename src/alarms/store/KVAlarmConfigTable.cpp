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
    q.addBindValue(int(config->TriggerCapture));
    q.addBindValue(int(config->TriggerRecord));
    q.addBindValue(config->TriggerRecordTime);
    q.addBindValue(int(config->TriggerPopup));
    q.addBindValue(config->TriggerPopupTime);
    q.addBindValue(int(config->TriggerSound));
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
    q.addBindValue(config->StrategyID);
    bindSettings(q, config);
    q.addBindValue(config->AlarmType);
    if (!q.exec()) {
        qCDebug(lcAlarms) << "alarm configuration insert:" << q.lastError().text();
        return false;
    }
    config->ID = q.lastInsertId().toLongLong();
    return true;
}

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
    q.addBindValue(config->StrategyID);
    q.addBindValue(config->AlarmType);
    if (!q.exec()) {
        qCDebug(lcAlarms) << "alarm configuration update:" << q.lastError().text();
        return false;
    }
    return true;
}

QList<KVAlarmConfig *> KVAlarmConfigTable::selectAll(SqlConnection &conn)
{
    QList<KVAlarmConfig *> result;
    QSqlQuery &q = conn.query();
    if (!q.exec(QStringLiteral(
            "SELECT ID,StrategyID,TriggerCapture ,TriggerRecord , TriggerRecordTime, "
            "TriggerPopup ,TriggerPopupTime, TriggerSound , SoundFilePath ,CapturePicCount,"
            "AlarmType  FROM TAlarmConfig"))) {
        qCDebug(lcAlarms) << "alarm configurations not read:" << q.lastError().text();
        return result;
    }
    while (q.next()) {
        auto *c = new KVAlarmConfig;
        c->ID = q.value(0).toLongLong();
        c->StrategyID = q.value(1).toLongLong();
        c->TriggerCapture = q.value(2).toInt() != 0;
        c->TriggerRecord = q.value(3).toInt() != 0;
        c->TriggerRecordTime = q.value(4).toInt();
        c->TriggerPopup = q.value(5).toInt() != 0;
        c->TriggerPopupTime = q.value(6).toInt();
        c->TriggerSound = q.value(7).toInt() != 0;
        c->SoundFilePath = q.value(8).toString();
        c->CapturePicCount = q.value(9).toInt();
        c->AlarmType = q.value(10).toInt();
        result.append(c);
    }
    return result;
}
