#pragma once

// What the database library notes of its own calls. A refused write of the database's files
// (its journal, the folder it syncs, the file itself) often ends in a statement that the caller
// only sees as failed, or in nothing at all: the library goes on without syncing a folder it
// could not open. The library's notes of a refusing drive are said as the file doors say
// theirs; its other notes go to the debug log.
namespace DatabaseLog {

// Must run before the first database is opened (the library takes its logger only then);
// false when it came too late.
bool install();

// Whether a note of the library (its result code and words) tells of a drive that refused.
bool isDriveRefusal(int code, const char *text);

} // namespace DatabaseLog
