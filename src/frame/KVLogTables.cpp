/*
 * Reads, inserts, counts and purges the rows of the three log tables, and maps their type codes to
 * text IDs. Reads go through selectLogs, which builds one statement from the filter, the kind of
 * log and an optional page cursor. Inserts end in runInsert, which uses the StatementCache of the
 * calling thread when there is one and otherwise opens a connection for the single row. Times are
 * stored and compared as text, so each bound must have the same form as the stored values.
 */
#include "KVLogTables.h"

#include "VexaLog.h"

#include "KVAlarmLog.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"
#include "PreparedStatements.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QHash>
#include <QStringList>

namespace {

// A null QString is bound as SQL NULL; this makes it an empty text, so the comment column receives
// a value.
QString nonNull(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Decides the table, the "all types" code and the column list of a query. System is the one kind
// without group, device and channel columns.
enum class LogKind { System, Operation, Alarm };

// A table name can't be a bound parameter, so it is spliced into the SQL text; it comes from this
// fixed list and not from a filter.
const char *tableName(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return "TSystemLog";
    case LogKind::Operation: return "TOperationLog";
    case LogKind::Alarm: return "TAlarmLog";
    }
    return "";
}

// Each kind has its own code for "all types"; a filter that carries it gets no condition on the
// type.
int allTypesCode(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return KVSystemLog::AllTypes;
    case LogKind::Operation: return KVOperationLog::AllTypes;
    case LogKind::Alarm: return KVAlarmLog::AllTypes;
    }
    return -1;
}

// A NULL column becomes 0, so a record without a user or place holds 0 in that ID.
qint64 idOrZero(const QVariant &v)
{
    return v.isNull() ? 0 : v.toLongLong();
}

