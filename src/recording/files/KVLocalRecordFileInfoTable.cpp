#include "KVLocalRecordFileInfoTable.h"

#include "RecordingLog.h"

#include "KVLocalRecordFileInfo.h"
#include "SqlConnection.h"

bool KVLocalRecordFileInfoTable::insert(KVLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, "
                             "SaveTime, StartTime, EndTime) VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(record->GroupDevId);
    q.addBindValue(record->ChannelId);
    q.addBindValue(record->filePath);
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->SaveTime));
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->StartTime));
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->EndTime));
    if (!execLogged(q, lcRecording, "record file index:"))
        return false;
    record->ID = q.lastInsertId().toLongLong();
    return true;
}

bool KVLocalRecordFileInfoTable::updateTimes(const KVLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral(
        "UPDATE TLocalRecordFileInfo SET StartTime = ?, EndTime = ? WHERE ID = ?"));
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->StartTime));
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->EndTime));
    q.addBindValue(record->ID);
    return execLogged(q, lcRecording, "record file index:");
}

bool KVLocalRecordFileInfoTable::remove(const KVLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("DELETE FROM TLocalRecordFileInfo WHERE ID = ?"));
    q.addBindValue(record->ID);
    return execLogged(q, lcRecording, " delete record file failure! ");
}

QList<KVLocalRecordFileInfo *> KVLocalRecordFileInfoTable::loadAll()
{
    QList<KVLocalRecordFileInfo *> list;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath, SaveTime, StartTime, "
                             "EndTime FROM TLocalRecordFileInfo ORDER BY SaveTime ASC"));
    if (!execLogged(q, lcRecording, "record file index:"))
        return list;
    while (q.next()) {
        auto *r = new KVLocalRecordFileInfo;
        r->ID = q.value(0).toLongLong();
        r->GroupDevId = q.value(1).toLongLong();
        r->ChannelId = q.value(2).toLongLong();
        r->filePath = q.value(3).toString();
        r->setSaveTime(KVLocalRecordFileInfo::timeFromText(q.value(4).toString()));
        r->StartTime = KVLocalRecordFileInfo::timeFromText(q.value(5).toString());
        r->EndTime = KVLocalRecordFileInfo::timeFromText(q.value(6).toString());
        r->timesKnown = r->StartTime.isValid() && r->EndTime.isValid();
        list.append(r);
    }
    return list;
}
