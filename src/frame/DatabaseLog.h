#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

// What the database library notes of its own calls. A refused write of the database's files
// (its journal, the folder it syncs, the file itself) often ends in a statement that the caller
// only sees as failed, or in nothing at all: the library goes on without syncing a folder it
// could not open. The library's notes of a refusing drive are said as the file doors say
// theirs; its other notes go to the debug log.
namespace DatabaseLog {

// Must run before the first database is opened (the library takes its logger only then);
// false when it came too late.
bool install();

// The library's handle of an open connection, or null.
sqlite3 *handleOf(const QSqlDatabase &db);

// A connection asked to read and write that the library opened to read only: the drive refused
// the file for writing (the library falls back without a word). Said; true when so.
bool sayIfOpenedToRead(const QSqlDatabase &db, const QString &path);

// A statement the database refused: said when the drive refused it (a write the library met
// as it ended the statement, where it notes nothing of its own). True when so.
bool sayIfDriveRefused(const QSqlError &error, const QString &statement);

// Whether a note of the library (its result code and words) tells of a drive that refused.
bool isDriveRefusal(int code, const char *text);

} // namespace DatabaseLog