// Names come from joins in the same statement, so a page costs one query, not four per row.
LogRows selectLogs(SqlConnection &conn, const KVLogFilter &f, LogKind kind,
                                KVLogCursor *cursor, int limit)
{
    const bool located = kind != LogKind::System;
    // A filter ID of 0 or more counts as set. System logs keep level 1 and ignore the place part
    // of the filter.
    int level = 1;
    if (located) {
        level = logLocationLevel(f.groupId >= 0, f.groupDeviceId >= 0, f.channelId >= 0);
        // A place with a gap, such as a device without its group, matches nothing: the answer is
        // an empty success, not a failure, and no query runs.
        if (level == 6)
            return LogRows::rows({});
    }

    // The placeholders are positional, so conditions and values must grow in step. User 7 and
    // group 3 give "L.UserID = ? AND L.GroupID = ?" with the values 7, 3; a condition added
    // without its value at the same point would shift all later ones.
    QStringList where;
    QVariantList values;
    // A chosen user replaces the viewer rule. Without one, a viewer who is not super gets their
    // own rows and those of the users directly below them; rows with a NULL user fail the IN test
    // and drop out. A super viewer gets no user condition, so those rows stay in.
    if (f.userId >= 0) {
        where << QStringLiteral("L.UserID = ?");
        values << f.userId;
    } else if (!f.viewerIsSuper) {
        where << QStringLiteral("L.UserID IN (SELECT ID FROM TUser"
                                " WHERE ID = ? OR ParentUserID = ?)");
        values << f.viewerId << f.viewerId;
    }
    if (located && level >= 2) {
        where << QStringLiteral("L.GroupID = ?");
        values << f.groupId;
    }
    if (located && level >= 4) {
        where << QStringLiteral("L.GroupDeviceID = ?");
        values << f.groupDeviceId;
    }
    if (located && level >= 5) {
        where << QStringLiteral("L.GroupChannelID = ?");
        values << f.channelId;
    }
    if (f.code >= 0 && f.code != allTypesCode(kind)) {
        where << QStringLiteral("L.LogType = ?");
        values << f.code;
    }
    // Both ends of the span are inclusive and independent: an invalid time leaves its end open.
    // The text stops at whole seconds, so fractions in the bounds are cut off.
    if (f.from.isValid()) {
        where << QStringLiteral("L.HappenTime >= ?");
        values << KVLogStruct::happenTimeText(f.from);
    }
    const bool continuing = cursor && !cursor->atStart();
    if (continuing) {
        // Keyset continuation: rows strictly after the last one of the previous page. The
        // plain upper bound on the time is what lets the index start the scan at the cursor;
        // with the OR alone every page would walk again over all the pages before it. The
        // cursor's time is never later than the end of the span, so it replaces that bound.
        where << QStringLiteral("L.HappenTime <= ?")
              << QStringLiteral("(L.HappenTime < ? OR L.ID < ?)");
        // If the last row was at 10:00:05 with ID 40, the next page takes the rows of 10:00:05
        // with an ID below 40 and every row before that second, so rows sharing a second are
        // neither repeated nor skipped. The time is bound twice, once for each comparison.
        values << cursor->happenTime << cursor->happenTime << cursor->id;
    } else if (f.to.isValid()) {
        where << QStringLiteral("L.HappenTime <= ?");
        values << KVLogStruct::happenTimeText(f.to);
    }

    // The reading loop below addresses columns by number, and the two lists differ: the time is
    // column 5 in the located form and column 2 in the system form. A column added or moved here
    // has to be matched there.
    QString sql = located
                      ? QStringLiteral("SELECT L.ID, L.UserID, L.GroupID, L.GroupDeviceID,"
                                       " L.GroupChannelID, L.HappenTime, L.LogType, L.Content,"
                                       " L.Comment, U.Name, G.Name, GD.Name, GC.Name FROM ")
                      : QStringLiteral("SELECT L.ID, L.UserID, L.HappenTime, L.LogType,"
                                       " L.Content, L.Comment, U.Name FROM ");
    sql += QString::fromLatin1(tableName(kind)) + QStringLiteral(" L");
    // LEFT JOIN keeps a log row whose user or place is NULL or no longer found; its name just
    // comes back empty.
    sql += QStringLiteral(" LEFT JOIN TUser U ON U.ID = L.UserID");
    if (located) {
        sql += QStringLiteral(" LEFT JOIN TGroup G ON G.ID = L.GroupID"
                              " LEFT JOIN TGroupDevice GD ON GD.ID = L.GroupDeviceID"
                              " LEFT JOIN TGroupChannel GC ON GC.ID = L.GroupChannelID");
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The ID breaks ties within one second. The cursor condition above depends on exactly this
    // order.
    sql += QStringLiteral(" ORDER BY L.HappenTime DESC, L.ID DESC");
    // A limit of 0 or less reads everything.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);

    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // The cursor has not moved yet at this point, so a failed query leaves nothing to put back.
    if (!execPrepared(q)) {
        qCDebug(lcFrame) << "log query failed:" << q.lastError().text();
        return LogRows::failed(sqlErrorText(q));
    }

    // A read that stops part way moves no cursor: the page is read again whole.
    const KVLogCursor start = cursor ? *cursor : KVLogCursor();
    // The records have no parent. Until the list is handed over in the result, this function has
    // to delete them itself on failure.
    QList<KVLogStruct *> result;
    while (q.next()) {
        // The cursor follows each row and so ends on the last one of the page; an empty page
        // leaves it where it was. The time is kept as the stored text, not parsed, so that it
        // compares equal to the column again.
        if (cursor) {
            cursor->id = q.value(0).toLongLong();
            cursor->happenTime = q.value(located ? 5 : 2).toString();
        }
        if (kind == LogKind::System) {
            auto *r = new KVSystemLog(static_cast<QObject *>(nullptr));
            r->m_nUserID = idOrZero(q.value(1));
            r->m_strHappenTime = q.value(2).toString();
            r->m_nLogType = uint8_t(q.value(3).toUInt());
            r->m_nContent = q.value(4).toUInt();
            r->m_strTypeText = systemLogTypeText(r->m_nLogType);
            r->m_strComment = q.value(5).toString();
            r->m_strUserName = q.value(6).toString();
            // Comes after the comment and the user name are set, because it copies the one into
            // other fields depending on the other.
            showSystemLogSubject(r);
            result.append(r);
            continue;
        }
        // Generic because KVLogStruct itself has no ID, type or content fields. The column numbers
        // are those of the located SELECT.
        auto fill = [&](auto *r) {
            r->m_nUserID = idOrZero(q.value(1));
            r->m_nGroupID = idOrZero(q.value(2));
            r->m_nGroupDeviceID = idOrZero(q.value(3));
            r->m_nGroupChannelID = idOrZero(q.value(4));
            r->m_strHappenTime = q.value(5).toString();
            r->m_nLogType = uint8_t(q.value(6).toUInt());
            r->m_nContent = q.value(7).toUInt();
            r->m_strComment = q.value(8).toString();
            r->m_strUserName = q.value(9).toString();
            r->m_strGroupName = q.value(10).toString();
            r->m_strGroupDeviceName = q.value(11).toString();
            r->m_strChannelName = q.value(12).toString();
            // A row without a place names the device (and channel) it was about, one a line:
            // the device deleted, or a place deleted before the row was written.
            if (q.value(3).isNull() && !r->m_strComment.isEmpty()) {
                // This undoes placeComment: the first line is the device, everything after the
                // first line break the channel. A comment of one line leaves the channel empty.
                r->m_strGroupDeviceName = r->m_strComment.section(QLatin1Char('\n'), 0, 0);
                r->m_strChannelName = r->m_strComment.section(QLatin1Char('\n'), 1);
            }
        };
        if (kind == LogKind::Operation) {
            auto *r = new KVOperationLog(static_cast<QObject *>(nullptr));
            fill(r);
            r->m_strTypeText = operationLogTypeText(r->m_nLogType, int(r->m_nContent));
            result.append(r);
        } else {
            auto *r = new KVAlarmLog(static_cast<QObject *>(nullptr));
            fill(r);
            r->m_strTypeText = alarmLogTypeText(r->m_nLogType);
            result.append(r);
        }
    }
    // The rows before a step that failed are not the log: no caller takes them for it.
    if (!stepsFinishedLogged(q, lcFrame, "log query")) {
        qDeleteAll(result);
        if (cursor)
            *cursor = start;
        return LogRows::failed(sqlErrorText(q));
    }
    return LogRows::rows(std::move(result));
}

// Finding no old rows counts as success; false means that the statement failed.
bool deleteBefore(SqlConnection &conn, LogKind kind, const QDateTime &cutoff)
{
    QSqlQuery q(conn.database());
    // The cut-off is the first moment kept: its first day stays whole.
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE HappenTime < ?")
                  .arg(QString::fromLatin1(tableName(kind))));
    // The fixed-width text, from year down to second, sorts in time order. A cut-off at midnight
    // removes the row stamped 23:59:59 the day before and keeps the one stamped 00:00:00.
    q.addBindValue(KVLogStruct::happenTimeText(cutoff));
    if (!execPrepared(q)) {
        qCDebug(lcFrame) << "old log rows not deleted from" << tableName(kind) << ":"
                 << q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

namespace KVLogTables {

namespace {

// The innermost living cache of this thread. It is kept per thread because a Qt database
// connection may only be used by the thread that created it.
thread_local StatementCache *t_cache = nullptr;

// Runs one insert and returns its error, or one of type NoError. The values are bound by position,
// so their number and order must match the placeholders of the statement.
QSqlError runInsert(const QString &sql, const QVariantList &values, const char *what)
{
    // Shared by both paths below. Binding by index overwrites the values an earlier row left in a
    // cached query.
    auto run = [&](QSqlQuery &q) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (execPrepared(q))
            return QSqlError();
        qCDebug(lcFrame) << what << "log row not written:" << q.lastError().text();
        return q.lastError();
    };
    QSqlError notPrepared;
    if (StatementCache *cache = StatementCache::current()) {
        // Whether preparing worked is told by the error object, not by the returned query, so the
        // query runs only if that is still NoError.
        QSqlQuery &q = cache->prepared(sql, &notPrepared);
        return notPrepared.type() != QSqlError::NoError ? notPrepared : run(q);
    }
    // Without a cache the statement is prepared for this row alone. The query comes from conn by
    // reference, so conn has to stay in scope until run is done.
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    if (!q.prepare(sql)) {
        qCDebug(lcFrame) << what << "log row not prepared:" << q.lastError().text();
        return q.lastError();
    }
    return run(q);
}

// The insert statement of each table and row level, made once.
const QString &locatedInsert(bool alarmTable, int level)
{
    // The first index is the table, 0 for operations and 1 for alarms; the second is the depth of
    // the place. The column order must stay the one in which insertLocatedRow lists its values:
    // user, place IDs, time, type, content, comment. Being static, the texts are built on the
    // first call and the returned reference stays valid.
    static const QString statements[2][4] = {
        {QStringLiteral("INSERT INTO TOperationLog (UserID, HappenTime, LogType, Content, Comment)"
                        " VALUES (?, ?, ?, ?, ?)"),
         QStringLiteral("INSERT INTO TOperationLog (UserID, GroupID, HappenTime, LogType, Content,"
                        " Comment) VALUES (?, ?, ?, ?, ?, ?)"),
         QStringLiteral("INSERT INTO TOperationLog (UserID, GroupID, GroupDeviceID, HappenTime,"
                        " LogType, Content, Comment) VALUES (?, ?, ?, ?, ?, ?, ?)"),
         QStringLiteral("INSERT INTO TOperationLog (UserID, GroupID, GroupDeviceID,"
                        " GroupChannelID, HappenTime, LogType, Content, Comment)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")},
        {QStringLiteral("INSERT INTO TAlarmLog (UserID, HappenTime, LogType, Content, Comment)"
                        " VALUES (?, ?, ?, ?, ?)"),
         QStringLiteral("INSERT INTO TAlarmLog (UserID, GroupID, HappenTime, LogType, Content,"
                        " Comment) VALUES (?, ?, ?, ?, ?, ?)"),
         QStringLiteral("INSERT INTO TAlarmLog (UserID, GroupID, GroupDeviceID, HappenTime,"
                        " LogType, Content, Comment) VALUES (?, ?, ?, ?, ?, ?, ?)"),
         QStringLiteral("INSERT INTO TAlarmLog (UserID, GroupID, GroupDeviceID, GroupChannelID,"
                        " HappenTime, LogType, Content, Comment)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")}};
    // Levels 1, 2, 4 and 5 become 0, 1, 2 and 3. Any other level would land on the channel
    // statement, too; insertLocatedRow returns before calling this for such a level.
    const int index = level == 1 ? 0 : level == 2 ? 1 : level == 4 ? 2 : 3;
    return statements[alarmTable ? 1 : 0][index];
}

} // namespace

// The constructor fills these members by position, so their order matters. The previous cache is
// the one that was current on the thread when this one was made, null for the outermost.
struct StatementCache::Data
{
    PreparedStatements statements;
    StatementCache *previous;
};

// Makes this cache the current one of the thread for as long as it lives. The initializer saves
// the old pointer before the body overwrites it.
StatementCache::StatementCache(SqlConnection &conn)
    : d(new Data{PreparedStatements(conn), t_cache})
{
    t_cache = this;
}

// Nested caches must end in reverse order, on the thread that made them. If B is made inside A,
// the end of B makes A current again; were A to end first, the end of B would put back a pointer
// to the deleted A.
StatementCache::~StatementCache()
{
    t_cache = d->previous;
    delete d;
}

// Null when no cache lives on this thread, which sends runInsert to a connection of its own.
StatementCache *StatementCache::current()
{
    return t_cache;
}

QSqlQuery &StatementCache::prepared(const QString &sql, QSqlError *error)
{
    return d->statements.prepared(sql, error);
}

QSqlError insertSystemRow(qint64 userId, const QString &happenTime, uint8_t type, uint32_t content,
                     const QString &comment)
{
    static const QString sql = QStringLiteral(
        "INSERT INTO TSystemLog (UserID, HappenTime, LogType, Content, Comment)"
        " VALUES (?, ?, ?, ?, ?)");
    // The user column refers to TUser: a row of nobody in particular stores NULL there.
    const QVariant user = userId > 0 ? QVariant(userId) : QVariant(QMetaType::fromType<qint64>());
    // The list follows the column order of the statement; the content is stored as decimal text.
    return runInsert(sql,
                     {user, happenTime, int(type), QString::number(content), nonNull(comment)},
                     "system");
}

// The level decides which place IDs are stored; the others are ignored and their columns left out
// of the statement. Level 4 with group 3 and device 8 binds user, 3, 8, time, type, content and
// comment: seven values for seven placeholders.
QSqlError insertLocatedRow(bool alarmTable, int level, qint64 userId, qint64 groupId,
                      qint64 groupDeviceId, qint64 channelId, const QString &happenTime,
                      uint8_t type, uint32_t content, const QString &comment)
{
    QVariantList values{userId};
    switch (level) {
    case 5:
        values << groupId << groupDeviceId << channelId;
        break;
    case 4:
        values << groupId << groupDeviceId;
        break;
    case 2:
        values << groupId;
        break;
    case 1:
        break;
    default:
        return QSqlError();  // a level without columns writes no row
    }
    values << happenTime << int(type);
    // Alarm content is bound as a number, operation content as decimal text. qint64 holds the
    // whole range of uint32_t, so large values don't turn negative.
    if (alarmTable)
        values << qint64(content);
    else
        values << QString::number(content);
    values << nonNull(comment);
    return runInsert(locatedInsert(alarmTable, level), values, alarmTable ? "alarm" : "operation");
}

// Device "Gate" and channel "Cam 2" become two lines, "Gate" above "Cam 2"; without a channel the
// device stands alone, with no line break.
QString placeComment(const QString &deviceName, const QString &channelName)
{
    return channelName.isEmpty() ? deviceName : deviceName + QLatin1Char('\n') + channelName;
}

// Tries the row with its place first. If the database refuses it because the place has been
// deleted in the meantime, the row is written again at level 1 with the names in its comment, so
// that the event still gets into the log.
QSqlError insertLocatedRowOrUnplaced(bool alarmTable, int level, qint64 userId, qint64 groupId,
                                     qint64 groupDeviceId, qint64 channelId,
                                     const QString &happenTime, uint8_t type, uint32_t content,
                                     const QString &comment, const QString &deviceName,
                                     const QString &channelName)
{
    const QSqlError error = insertLocatedRow(alarmTable, level, userId, groupId, groupDeviceId,
                                             channelId, happenTime, type, content, comment);
    // The second try needs all of this: a foreign key error, a level that had a place to drop, and
    // a device name to show in its stead. Any other error goes back to the caller as it is.
    const bool placeGone =
        error.type() != QSqlError::NoError && level != 1 && !deviceName.isEmpty()
        && error.databaseText().contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive);
    if (!placeGone)
        return error;
    qCDebug(lcFrame) << "log row written without its deleted place:" << deviceName << channelName;
    // At level 1 the zero IDs are not bound. A comment the row already has wins over the names,
    // and the caller gets the result of this second insert.
    return insertLocatedRow(alarmTable, 1, userId, 0, 0, 0, happenTime, type, content,
                            comment.isEmpty() ? placeComment(deviceName, channelName) : comment);
}

} // namespace KVLogTables

