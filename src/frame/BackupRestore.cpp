/*
 * Copies settings and database files into a backup folder and later brings their contents into
 * freshly installed files. For settings, the backup's keys are merged in memory and the new file
 * is written as a whole. For the database, the tables are copied row by row inside one
 * transaction, so the new file gets either the complete restore or nothing. The two functions
 * ending in FromBackup also decide what becomes of the backup: it is deleted only after a complete
 * success and is otherwise moved aside, and without deleteOld it is left alone.
 */
#include "BackupRestore.h"

#include "IniText.h"
#include "KVFileDoor.h"
#include "SettingsFile.h"
#include "WholeFileWriter.h"

#include "OwnerOnlyFolder.h"
#include "RegularFile.h"
#include "SqlConnection.h"
#include "VexaLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Qt keeps connections by name for the whole process, and adding a name again replaces the earlier
// connection. Two restores must therefore not overlap.
const char kOldConnection[] = "sqlite_connection_back";
const char kNewConnection[] = "sqlite_connection";
constexpr qint64 kProgressRows = 5000;

// Set only while restoreDatabase runs, on the thread that runs it.
thread_local const RestoreProgress *t_progress = nullptr;

struct Column
{
    QString name;
    QString type;
};

bool readTableColumns(QSqlQuery &q, const QString &table, QList<Column> *columns)
{
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(sqlQuoted(table)))) {
        qCDebug(lcFrame) << "restore: columns of" << table << "unreadable:" << q.lastError().text();
        return false;
    }
    while (q.next())
        columns->append({q.value(1).toString(), q.value(2).toString()});
    if (columns->isEmpty()) {
        qCDebug(lcFrame) << "restore: table" << table << "has no columns";
        return false;
    }
    return true;
}

// Ordinary tables in catalogue order; false when the catalogue cannot be read (not a database).
bool readTables(QSqlQuery &q, QStringList *tables)
{
    // SQLite opens files lazily, so a file that is not a database often passes open() and fails
    // only here, at the first real read.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "ORDER BY rowid"))) {
        qCDebug(lcFrame) << "restore: table list unreadable:" << q.lastError().text();
        return false;
    }
    while (q.next())
        tables->append(q.value(0).toString());
    return true;
}

bool exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql)) {
        qCDebug(lcFrame) << "restore:" << sql.left(80) << "failed:" << q.lastError().text();
        return false;
    }
    return true;
}

bool hasTable(QSqlQuery &q, const QString &table)
{
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    return execPrepared(q) && q.next();
}

