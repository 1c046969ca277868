#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;
class QSqlQuery;

// Carrying an operator's settings and database over an application update: the old version leaves
// copies in the data folder's "backup" folder, the new version starts from its own templates and
// merges those copies back in. The new templates win on structure, the operator's values win
// wherever the new structure can hold them.

// Copies into `newIni` every key that only `oldIni` has; keys the new file has keep their new
// values, except the language, which survives when the new language mask offers it. When asked to
// delete the old file, it is deleted only if it was read whole and the merge was written;
// otherwise it is renamed aside. Always true.
bool mergeIniFromBackup(const QString &newIni, const QString &oldIni, bool deleteOld);

enum class IniMerge { Merged, NothingToMerge, PartlyRead, WriteFailed };
// The merge itself, without touching the old file.
IniMerge mergeIni(const QString &newIni, const QString &oldIni);
// The same merge into keys held in memory (a template's), for a caller that writes them.
IniMerge mergeIniKeys(QSettings::SettingsMap *fresh, const QString &oldIni);

// Copies every table that both databases have from `oldDb` into `newDb`, matched by column names,
// in one transaction on the new file. True when there was nothing to restore, when the old file
// cannot be read (the new file stays as the template made it) or when every table was copied;
// false when a table could not be copied, in which case the new file is rolled back to what it
// was.
// The rights triggers of the new file do not fire for the copied rows, and the old ID high-water
// marks are carried over so that IDs stay unique. When asked to delete the old file, it is deleted
// only after a full restore; otherwise it is renamed aside, never destroyed.
bool restoreDatabaseFromBackup(const QString &newDb, const QString &oldDb, bool deleteOld);

enum class DatabaseRestore { Restored, NothingToRestore, BackupUnreadable, Failed };
// Told the table being copied and the rows copied so far, every few thousand rows.
using RestoreProgress = std::function<void(const QString &table, qint64 rows)>;
// The copy itself, without touching the old file. `error` receives the reason of a failure.
DatabaseRestore restoreDatabase(const QString &newDb, const QString &oldDb, QString *error,
                                const RestoreProgress &progress = RestoreProgress());

// Copies all rows of `table` from the old database into the new one. Every old column must exist
// in the new table; new columns the old table lacks take their declared defaults. Values of
// columns declared exactly INTEGER are bound as 64-bit integers, all others as text; NULL stays
// NULL in every column. False at the first failure.
bool copyTableFromBackup(QSqlQuery &oldQuery, QSqlQuery &newQuery, const QString &table);

// Closes both restore connections and unregisters them. With `deleteOld`, the old file is deleted
// when `restored` is true and renamed aside otherwise.
void closeBackupDatabases(QSqlDatabase &newDatabase, QSqlDatabase &oldDatabase,
                          const QString &oldDb, bool deleteOld, bool restored);

// Places copies of the given files in backupDir before an installer runs, replacing older copies;
// empty paths and missing files are skipped. The copy of `secretPath` (one of the files) is made
// readable by the owner only. False when a copy failed.
bool saveBackupCopies(const QStringList &paths, const QString &backupDir,
                      const QString &secretPath);

// Keeps a backup file that could not be restored under a free name of its own (through the
// file door, never over another file). The new name, or empty when it stays where it is.
QString keepBackupAside(const QString &path);