// Each level requires all the ones above it: a channel needs its device, a device its group. The
// four combinations that break this, such as a channel alone, give 6.
int logLocationLevel(bool group, bool groupDevice, bool channel)
{
    if (!group && !groupDevice && !channel)
        return 1;
    if (group && !groupDevice && !channel)
        return 2;
    if (group && groupDevice && !channel)
        return 4;
    if (group && groupDevice && channel)
        return 5;
    return 6;
}

// Without a cursor and with a limit of 0, this and the two functions below read the whole filtered
// log into one list; selectLogPage is the way to read it in portions.
LogRows selectSystemLogs(SqlConnection &conn, const KVLogFilter &filter)
{
    return selectLogs(conn, filter, LogKind::System, nullptr, 0);
}

LogRows selectOperationLogs(SqlConnection &conn, const KVLogFilter &filter)
{
    return selectLogs(conn, filter, LogKind::Operation, nullptr, 0);
}

LogRows selectAlarmLogs(SqlConnection &conn, const KVLogFilter &filter)
{
    return selectLogs(conn, filter, LogKind::Alarm, nullptr, 0);
}

// The log numbers run alarm, operation, system, which is not the order of LogKind. Calling again
// with the same filter and cursor continues after the last row read; an unknown number gives an
// empty page and leaves the cursor alone.
LogRows selectLogPage(SqlConnection &conn, const KVLogFilter &filter, int log,
                                   KVLogCursor *cursor, int limit)
{
    switch (log) {
    case 0: return selectLogs(conn, filter, LogKind::Alarm, cursor, limit);
    case 1: return selectLogs(conn, filter, LogKind::Operation, cursor, limit);
    case 2: return selectLogs(conn, filter, LogKind::System, cursor, limit);
    default: return LogRows::rows({});
    }
}

