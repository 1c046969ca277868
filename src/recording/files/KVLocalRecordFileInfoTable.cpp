#include "KVLocalRecordFileInfoTable.h"

#include "RecordingLog.h"

#include "KVLocalRecordFileInfo.h"
#include "SqlConnection.h"
#include "TableColumn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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

// One row per record file: the database refuses a second row for a path. Databases made before
// held no such rule and may hold a file twice (a start's recovery beside a teardown once indexed
// files listed already): the copies are folded into one first, in the transaction that adds the
// rule, so that nothing but a copy goes. The row kept is the one with both times, else the
// oldest. Added by the load alone, not by start-up's repair from the template: the repair would
// meet the copies. A database that refuses (read-only, held) is tried again at the next load;
// asked at every load, not once a process: a restored or replaced database may lack it.
bool ensureUniquePaths(SqlConnection &conn)
{
    QSqlQuery &q = conn.query();
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
    q.addBindValue(QStringLiteral("UX_TLocalRecordFileInfo_filePath"));
    if (!execLogged(q, lcRecording, "record file index: unique paths:"))
        return false;
    if (q.next())
        return true;
    if (!conn.beginTransaction())
        return false;
    QStringList twice;
    q.prepare(QStringLiteral("SELECT filePath FROM TLocalRecordFileInfo WHERE filePath IS NOT "
                             "NULL GROUP BY filePath HAVING COUNT(*) > 1"));
    bool ok = execLogged(q, lcRecording, "record file index: unique paths:");
    while (ok && q.next())
        twice << q.value(0).toString();
    int folded = 0;
    for (const QString &path : std::as_const(twice)) {
        if (!ok)
            break;
        q.prepare(QStringLiteral("SELECT ID FROM TLocalRecordFileInfo WHERE filePath = ? "
                                 "ORDER BY (COALESCE(StartTime, '') <> '' AND "
                                 "COALESCE(EndTime, '') <> '') DESC, ID ASC LIMIT 1"));
        q.addBindValue(path);
        ok = execLogged(q, lcRecording, "record file index: unique paths:") && q.next();
        if (!ok)
            break;
        const qint64 kept = q.value(0).toLongLong();
        q.prepare(QStringLiteral("DELETE FROM TLocalRecordFileInfo WHERE filePath = ? AND "
                                 "ID <> ?"));
        q.addBindValue(path);
        q.addBindValue(kept);
        ok = execLogged(q, lcRecording, "record file index: unique paths:");
        if (ok)
            folded += q.numRowsAffected();
    }
    if (ok) {
        q.prepare(QStringLiteral("CREATE UNIQUE INDEX UX_TLocalRecordFileInfo_filePath ON "
                                 "TLocalRecordFileInfo(filePath)"));
        ok = execLogged(q, lcRecording, "record file index: unique paths:");
    }
    if (!ok || !conn.commit()) {
        conn.rollback();
        return false;
    }
    if (folded > 0)
        qCWarning(lcRecording) << "record file index:" << twice.size()
                               << "files had more than one row;" << folded
                               << "copies folded into the row kept for each";
    return true;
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
    // A path the database holds already is not stored twice (see ensureUniquePaths).
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO TLocalRecordFileInfo (GroupDevId, ChannelId, "
                             "filePath, "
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
    if (q.numRowsAffected() > 0) {
        record->ID = q.lastInsertId().toLongLong();
        record->timesPending = false;
        return true;
    }
    // The file's row is there (stored by an earlier session or another index): it is kept, and
    // the record takes it, storing only the times the row lacks.
    q.prepare(QStringLiteral("SELECT ID, StartTime, EndTime FROM TLocalRecordFileInfo "
                             "WHERE filePath = ?"));
    q.addBindValue(record->filePath);
    if (!execLogged(q, lcRecording, "record file index:") || !q.next()) {
        if (error)
            *error = q.lastError().isValid() ? sqlErrorText(q)
                                             : QStringLiteral("the row was neither stored "
                                                              "nor found");
        return false;
    }
    record->ID = q.value(0).toLongLong();
    const bool stored = !q.value(1).toString().isEmpty() && !q.value(2).toString().isEmpty();
    record->timesPending = record->timesKnown && !stored;
    qCInfo(lcRecording) << "record file index: the row of" << record->filePath
                        << "was there already and is kept";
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
        ensureUniquePaths(conn);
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
