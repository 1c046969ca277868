#pragma once

#include <QList>
#include <QString>

#include <functional>

class KVLogStruct;
class KVLogsModel;

// The XML backup of a log search: root "Logs", one "Log" per row with HappenTime, Content (the
// type text), UserName, GroupName, GroupDeviceName, GroupChannelName and Comment (the row's
// tip), indented by 4. A field holding what XML cannot carry (a control character, a surrogate
// without its pair, U+FFFE, U+FFFF, a carriage return) has the attribute escaped="1", its
// backslashes doubled and each such UTF-16 unit written as \uXXXX: every row is written whole.
namespace KVLogBackup {

// The name the backup is written under: ".xml" added unless the name already ends in it.
QString backupFileName(const QString &chosen);

// Writes every row of the model's search (or its records read from a backup) to `path`, whole or
// not at all: a failure leaves the file there before as it was. False, with the reason in
// `error`, on failure.
bool write(const KVLogsModel &model, const QString &path, QString *error = nullptr);

enum class ReadResult {
    Rows,        // *rows holds the records read (possibly none)
    OtherRoot,   // a readable document whose root is not "Logs": the table is emptied
    Unreadable,  // cannot be opened or parsed: the table keeps its rows
    Cancelled,   // the progress callback asked to stop
};
// What a backup may be: this client writes three levels, and a search of the longest keeping
// time stays far below these counts. A larger, deeper or longer file is refused before or as
// soon as it breaks a limit.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
constexpr int kMaxDepth = 16;
constexpr qint64 kMaxElements = 8000000;

// Reads the records up to the first child of the root that is not "Log"; within a "Log" the
// last of a repeated field wins. The caller owns the records. When the file is Unreadable,
// `why` (if given) receives the reason in the operator's words.
ReadResult read(const QString &path, QList<KVLogStruct *> *rows, QString *why = nullptr);

// One row of a backup as read: its seven fields, in the order of the file's elements (time,
// type text, user, group, group device, channel, tip).
struct Row
{
    static constexpr int FieldCount = 7;
    QString fields[FieldCount];
};
// Bytes read of the whole; false stops the read (Cancelled).
using Progress = std::function<bool(qint64 done, qint64 total)>;
// The same read in one pass that hands each row to `row` as soon as it is complete and keeps
// none: a backup at the limits costs the memory of one row. Rows handed over before an error
// or a cancel were nevertheless handed over; the caller drops them. `row` returning false
// stops the read as Unreadable with `why` left as it set it.
ReadResult read(const QString &path, const std::function<bool(const Row &)> &row,
                QString *why = nullptr, const Progress &progress = {});
// The record of a row (the caller owns it).
KVLogStruct *makeRecord(const Row &row);

} // namespace KVLogBackup