// Keeps two cases apart: true with a null time means that all three tables are empty, false that
// the read failed, with the output unchanged. MAX skips NULL, so one empty table does not hide the
// others. The query yields one row even for empty tables, so a missing row counts as a failure.
bool newestLogTime(SqlConnection &conn, QDateTime *newest)
{
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    // Each maximum comes from its table's time index.
    if (!q.exec(QStringLiteral("SELECT MAX(T) FROM (SELECT MAX(HappenTime) T FROM TAlarmLog"
                               " UNION ALL SELECT MAX(HappenTime) FROM TOperationLog"
                               " UNION ALL SELECT MAX(HappenTime) FROM TSystemLog)"))
        || !q.next()) {
        qCDebug(lcFrame) << "newest log row not read:" << q.lastError().text();
        return false;
    }
    *newest = q.value(0).isNull()
                  ? QDateTime()
                  : QDateTime::fromString(q.value(0).toString(),
                                          QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return true;
}

bool deleteSystemLogsBefore(SqlConnection &conn, const QDateTime &cutoff)
{
    return deleteBefore(conn, LogKind::System, cutoff);
}

bool deleteOperationLogsBefore(SqlConnection &conn, const QDateTime &cutoff)
{
    return deleteBefore(conn, LogKind::Operation, cutoff);
}

bool deleteAlarmLogsBefore(SqlConnection &conn, const QDateTime &cutoff)
{
    return deleteBefore(conn, LogKind::Alarm, cutoff);
}

// Counts the rows that the three deletes would remove for the same cut-off. A failed read is
// returned as a failure and not as 0, which would look like nothing to delete.
SqlRead<qint64> countLogsBefore(SqlConnection &conn, const QDateTime &cutoff)
{
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    // The same comparison as the deletes, on each table's time index.
    q.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM TAlarmLog WHERE HappenTime < ?)"
                             " + (SELECT COUNT(*) FROM TOperationLog WHERE HappenTime < ?)"
                             " + (SELECT COUNT(*) FROM TSystemLog WHERE HappenTime < ?)"));
    const QString text = KVLogStruct::happenTimeText(cutoff);
    // Each of the three subqueries has a placeholder of its own, so the same text is bound three
    // times.
    for (int i = 0; i < 3; ++i)
        q.addBindValue(text);
    if (!execPrepared(q) || !q.next()) {
        qCDebug(lcFrame) << "old log rows not counted:" << q.lastError().text();
        return SqlRead<qint64>::failed(sqlErrorText(q));
    }
    return SqlRead<qint64>::rows(q.value(0).toLongLong());
}

