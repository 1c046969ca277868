#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "SqlRead.h"

#include <cstdint>

class KVLogStruct;
class KVSystemLog;
class SqlConnection;
class QSqlError;
class QSqlQuery;

// Who asks and what for: the query side of the three logs. The group tree and user types live
// above this layer, so callers pass their IDs; a negative ID means "not given".
struct KVLogFilter
{
    qint64 userId = -1;          // rows of this user only
    qint64 viewerId = -1;        // the logged-in user
    bool viewerIsSuper = true;   // false: only the viewer's rows and those of its child users
    qint64 groupId = -1;
    qint64 groupDeviceId = -1;
    qint64 channelId = -1;
    int code = -1;               // the log's all-types code drops the type condition
    QDateTime from;
    QDateTime to;
};

namespace KVLogTables {

// While one lives on a thread, the inserts of that thread reuse their prepared statements on
// the given connection instead of preparing one per row. The log writer holds one per pass.
class StatementCache
{
public:
    explicit StatementCache(SqlConnection &conn);
    ~StatementCache();

    static StatementCache *current();
    QSqlQuery &prepared(const QString &sql, QSqlError *error = nullptr);

private:
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    struct Data;
    Data *d;
};

// Inserts one row on the calling thread's connection; level decides the location columns
// (1, 2, 4, 5; anything else writes nothing and succeeds). The error of a failed prepare or
// insert (also in the debug output), or no error.
QSqlError insertSystemRow(qint64 userId, const QString &happenTime, uint8_t type, uint32_t content,
                     const QString &comment);
QSqlError insertLocatedRow(bool alarmTable, int level, qint64 userId, qint64 groupId,
                      qint64 groupDeviceId, qint64 channelId, const QString &happenTime,
                      uint8_t type, uint32_t content, const QString &comment);
// The same for a row whose place may be deleted before the writer reaches it (a channel's
// live view stopped because its device is being deleted): the keys refuse such a row, so it
// is written without a place and its comment names the device and channel instead, one a line.
QSqlError insertLocatedRowOrUnplaced(bool alarmTable, int level, qint64 userId, qint64 groupId,
                                     qint64 groupDeviceId, qint64 channelId,
                                     const QString &happenTime, uint8_t type, uint32_t content,
                                     const QString &comment, const QString &deviceName,
                                     const QString &channelName);
// The comment of a row without a place that names one.
QString placeComment(const QString &deviceName, const QString &channelName);

} // namespace KVLogTables

// 1 none, 2 group, 4 group and group device, 5 all three, 6 any other combination.
int logLocationLevel(bool group, bool groupDevice, bool channel);

// Where a paged search goes on: after the row with this time and ID. Pages are ordered newest
// first by (HappenTime, ID), so a row written while the operator scrolls never shifts a page.
struct KVLogCursor
{
    QString happenTime;
    qint64 id = -1;
    bool atStart() const { return id < 0; }
};

// The rows of a log search, or why it failed: a read that stopped part way is a failure, never
// the rows read before it.
using LogRows = SqlRead<QList<KVLogStruct *>>;

// The caller owns the returned records. Newest first.
LogRows selectSystemLogs(SqlConnection &conn, const KVLogFilter &filter);
LogRows selectOperationLogs(SqlConnection &conn, const KVLogFilter &filter);
LogRows selectAlarmLogs(SqlConnection &conn, const KVLogFilter &filter);
// One page of log 0 (alarm), 1 (operation) or 2 (system) after the cursor, at most limit rows
// (all for limit <= 0); the cursor moves to the last row returned (not at all when the read
// fails). Another log: no rows.
LogRows selectLogPage(SqlConnection &conn, const KVLogFilter &filter, int log,
                      KVLogCursor *cursor, int limit);

// The newest HappenTime of the three logs into *newest (invalid when they hold no row). False
// when it could not be read.
bool newestLogTime(SqlConnection &conn, QDateTime *newest);

// Delete the rows stamped before the cutoff (the first moment kept). False when the statement
// failed.
bool deleteSystemLogsBefore(SqlConnection &conn, const QDateTime &cutoff);
bool deleteOperationLogsBefore(SqlConnection &conn, const QDateTime &cutoff);
bool deleteAlarmLogsBefore(SqlConnection &conn, const QDateTime &cutoff);
// How many rows of the three logs are stamped before the cutoff.
SqlRead<qint64> countLogsBefore(SqlConnection &conn, const QDateTime &cutoff);

// Display texts of the codes; empty for a code without one.
QString systemLogTypeText(int code);
QString operationLogTypeText(int type, int content);
QString alarmLogTypeText(int code);
// The language text ids behind the texts above; 0 when there is none.
int systemLogTypeTextId(int code);
int operationLogTypeTextId(int type, int content);
int alarmLogTypeTextId(int code);

// Fills the name columns of a system-log row read back from what its comment names.
void showSystemLogSubject(KVSystemLog *row);