// Raises each new sequence to the old one, so IDs deleted before the update are never reused.
bool carrySequences(QSqlQuery &oldQ, QSqlQuery &newQ, const QStringList &copied)
{
    // SQLite creates this table with the first AUTOINCREMENT table, so without it the backup has
    // no counters to carry.
    if (!hasTable(oldQ, QStringLiteral("sqlite_sequence")))
        return true;
    if (!exec(oldQ, QStringLiteral("SELECT name, seq FROM sqlite_sequence")))
        return false;
    const bool newHasSequence = hasTable(newQ, QStringLiteral("sqlite_sequence"));
    while (oldQ.next()) {
        const QString name = oldQ.value(0).toString();
        const qint64 seq = oldQ.value(1).toLongLong();
        // Counters of tables that were not copied stay as the new database has them.
        if (!copied.contains(name) || !newHasSequence)
            continue;
        // An old counter of 120 raises a new one of 40 to 120, while a new one of 150 stays.
        newQ.prepare(
            QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"));
        newQ.addBindValue(seq);
        newQ.addBindValue(name);
        if (!execPrepared(newQ)) {
            qCDebug(lcFrame) << "restore: sequence of" << name << "not carried:"
                     << newQ.lastError().text();
            return false;
        }
        // SQLite adds a counter row only at a table's first insert. A table copied with no rows
        // has none yet, although its old counter may stand at 120, so the row is added here.
        if (newQ.numRowsAffected() == 0) {
            newQ.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
            newQ.addBindValue(name);
            newQ.addBindValue(seq);
            if (!execPrepared(newQ)) {
                qCDebug(lcFrame) << "restore: sequence of" << name << "not carried:"
                         << newQ.lastError().text();
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool saveBackupCopies(const QStringList &paths, const QString &backupDir,
                      const QString &secretPath)
{
    // Without a folder reserved for the owner nothing is copied at all.
    if (!ownerOnlyFolder(backupDir))
        return false;
    bool ok = true;
    for (const QString &source : paths) {
        // A source that does not exist is skipped and does not count as a failure.
        if (source.isEmpty() || !QFileInfo::exists(source))
            continue;
        // Only the file name is kept, so the paths in one call need different file names.
        const QString target = QDir(backupDir).filePath(QFileInfo(source).fileName());
        // The backup there before stays as it was until the new copy is whole on the disk.
        QString error;
        // The secret file is recognised by comparing text, so secretPath must be spelled exactly
        // as it is in paths. Its copy is readable and writable by the owner alone.
        const QFileDevice::Permissions permissions =
            source == secretPath ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                 : QFileDevice::Permissions();
        if (!WholeFileWriter::copyFile(source, target, &error, permissions)) {
            qCWarning(lcFrame) << "the backup" << target << "could not be written:" << error;
            // The remaining files are still copied; the result only reports that at least one
            // failed.
            ok = false;
        }
    }
    return ok;
}

QString keepBackupAside(const QString &path)
{
    return keepFileAside(path, ".unrestored-");
}

// Adds the backup's keys to the fresh ones. A key the installation already has keeps its new
// value, with the current language as the one exception. A damaged backup gives what could be read
// and is reported as PartlyRead, so the caller knows not to delete it.
IniMerge mergeIniKeys(QSettings::SettingsMap *fresh, const QString &oldIni)
{
    if (!QFileInfo::exists(oldIni))
        return IniMerge::NothingToMerge;
    bool complete = true;
    // Only read: the toolkit's object on the backup never writes it.
    const QSettings old(oldIni, QSettings::IniFormat);
    if (old.status() != QSettings::NoError || !QFileInfo(oldIni).isReadable()) {
        qCDebug(lcFrame) << "backed-up settings are malformed; merging what could be read:"
                         << oldIni;
        complete = false;
    }

    const QString languageKey = QStringLiteral("function-customize/LanguageCurrent");
    const QString maskKey = QStringLiteral("function-customize/LanguageMask");
    const QStringList oldKeys = old.allKeys();

    // The operator's language is taken over only if this installation offers it, meaning its bit
    // is set in the new mask. With mask 6, an old code of 2 gives 2 & 6 = 2 and is used, while 1
    // gives 0 and the fresh language stays. A missing mask counts as 1.
    if (old.contains(languageKey) && fresh->contains(languageKey)) {
        const uint oldCode = old.value(languageKey).toUInt();
        const uint mask = fresh->value(maskKey, 1u).toUInt();
        if (oldCode & mask)
            fresh->insert(languageKey, oldCode);
    }
    // A damaged backup may spell an installation key another way ("a//b", "/a/b"); compared as
    // written, such a spelling would slip past the installation's keys and overwrite them.
    QSet<QString> installed;
    // Collected before the loop below adds anything, so the set holds the installation's keys
    // alone. Two spellings of one new key in the backup therefore land on the same entry, and the
    // later one wins.
    for (auto it = fresh->cbegin(); it != fresh->cend(); ++it)
        installed.insert(IniText::storedKey(it.key()));
    for (const QString &k : std::as_const(oldKeys)) {
        const QString key = IniText::storedKey(k);
        if (!key.isEmpty() && !installed.contains(key))
            fresh->insert(key, old.value(k));
    }
    return complete ? IniMerge::Merged : IniMerge::PartlyRead;
}

IniMerge mergeIni(const QString &newIni, const QString &oldIni)
{
    if (!QFileInfo::exists(oldIni))
        return IniMerge::NothingToMerge;
    // The new file is read as the client reads its own, merged in memory and written whole
    // through the door, or not at all.
    SettingsFile fresh(newIni);
    // Stop before merging: writing after a failed read would replace the new file with incomplete
    // contents.
    if (!fresh.readReport().ioError.isEmpty()) {
        qCWarning(lcFrame) << "merged settings could not be written:" << newIni
                           << fresh.readReport().ioError;
        return IniMerge::WriteFailed;
    }
    QSettings::SettingsMap keys;
    for (const QString &key : fresh.allKeys())
        keys.insert(key, fresh.value(key));
    const IniMerge merge = mergeIniKeys(&keys, oldIni);
    // The merged map already holds the file's own keys, so clearing and refilling loses nothing.
    // Nothing reaches the disk until sync.
    fresh.clear();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        fresh.setValue(it.key(), it.value());
    QString why;
    if (!fresh.sync(&why)) {
        qCWarning(lcFrame) << "merged settings could not be written:" << newIni << why;
        return IniMerge::WriteFailed;
    }
    // PartlyRead comes through here as well: the keys that could be read have been written by
    // then.
    return merge;
}

// Returns true whatever the merge gave; the outcome shows in the log and in what became of the
// backup. Callers that need the result itself use mergeIni.
bool mergeIniFromBackup(const QString &newIni, const QString &oldIni, bool deleteOld)
{
    const IniMerge merge = mergeIni(newIni, oldIni);
    if (!deleteOld || merge == IniMerge::NothingToMerge)
        return true;
    // The backup is the only copy of the operator's settings: it goes only when everything in it
    // was read and the merged file was written.
    if (merge == IniMerge::Merged) {
        if (!QFile::remove(oldIni))
            qCDebug(lcFrame) << "backed-up settings could not be deleted:" << oldIni;
    } else {
        const QString kept = keepBackupAside(oldIni);
        if (!kept.isEmpty())
            qCDebug(lcFrame) << "backed-up settings were not fully merged and are kept as" << kept;
    }
    return true;
}

// Appends all rows of one table to the table of the same name. It relies on the caller's
// transaction: after a failure the rows already inserted stay until the caller rolls back. The
// target is not emptied first, so a row already there with the same unique key makes the copy
// fail.
bool copyTableFromBackup(QSqlQuery &oldQuery, QSqlQuery &newQuery, const QString &table)
{
    QList<Column> oldColumns;
    QList<Column> newColumns;
    if (!readTableColumns(oldQuery, table, &oldColumns)
        || !readTableColumns(newQuery, table, &newColumns))
        return false;

    QStringList oldNames;
    QStringList newNames;
    for (const Column &c : std::as_const(oldColumns))
        oldNames.append(c.name);
    for (const Column &c : std::as_const(newColumns))
        newNames.append(c.name);

    QString columnList;
    // With the same names in the same order no column list is needed. Otherwise the columns are
    // matched by name: old (ID, Name) against new (ID, Name, Path) gives INSERT INTO T (ID, Name)
    // VALUES (?, ?), and Path takes its default. An old column that the new table lacks stops the
    // copy, since its data would be lost.
    if (oldNames != newNames) {
        QStringList quotedNames;
        for (const QString &n : std::as_const(oldNames)) {
            if (!newNames.contains(n)) {
                qCDebug(lcFrame) << "restore: column" << n << "of" << table
                         << "is missing in the new database";
                return false;
            }
            quotedNames.append(sqlQuoted(n));
        }
        columnList = QStringLiteral(" (") + quotedNames.join(QStringLiteral(", "))
            + QLatin1Char(')');
    }

    QStringList selectNames;
    // Selected in the order of oldColumns, so value i of a row belongs to mark i of the insert.
    for (const QString &n : std::as_const(oldNames))
        selectNames.append(sqlQuoted(n));
    // Keeps Qt from caching the rows already read, which would hold a big table in memory.
    oldQuery.setForwardOnly(true);
    if (!exec(oldQuery, QStringLiteral("SELECT %1 FROM %2")
                            .arg(selectNames.join(QStringLiteral(", ")), sqlQuoted(table))))
        return false;

    QStringList marks;
    for (int i = 0; i < oldColumns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO %1%2 VALUES (%3)")
                               .arg(sqlQuoted(table), columnList, marks.join(QStringLiteral(", ")));
    if (!newQuery.prepare(insert)) {
        qCDebug(lcFrame) << "restore: insert into" << table << "cannot be prepared:"
                 << newQuery.lastError().text();
        return false;
    }
    qint64 rows = 0;
    while (oldQuery.next()) {
        // Rows are counted only when someone listens. A table of 12000 rows reports 5000 and
        // 10000; the remainder is not announced.
        if (t_progress && *t_progress && ++rows % kProgressRows == 0)
            (*t_progress)(table, rows);
        for (int i = 0; i < oldColumns.size(); ++i) {
            const QVariant v = oldQuery.value(i);
            // A column declared exactly as INTEGER is bound as a 64-bit number and the others as
            // text. SQLite converts text by the column's affinity, so "1.5" becomes a number again
            // in a REAL column.
            const bool integer = oldColumns.at(i).type == QLatin1String("INTEGER");
            // A NULL is bound as NULL: a 0 in a reference column points at a row that does not
            // exist (the super user's parent), and an empty text is not the missing value.
            if (v.isNull())
                newQuery.bindValue(i, integer ? QVariant(QMetaType::fromType<qint64>())
                                              : QVariant(QMetaType::fromType<QString>()));
            else if (integer)
                newQuery.bindValue(i, v.toLongLong());
            else
                newQuery.bindValue(i, v.toString());
        }
        if (!execPrepared(newQuery)) {
            qCDebug(lcFrame) << "restore: a row of" << table << "could not be inserted:"
                     << newQuery.lastError().text();
            return false;
        }
    }
    // next() returns false at the end and on an error alike; only lastError tells a complete table
    // from one cut short.
    if (oldQuery.lastError().isValid()) {
        qCDebug(lcFrame) << "restore: reading" << table << "failed:" << oldQuery.lastError().text();
        return false;
    }
    return true;
}

// Closes both connections, then settles what happens to the backup file if deleteOld is set. No
// query on these connections may still exist when it is called.
void closeBackupDatabases(QSqlDatabase &newDatabase, QSqlDatabase &oldDatabase,
                          const QString &oldDb, bool deleteOld, bool restored)
{
    if (newDatabase.isOpen())
        newDatabase.close();
    if (oldDatabase.isOpen())
        oldDatabase.close();
    // removeDatabase expects that no handle to the connection is left, so the caller's own handles
    // are emptied through the references first.
    newDatabase = QSqlDatabase();
    oldDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kNewConnection));
    QSqlDatabase::removeDatabase(QLatin1String(kOldConnection));
    if (!deleteOld)
        return;
    if (restored) {
        // The file is deleted after the connections are closed, because some platforms refuse to
        // delete an open file.
        if (!QFile::remove(oldDb))
            qCDebug(lcFrame) << "backed-up database could not be deleted:" << oldDb;
        return;
    }
    const QString kept = keepBackupAside(oldDb);
    if (!kept.isEmpty())
        qCDebug(lcFrame) << "backed-up database was not restored and is kept as" << kept;
    else
        qCDebug(lcFrame) << "backed-up database was not restored and stays at" << oldDb;
}

// Copies the backup's tables into the database the template made and reports how it went. The
// backup is opened read-only and stays where it is; what happens to it is up to the caller.
DatabaseRestore restoreDatabase(const QString &newDb, const QString &oldDb, QString *error,
                                const RestoreProgress &progress)
{
    if (!QFileInfo::exists(oldDb))
        return DatabaseRestore::NothingToRestore;
    if (!QFileInfo(oldDb).isReadable()) {
        if (error)
            *error = QStringLiteral("the file is not readable");
        return DatabaseRestore::BackupUnreadable;
    }
    // Clears the thread's progress pointer on every way out, since it points at the caller's
    // object and must not outlast this call.
    struct ProgressScope
    {
        explicit ProgressScope(const RestoreProgress *p) { t_progress = p; }
        ~ProgressScope() { t_progress = nullptr; }
    } progressScope(&progress);

    QSqlDatabase oldDatabase =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kOldConnection));
    QSqlDatabase newDatabase =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kNewConnection));
    oldDatabase.setDatabaseName(oldDb);
    oldDatabase.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    newDatabase.setDatabaseName(newDb);

    bool openable = oldDatabase.open() && newDatabase.open();
    DatabaseRestore result = DatabaseRestore::Restored;
    {
        // The queries live in this inner block so that they are gone before closeBackupDatabases
        // removes their connections.
        QSqlQuery oldQ(oldDatabase);
        QSqlQuery newQ(newDatabase);
        QStringList oldTables;
        QStringList newTables;
        if (openable && (!readTables(oldQ, &oldTables) || !readTables(newQ, &newTables)))
            openable = false;
        if (!openable) {
            qCDebug(lcFrame)
                << "backed-up database cannot be read; the new database stays as the template"
                        " made it:" << oldDb << oldDatabase.lastError().text()
                     << newDatabase.lastError().text();
            if (error) {
                *error = oldDatabase.lastError().isValid() ? oldDatabase.lastError().text()
                                                           : oldQ.lastError().text();
            }
            result = DatabaseRestore::BackupUnreadable;
        } else {
            // SQLite keeps these two itself: the counters are carried separately by
            // carrySequences, and sqlite_stat1 holds the statistics of ANALYZE.
            oldTables.removeAll(QStringLiteral("sqlite_sequence"));
            oldTables.removeAll(QStringLiteral("sqlite_stat1"));
            // The letters "old" anywhere in a name, in either case, exclude the table: TUser_Old
            // is skipped, and so would be Threshold. A table whose rows must survive an update
            // needs a name without them.
            oldTables.erase(std::remove_if(oldTables.begin(), oldTables.end(),
                                           [](const QString &t) {
                                               return t.contains(QLatin1String("old"),
                                                                 Qt::CaseInsensitive);
                                           }),
                            oldTables.end());

            // The copied rows already carry the old rights; the new file's triggers must not
            // add their full-right rows on top, so they are dropped for the copy and re-created.
            QList<QPair<QString, QString>> triggers;
            // IMMEDIATE takes the write lock at once, so another writer makes the restore fail
            // here, before anything has changed. Dropping triggers is part of the transaction too,
            // so a rollback brings them back.
            bool ok = exec(newQ, QStringLiteral("BEGIN IMMEDIATE"));
            if (ok && exec(newQ, QStringLiteral("SELECT name, sql FROM sqlite_master "
                                                 "WHERE type = 'trigger' ORDER BY rowid"))) {
                // The list is read to its end before the drops begin, because they run on the same
                // query and would end this result.
                while (newQ.next())
                    triggers.append({newQ.value(0).toString(), newQ.value(1).toString()});
            }
            for (const auto &t : std::as_const(triggers))
                ok = ok && exec(newQ, QStringLiteral("DROP TRIGGER %1").arg(sqlQuoted(t.first)));

            QStringList copied;
            for (const QString &table : std::as_const(oldTables)) {
                if (!ok)
                    break;
                // A table the new version no longer has is passed over and is not an error. Tables
                // found only in the new database keep the template's rows.
                if (!newTables.contains(table))
                    continue;
                ok = copyTableFromBackup(oldQ, newQ, table);
                if (ok) {
                    copied.append(table);
                } else {
                    qCDebug(lcFrame) << "restore: table" << table << "could not be copied";
                    if (error) {
                        QString why = newQ.lastError().isValid() ? newQ.lastError().text()
                                                                 : oldQ.lastError().text();
                        // Neither query has an error when the copy stopped at the comparison of
                        // columns, so the reason is put into words here.
                        if (why.trimmed().isEmpty())
                            why = QStringLiteral("its columns do not fit this version");
                        *error = QStringLiteral("table %1: %2").arg(table, why);
                    }
                }
            }
            // Runs after the copy, because the inserts move the new counters themselves, and
            // before the commit, so that rows and counters take effect together.
            ok = ok && carrySequences(oldQ, newQ, copied);
            // Created again from their saved SQL in catalogue order; a failure here undoes the
            // whole restore.
            for (const auto &t : std::as_const(triggers))
                ok = ok && exec(newQ, t.second);
            ok = ok && exec(newQ, QStringLiteral("COMMIT"));
            if (!ok) {
                // A message naming the table is kept. Otherwise the text is taken now, because the
                // ROLLBACK below replaces the query's last error.
                if (error && error->isEmpty())
                    *error = newQ.lastError().text();
                newQ.exec(QStringLiteral("ROLLBACK"));
                qCDebug(lcFrame) << "restore of the backed-up database failed and was rolled back";
                result = DatabaseRestore::Failed;
            } else {
                qCDebug(lcFrame) << "backed-up database restored:" << copied.size() << "tables";
            }
        }
    }
    // With deleteOld false this just closes the connections and leaves the backup file untouched.
    closeBackupDatabases(newDatabase, oldDatabase, oldDb, false, false);
    return result;
}

bool restoreDatabaseFromBackup(const QString &newDb, const QString &oldDb, bool deleteOld)
{
    // restoreDatabase has already closed its own connections, so these empty handles only satisfy
    // the signature; the calls below are made for the handling of the backup file.
    QSqlDatabase none;
    QSqlDatabase alsoNone;
    switch (restoreDatabase(newDb, oldDb, nullptr)) {
    case DatabaseRestore::NothingToRestore:
        return true;
    case DatabaseRestore::Restored:
        closeBackupDatabases(none, alsoNone, oldDb, deleteOld, true);
        return true;
    // Counts as success for the caller: the new database is still as the template made it and can
    // be used. The backup is moved aside instead of deleted.
    case DatabaseRestore::BackupUnreadable:
        closeBackupDatabases(none, alsoNone, oldDb, deleteOld, false);
        return true;
    case DatabaseRestore::Failed:
        break;
    }
    // Only a copy that began and was rolled back ends here and returns false.
    closeBackupDatabases(none, alsoNone, oldDb, deleteOld, false);
    return false;
}