// 0 stands for a code without a text. Codes 1 to 4 have consecutive IDs, so code 3 gives 1663.
int systemLogTypeTextId(int code)
{
    switch (code) {
    case KVSystemLog::LoginFailed: return 4940;
    case KVSystemLog::DeviceLoginFailed: return 4941;
    case KVSystemLog::DiskSpaceLow: return 4942;
    case KVSystemLog::DeviceRefused: return 4943;
    case KVSystemLog::RetentionSkipped: return 4687;
    case KVSystemLog::LocalRecordingResumed: return 4803;
    case KVSystemLog::SaveDriveRefused: return 4993;
    default: return code >= 1 && code <= 4 ? 1660 + code : 0;
    }
}

// Changes only the record in memory and leaves its comment as it was.
void showSystemLogSubject(KVSystemLog *row)
{
    // The system log has no place columns of its own; a row about a device shows it where the
    // other logs show theirs, and a refused login the name tried when it is no account.
    switch (row->m_nLogType) {
    case KVSystemLog::DeviceLoginFailed:
    case KVSystemLog::DeviceRefused:
        row->m_strGroupDeviceName = row->m_strComment;
        break;
    case KVSystemLog::LoginFailed:
        // The name is empty when the join found no user for the row; a name that was found is
        // kept.
        if (row->m_strUserName.isEmpty())
            row->m_strUserName = row->m_strComment;
        break;
    default:
        break;
    }
}

