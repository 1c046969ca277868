#include "KVLocalRecordFileInfoTable.h"

#include "RecordingLog.h"

#include "KVLocalRecordFileInfo.h"
#include "SqlConnection.h"
#include "TableColumn.h"

#include <algorithm>
#include <atomic>

namespace {
// Databases made before the index declared its time base lack the column; it is added the first
// time the index loads (start-up's repair adds it too).
bool ensureTimeBaseColumn(SqlConnection &conn)
{
    return ensureColumn(conn, QStringLiteral("TLocalRecordFileInfo"), QStringLiteral("TimeBase"),
                        QStringLiteral("TEXT DEFAULT ''"), lcRecording, "record file index:")
        != ColumnCheck::Failed;
}

// Databases made before rows carried their drive's mark lack the column; added as TimeBase is.
// Until it is there rows are written without a mark (never taken for deleted then). A check
// that failed (the database held by another program) is tried again only after a while, so
// that a row's write does not wait for the lock twice.
std::atomic_bool g_driveMarkColumn{false};
std::atomic<qint64> g_driveMarkCheckedAt{0};

bool ensureDriveMarkColumn(SqlConnection &conn)
{
    if (g_driveMarkColumn)
        return true;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 last = g_driveMarkCheckedAt;
    if (last != 0 && now >= last && now - last < 30000)
        return false;
    g_driveMarkCheckedAt = now;
    g_driveMarkColumn =
        ensureColumn(conn, QStringLiteral("TLocalRecordFileInfo"), QStringLiteral("DriveMark"),
                     QStringLiteral("TEXT DEFAULT ''"), lcRecording, "record file index:")
        != ColumnCheck::Failed;
    return g_driveMarkColumn;
}

// Rows of the old time base were read as local time; they are written back in UTC, once, in
// one transaction (all or none: a half-converted table would be read twice).
void storeConverted(const QList<KVLocalRecordFileInfo *> &records)
{
    SqlConnection conn;
    if (!conn.beginTransaction())
        return;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("UPDATE TLocalRecordFileInfo SET SaveTime = ?, StartTime = ?, "
                             "EndTime = ?, TimeBase = ? WHERE ID = ?"));
    for (const KVLocalRecordFileInfo *r : records) {
        q.addBindValue(KVLocalRecordFileInfo::timeText(r->SaveTime));
        q.addBindValue(KVLocalRecordFileInfo::timeText(r->StartTime));
        q.addBindValue(KVLocalRecordFileInfo::timeText(r->EndTime));
        q.addBindValue(QLatin1String(KVLocalRecordFileInfo::kTimeBase));
        q.addBindValue(r->ID);
        if (!execLogged(q, lcRecording, "record file index: time base:")) {
            conn.rollback();
            return;
        }
    }
    if (conn.commit())
        qCDebug(lcRecording) << "record file index:" << records.size() << "rows now in UTC";
}
} // namespace

bool KVLocalRecordFileInfoTable::insert(KVLocalRecordFileInfo *record, QString *error)
{
    if (!record)
        return false;
    SqlConnection conn;
    const bool marked = ensureDriveMarkColumn(conn);
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, "
                             "SaveTime, StartTime, EndTime, TimeBase%1) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?%2)")
                  .arg(marked ? QStringLiteral(", DriveMark") : QString(),
                       marked ? QStringLiteral(", ?") : QString()));
    q.addBindValue(record->GroupDevId);
    q.addBindValue(record->ChannelId);
    q.addBindValue(record->filePath);
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->SaveTime));
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->StartTime));
    q.addBindValue(KVLocalRecordFileInfo::timeText(record->EndTime));
    q.addBindValue(QLatin1String(KVLocalRecordFileInfo::kTimeBase));
    if (marked)
        q.addBindValue(record->driveMark);
    if (!execLogged(q, lcRecording, "record file index:")) {
        if (error)
            *error = sqlErrorText(q);
        return false;
    }
    record->ID = q.lastInsertId().toLongLong();
    return true;
}

bool KVLocalRecordFileInfoTable::updateTimes(const KVLocalRecordFileInfo *record,
                                             QString *error)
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
    if (execLogged(q, lcRecording, "record file index:"))
        return true;
    if (error)
        *error = sqlErrorText(q);
    return false;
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

SqlRead<QList<KVLocalRecordFileInfo *>> KVLocalRecordFileInfoTable::loadAll()
{
    bool declared = false;
    SqlRead<QList<KVLocalRecordFileInfo *>> read = SqlRead<QList<KVLocalRecordFileInfo *>>::failed(
        QString());
    QList<KVLocalRecordFileInfo *> converted;
    {
        SqlConnection conn;
        declared = ensureTimeBaseColumn(conn);
        const bool marked = ensureDriveMarkColumn(conn);
        QSqlQuery &q = conn.query();
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath, SaveTime, StartTime, "
                                 "EndTime, %1, %2 FROM TLocalRecordFileInfo ORDER BY SaveTime ASC")
                      .arg(declared ? QStringLiteral("TimeBase") : QStringLiteral("''"),
                           marked ? QStringLiteral("DriveMark") : QStringLiteral("''")));
        const QString utc = QLatin1String(KVLocalRecordFileInfo::kTimeBase);
        read = readRows(
            q,
            [&](const QSqlQuery &row) {
                auto *r = new KVLocalRecordFileInfo;
                r->ID = row.value(0).toLongLong();
                r->GroupDevId = row.value(1).toLongLong();
                r->ChannelId = row.value(2).toLongLong();
                r->filePath = row.value(3).toString();
                const bool legacy = !declared || row.value(7).toString() != utc;
                const Qt::TimeSpec spec = legacy ? Qt::LocalTime : Qt::UTC;
                r->setSaveTime(KVLocalRecordFileInfo::timeFromText(row.value(4).toString(), spec));
                r->StartTime = KVLocalRecordFileInfo::timeFromText(row.value(5).toString(), spec);
                r->EndTime = KVLocalRecordFileInfo::timeFromText(row.value(6).toString(), spec);
                r->timesKnown = r->StartTime.isValid() && r->EndTime.isValid();
                r->driveMark = row.value(8).toString();
                if (legacy)
                    converted.append(r);
                return r;
            },
            lcRecording, "record file index:");
    }
    if (!read.ok())
        return read;
    QList<KVLocalRecordFileInfo *> list = read.take();
    if (!converted.isEmpty()) {
        // Old and new rows sorted by their texts in two zones: the instants decide.
        std::stable_sort(list.begin(), list.end(),
                         [](const KVLocalRecordFileInfo *a, const KVLocalRecordFileInfo *b) {
                             return a->SaveTime < b->SaveTime;
                         });
        if (declared)
            storeConverted(converted);
    }
    return SqlRead<QList<KVLocalRecordFileInfo *>>::rows(list);
}

bool KVLocalRecordFileInfoTable::storeDriveMarks(const QList<KVLocalRecordFileInfo *> &records)
{
    if (records.isEmpty())
        return true;
    SqlConnection conn;
    if (!ensureDriveMarkColumn(conn) || !conn.beginTransaction())
        return false;
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("UPDATE TLocalRecordFileInfo SET DriveMark = ? WHERE ID = ?"));
    for (const KVLocalRecordFileInfo *r : records) {
        q.addBindValue(r->driveMark);
        q.addBindValue(r->ID);
        if (!execLogged(q, lcRecording, "record file index: drive marks:")) {
            conn.rollback();
            return false;
        }
    }
    return conn.commit();
}
