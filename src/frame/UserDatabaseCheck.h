#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What start-up finds when it opens an existing user database. A database that is only busy or
// cannot be read is never touched: only a file that opens and fails SQLite's own check counts as
// damaged, and a readable one that lost tables or columns is repaired from the template.
enum class DatabaseState {
    Healthy,    // opened, passed the check, the template's structure is all there
    Repaired,   // missing tables, columns, indexes or triggers were added from the template
    Busy,       // another process held a lock past the wait limit
    Unreadable, // no permission, a folder in its place, or the open failed for the same reasons
    Corrupt,    // opens but fails the check (or holds no table at all)
    Unrepairable, // readable, but part of the template's structure cannot be added
    MissingCoreTables // tables that hold the operator's data are gone; nothing was changed
};

struct DatabaseCheck
{
    DatabaseState state = DatabaseState::Healthy;
    QString detail;         // SQLite's message or the check's first finding
    QStringList repaired;   // "table TGroup", "column TUser.Colour", ...
    QStringList unrepaired; // the same form, what could not be added
    QStringList missingCore; // names of the core tables the database lacks
};

// The tables every used database has had since the first version. One of them missing means
// the operator's data went somewhere (a renamed or dropped table), not that the client is newer.
const QStringList &coreTableNames();

// Called while the check waits for a lock, with the seconds waited so far.
using BusyNote = std::function<void(int waitedSeconds)>;

// Opens `path`, waits up to `busyLimitMs` for another process's lock, runs `PRAGMA quick_check`
// and compares the structure with `templatePath`, adding what is missing. A missing core table
// is recreated empty only with `recreateCoreTables`; otherwise the check changes nothing and
// reports MissingCoreTables. `toRead`: the drive takes no writes; the file is opened to read
// only and checked, and nothing is added (a repair would be refused half-way).
DatabaseCheck checkUserDatabase(const QString &path, const QString &templatePath,
                                int busyLimitMs, const BusyNote &note = BusyNote(),
                                bool recreateCoreTables = false, bool toRead = false);

// Tests: called with the name of each read the check is about to make of the database
// ("quick_check", "tables", "catalogue", "columns"), so that another connection can take its
// lock at exactly that moment. An empty function removes it.
void setDatabaseCheckStepHook(std::function<void(const char *step)> hook);

// Copies the database with its write-ahead log beside it, untouched, before a repair that
// drops data. Returns the copy's name, empty when it could not be made.
QString keepDatabaseCopy(const QString &path, const char *why);

// Moves a damaged database aside with its journal, write-ahead log and shared-memory file, so
// the kept copy stays consistent and no later file picks up its journal. Returns the kept name
// of the database, empty when it could not be moved.
QString setDamagedDatabaseAside(const QString &path);