// Codes 1 to 11 give 1708 to 1718, any other code 0.
int alarmLogTypeTextId(int code)
{
    return code >= 1 && code <= 11 ? 1707 + code : 0;
}

// Each type stands in just one of the three tables. A type that is found with content that doesn't
// fit returns 0 at once and is not looked up further.
int operationLogTypeTextId(int type, int content)
{
    // Types with added / edited / changed texts, then started / stopped, then one text for all.
    struct ThreeWay { int type; int first; };
    // The second number is the ID for content 0, and the next two IDs must belong to contents 1
    // and 2: type 7 with content 2 gives 1734.
    static const ThreeWay threeWay[] = {{1, 1719}, {2, 1722}, {7, 1732}, {12, 1741}, {16, 1747}};
    for (const ThreeWay &t : threeWay) {
        if (t.type == type)
            return content >= 0 && content <= 2 ? t.first + content : 0;
    }
    struct StartStop { int type; int started; };
    // Here content 3 takes the listed ID and 4 the one after it, so type 9 with content 4 gives
    // 1737.
    static const StartStop startStop[] = {{3, 1725}, {4, 1727}, {5, 1729}, {9, 1736}, {10, 1738}};
    for (const StartStop &t : startStop) {
        if (t.type == type)
            return content == 3 ? t.started : content == 4 ? t.started + 1 : 0;
    }
    struct Single { int type; int text; };
    // The content plays no part here: type 13 gives 1744 whatever it is.
    static const Single single[] = {{6, 1731}, {8, 1735}, {11, 1740}, {13, 1744},
                                    {14, 1745}, {15, 1746}, {17, 1750}};
    for (const Single &t : single) {
        if (t.type == type)
            return t.text;
    }
    return 0;
}

// Like the two functions below, answers an ID of 0 with an empty string and does not ask getText
// for it.
QString systemLogTypeText(int code)
{
    const int id = systemLogTypeTextId(code);
    return id ? getText(id) : QString();
}

QString operationLogTypeText(int type, int content)
{
    const int id = operationLogTypeTextId(type, content);
    return id ? getText(id) : QString();
}

QString alarmLogTypeText(int code)
{
    const int id = alarmLogTypeTextId(code);
    return id ? getText(id) : QString();
}
