#include "UserDataProvisioning.h"

#include "AppNames.h"
#include "OwnerOnlyFolder.h"
#include "RemoveOwnFile.h"
#include "BackupRestore.h"
#include "LanguageTable.h"
#include "RegularFile.h"
#include "UserDatabaseCheck.h"
#include "UserSettings.h"
#include "VexaLog.h"
#include "IniText.h"
#include "KVFileDoor.h"
#include "SettingsFile.h"
#include "WholeFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
    | QFile::WriteUser;

// Entries of the restore marker.
const QString kIniBegun = QStringLiteral("ini");
const QString kDbBegun = QStringLiteral("db");
const QString kDbFailed = QStringLiteral("db-failed");

// Text ids of the notices and progress notes.
enum TextId {
    TextDatabaseBusy = 2400,
    TextDatabaseUnreadable = 2401,
    TextDatabaseSetAside = 2402,
    TextDatabaseUnrepairable = 2403,
    TextRestoreFailed = 2404,
    TextSettingsPartlyRead = 2405,
    TextSettingsNotWritten = 2406,
    TextDatabaseNotCreated = 2407,
    TextWaitingForDatabase = 2408,
    TextDatabaseHeldWaiting = 5012,
    TextRestoringDatabase = 2409,
    TextDatabaseMissingTables = 4441,
    TextDatabaseNotCopied = 4442,
    TextSettingsSetAside = 4447,
    TextSettingsTooLarge = 4840,
    TextSettingsNotRead = 5121,
    TextSettingsModeClosed = 5522,
    TextFileModeOpen = 5523,
    TextDatabaseModeClosed = 5524,
    TextDatabaseOfAnotherUser = 5525,
    TextDriveReadOnly = 5535,
    TextDatabaseLinkSetAside = 5536
};

QSet<QString> readMarker()
{
    QSet<QString> entries;
    // The client's own file, opened through the door: a refusal of the drive is said there.
    int error = 0;
    const int fd = KVFileDoor::openOwnFile(restoreMarkerFileName(), &error);
    QFile f;
    if (fd < 0)
        return entries;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return entries;
    }
    // A handful of short lines; anything longer is not a marker this program wrote.
    const QByteArray content = f.read(4096);
    for (const QByteArray &line : content.split('\n')) {
        const QString entry = QString::fromLatin1(line.trimmed());
        if (entry == kIniBegun || entry == kDbBegun || entry == kDbFailed)
            entries.insert(entry);
    }
    return entries;
}

bool writeMarker(const QSet<QString> &entries)
{
    const QString path = restoreMarkerFileName();
    if (entries.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            qWarning() << "restore marker could not be removed:" << path;
            return false;
        }
        return true;
    }
    QStringList lines(entries.begin(), entries.end());
    lines.sort();
    QString error;
    if (!WholeFileWriter::writeFile(path, lines.join(QLatin1Char('\n')).toLatin1() + '\n',
                                    &error)) {
        qWarning() << "restore marker could not be written, the one there is unchanged:" << path
                   << error;
        return false;
    }
    return true;
}

// Puts the database the driver built in `tmp` (the template's copy, made by the door's writer)
// in place of `target` through the door: synced, renamed in one step, the folder synced, so
// that `target` is always either the old or the new whole file.
bool replaceFile(const QString &tmp, const QString &target)
{
    int error = 0;
    if (!KVFileDoor::renameInPlace(tmp, target, &error)) {
        qWarning() << "could not put" << tmp << "in place as" << target << "; it is unchanged:"
                   << KVFileDoor::reasonText(error);
        return false;
    }
    return true;
}

// A scratch copy of provisioning goes, a refusal said. A copy left behind keeps the next copy
// from being made, and that is told where it happens.
void removeScratch(const QString &path)
{
    removeOwnFile(path, "the scratch copy");
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        removeScratch(path + QLatin1String(suffix));
}

// A file of the user's own at `path` that others could read or write is closed to its owner
// (its mode before in *openMode, octal; why it could not be, in *closeError). Another user's
// file, or one others may still write: the door's refusal; anything else 0.
int closeOwnFile(const QString &path, QString *openMode, QString *closeError)
{
    int refusal = 0;
    mode_t wasOpen = 0;
    int closeFailed = 0;
    const int fd = KVFileDoor::openOwnFileClosed(path, &refusal, &wasOpen, &closeFailed);
    if (wasOpen != 0)
        *openMode = QString::number(wasOpen, 8).rightJustified(4, u'0');
    if (closeFailed != 0)
        *closeError = KVFileDoor::reasonText(closeFailed);
    if (fd >= 0)
        ::close(fd);
    // Anything else (nothing there, a link, no file, a drive's refusal) is the database
    // check's own case.
    return refusal == KVFileDoor::FileOfAnotherUser || refusal == KVFileDoor::FileOthersMayWrite
               ? refusal
               : 0;
}

// What the operator is told while another program holds the database: how long so far,
// counted from the first attempt across every round of waiting.
BusyNote waitingNote(const ProvisioningOptions &options)
{
    auto held = std::make_shared<QElapsedTimer>();
    held->start();
    return [&options, held](int) {
        if (options.progress)
            options.progress(getText(TextWaitingForDatabase).arg(held->elapsed() / 1000));
    };
}

// The database checked; held past the limit, the operator may wait on, asked about every
// second, and the check runs again: start-up goes on by itself once the other program lets go.
DatabaseCheck checkWaitingOnHolder(const QString &db, const QString &templ,
                                   const ProvisioningOptions &options, const BusyNote &busyNote,
                                   bool toRead)
{
    DatabaseCheck check =
        checkUserDatabase(db, templ, options.busyLimitMs, busyNote, false, toRead);
    while (check.state == DatabaseState::Busy && options.keepWaiting
           && options.keepWaiting(getText(TextDatabaseHeldWaiting).arg(db)))
        check = checkUserDatabase(db, templ, qMin(options.busyLimitMs, 1000), busyNote, false,
                                  toRead);
    return check;
}

// The drive of the database takes no writes: the database is used as it is, to read, or refused
// with the drive's reason. Nothing is made, repaired, restored or set aside there: each would be
// refused half-way, and a restore's backup must stay whole for a drive that takes writes.
void useDatabaseToRead(const QString &db, const QString &templ,
                       const ProvisioningOptions &options, ProvisioningResult *result)
{
    const QString reason = KVFileDoor::reasonText(EROFS);
    auto refuse = [result](StartupNotice::Kind kind, const QStringList &args) {
        result->ok = false;
        result->notices.append(StartupNotice{kind, args});
    };
    if (!QFileInfo::exists(db)) {
        refuse(StartupNotice::DatabaseUnreadable,
               {db, QStringLiteral("there is no database and none can be made: ") + reason});
        return;
    }
    const DatabaseCheck check =
        checkWaitingOnHolder(db, templ, options, waitingNote(options), true);
    switch (check.state) {
    case DatabaseState::Healthy:
    case DatabaseState::Repaired:
        break;
    case DatabaseState::Busy:
        refuse(StartupNotice::DatabaseBusy, {db});
        return;
    default:
        refuse(StartupNotice::DatabaseUnreadable,
               {db, reason + QStringLiteral("; ") + check.detail});
        return;
    }
    const QSet<QString> marker = readMarker();
    if (marker.contains(kDbBegun) || marker.contains(kDbFailed))
        qCWarning(lcFrame) << "the database's restore waits for a drive that takes writes:" << db;
    qCWarning(lcFrame) << "the database" << db << "is used to read only:" << reason;
}

void logNotices(const ProvisioningResult &result)
{
    for (const StartupNotice &n : result.notices)
        qWarning() << "start-up notice" << n.kind << n.args;
}

} // namespace

int removeInterruptedWrites()
{
    const QString folder = QFileInfo(userSettingsFileName()).absolutePath();
    QStringList oldForm;
    const int removed = WholeFileWriter::removeLeftovers(folder, &oldForm);
    if (removed > 0)
        qWarning() << removed << "unfinished files of interrupted writes removed from" << folder;
    // An older version's unfinished copy cannot be told from an operator's copy of the same
    // form (`vexa.db.backup`): kept, and named for whoever clears the folder.
    if (!oldForm.isEmpty())
        qInfo() << "files that may be unfinished writes of an older version are kept in" << folder
                << ":" << oldForm.join(QStringLiteral(", "));
    return removed;
}

QString restoreMarkerFileName()
{
    const QString ini = userSettingsFileName();
    return QFileInfo(ini).absolutePath() + QLatin1Char('/') + QFileInfo(ini).completeBaseName()
        + QStringLiteral(".restoring");
}

bool isRestorePending(const QString &userFile)
{
    const QSet<QString> marker = readMarker();
    if (QFileInfo(userFile) == QFileInfo(userSettingsFileName()))
        return marker.contains(kIniBegun);
    if (QFileInfo(userFile) == QFileInfo(userDatabaseFileName()))
        return marker.contains(kDbBegun) || marker.contains(kDbFailed);
    return false;
}

bool copyTemplate(const QString &templatePath, const QString &target)
{
    QString error;
    if (!WholeFileWriter::copyFile(templatePath, target, &error, kOwnerOnly)) {
        qWarning() << "template could not be copied:" << templatePath << "->" << target << error;
        return false;
    }
    return true;
}

bool isReadableDatabase(const QString &path)
{
    const QString name = QStringLiteral("vexa_probe_") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Not read-only: a database left with a hot journal must be able to roll it back.
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // A file without a single table (for example one created empty by mistake) is as
            // useless as an unreadable one.
            ok = q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"))
                && q.next() && q.value(0).toInt() > 0;
            if (!ok)
                qWarning() << "database is not readable or holds no tables:" << path
                           << q.lastError().text();
        } else {
            qWarning() << "database cannot be opened:" << path << db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

ProvisioningResult provisionUserSettingsFile(const QString &programDirectory,
                                             const QString &backupDirectory)
{
    ProvisioningResult result;
    const QString ini = userSettingsFileName();
    const QString folder = QFileInfo(ini).absolutePath();
    if (!ownerOnlyFolder(folder)) {
        qWarning() << "settings folder could not be created:" << folder;
        result.ok = false;
        result.notices.append(StartupNotice{StartupNotice::SettingsNotWritten, {ini}});
        return result;
    }
    // A settings file that could not be used was kept aside when the settings object was made.
    for (const SettingsKeptAside &kept : takeSettingsKeptAside()) {
        if (!kept.openMode.isEmpty() && kept.closeError.isEmpty())
            result.notices.append(
                StartupNotice{StartupNotice::SettingsModeClosed, {ini, kept.openMode}});
        else if (!kept.openMode.isEmpty())
            result.notices.append(StartupNotice{StartupNotice::FileModeOpen,
                                                {ini, kept.openMode, kept.closeError}});
        else if (!kept.readError.isEmpty())
            result.notices.append(
                StartupNotice{StartupNotice::SettingsNotRead, {ini, kept.readError}});
        else if (kept.tooLarge)
            result.notices.append(StartupNotice{
                StartupNotice::SettingsTooLarge,
                {ini, kept.keptAs, QLocale().formattedDataSize(kMaxSettingsFileBytes)}});
        else
            result.notices.append(
                StartupNotice{StartupNotice::SettingsSetAside, {ini, kept.keptAs}});
    }
    QSet<QString> marker = readMarker();
    const QString backup = QDir(backupDirectory).absoluteFilePath(QFileInfo(ini).fileName());
    const bool haveBackup = QFileInfo(backup).isFile();
    if (QFileInfo::exists(ini)) {
        if (!marker.contains(kIniBegun))
            return result;
        if (!haveBackup) {
            // The merged file was in place and its backup deleted; only the marker was left.
            removeScratch(ini + QStringLiteral(".provisioning"));
            marker.remove(kIniBegun);
            writeMarker(marker);
            return result;
        }
    }
    if (haveBackup && !marker.contains(kIniBegun)) {
        marker.insert(kIniBegun);
        writeMarker(marker);
    }

    // An older version's scratch copy of the template goes; this one builds the file in memory.
    removeScratch(ini + QStringLiteral(".provisioning"));
    // The template's bytes as they are, or with the backup's keys merged in, put in place by
    // the door's one writer: the settings file is whole, new or as it was.
    const QString templatePath =
        QDir(programDirectory).absoluteFilePath(QStringLiteral("default.ini"));
    QFile templateFile;
    QString why;
    QByteArray text;
    if (openRegularFile(templateFile, templatePath, &why)) {
        text = templateFile.readAll();
        if (templateFile.error() != QFileDevice::NoError)
            why = templateFile.errorString();
    } else if (why.isEmpty()) {
        why = QStringLiteral("the template cannot be read");
    }
    IniMerge merge = IniMerge::NothingToMerge;
    if (why.isEmpty() && haveBackup) {
        QSettings::SettingsMap keys = SettingsFile::keysOf(text);
        merge = mergeIniKeys(&keys, backup);
        if (merge != IniMerge::NothingToMerge)
            text = IniText::write(keys);
    }
    int error = 0;
    if (why.isEmpty() && !KVFileDoor::writeWhole(ini, text, &error))
        why = KVFileDoor::reasonText(error);
    if (!why.isEmpty()) {
        // The backup and the marker stay: the next start tries again.
        qWarning() << "settings could not be made from the template:" << templatePath << "->"
                   << ini << why;
        result.ok = false;
        result.notices.append(StartupNotice{StartupNotice::SettingsNotWritten, {ini}});
        return result;
    }
    if (merge == IniMerge::Merged) {
        if (!QFile::remove(backup))
            qWarning() << "backed-up settings could not be deleted:" << backup;
    } else if (merge == IniMerge::PartlyRead) {
        // Reading it again would give the same part; it is kept for the operator instead.
        const QString kept = keepBackupAside(backup);
        if (!kept.isEmpty())
            result.notices.append(StartupNotice{StartupNotice::SettingsPartlyRead, {kept}});
    }
    marker.remove(kIniBegun);
    writeMarker(marker);
    // The settings object reads the new file at its next sync.
    syncUserSettings();
    return result;
}

ProvisioningResult provisionUserDatabaseFile(const QString &programDirectory,
                                             const QString &backupDirectory,
                                             const ProvisioningOptions &options)
{
    ProvisioningResult result;
    const QString db = userDatabaseFileName();
    const QString templ = QDir(programDirectory).absoluteFilePath(QStringLiteral("default.db"));
    const QString backup = QDir(backupDirectory).absoluteFilePath(QFileInfo(db).fileName());
    auto fail = [&result](StartupNotice::Kind kind, const QStringList &args) {
        result.ok = false;
        result.notices.append(StartupNotice{kind, args});
        return result;
    };
    const QString folder = QFileInfo(db).absolutePath();
    if (!ownerOnlyFolder(folder))
        return fail(StartupNotice::DatabaseNotCreated, {db, templ});
    // Found by a try, not by the mount's flags: a drive remounted read-only has shown none, and
    // the database library, met with it, would only say that it cannot open its file.
    const int driveRefusal = KVFileDoor::tryMakeIn(folder);
    // A link at the database's name is not the client's file, as at the settings' name: the
    // link itself is kept aside (what it leads to is not touched, and a folder there that
    // refuses writes never holds the client's data), and a new database is made in its place.
    if (QFileInfo(db).isSymLink()) {
        const QString kept = keepFileAside(db, ".unreadable-");
        if (kept.isEmpty())
            return fail(StartupNotice::DatabaseUnreadable,
                        {db, KVFileDoor::reasonText(KVFileDoor::LinkAtName)});
        qCWarning(lcFrame) << "database" << db << "was a link, kept aside as" << kept;
        result.notices.append(StartupNotice{StartupNotice::DatabaseLinkSetAside, {db, kept}});
    }
    // The users, their rights and the devices' passwords live here: another user's file is
    // not used, and the user's own that others could change is closed to them, both said.
    QString openMode;
    QString closeError;
    if (const int refusal = closeOwnFile(db, &openMode, &closeError); refusal != 0) {
        if (refusal == KVFileDoor::FileOfAnotherUser)
            return fail(StartupNotice::DatabaseOfAnotherUser, {db});
        return fail(StartupNotice::DatabaseUnreadable, {db, KVFileDoor::reasonText(refusal)});
    }
    if (!openMode.isEmpty() && closeError.isEmpty()) {
        qCWarning(lcFrame) << "database" << db << "was open to others (mode" << openMode
                           << "): closed to its owner";
        // Others could change it: a notice too. Only read by others: the log row says it.
        if ((openMode.toUInt(nullptr, 8) & (S_IWGRP | S_IWOTH)) != 0)
            result.notices.append(
                StartupNotice{StartupNotice::DatabaseModeClosed, {db, openMode}});
    } else if (!openMode.isEmpty()) {
        qCWarning(lcFrame) << "database" << db << "is open to others (mode" << openMode
                           << ") and could not be closed:" << closeError;
        result.notices.append(
            StartupNotice{StartupNotice::FileModeOpen, {db, openMode, closeError}});
    }

    if (driveRefusal == EROFS) {
        result.notices.append(StartupNotice{StartupNotice::DriveReadOnly,
                                            {folder, KVFileDoor::reasonText(EROFS)}});
        useDatabaseToRead(db, templ, options, &result);
        return result;
    }

    if (QFileInfo::exists(db) || QFileInfo(db).isSymLink()) {
        const BusyNote busyNote = waitingNote(options);
        DatabaseCheck check = checkWaitingOnHolder(db, templ, options, busyNote, false);
        if (check.state == DatabaseState::MissingCoreTables) {
            // A table of the operator's data was renamed or dropped: recreating it empty
            // unasked would hide the data (the users in a renamed TUser, say). A copy of the
            // file as it is comes first, then the operator decides.
            const QString kept = keepDatabaseCopy(db, ".missing-tables-");
            if (kept.isEmpty())
                return fail(StartupNotice::DatabaseNotCopied, {db});
            qCWarning(lcFrame) << "database lacks core tables" << check.missingCore
                               << "- copy kept as" << kept;
            const StartupNotice question{StartupNotice::DatabaseMissingTables,
                                         {db, check.missingCore.join(QLatin1Char('\n')), kept}};
            if (!options.ask || !options.ask(startupNoticeText(question))) {
                // The operator's answer is the report; the database stays as it was.
                result.ok = false;
                return result;
            }
            check = checkUserDatabase(db, templ, options.busyLimitMs, busyNote, true);
            qCWarning(lcFrame) << "core tables recreated empty at the operator's word:"
                               << check.repaired;
        }
        switch (check.state) {
        case DatabaseState::Healthy:
            break;
        case DatabaseState::Repaired:
            qWarning() << "database repaired from the template:" << check.repaired;
            break;
        case DatabaseState::Busy:
            return fail(StartupNotice::DatabaseBusy, {db});
        case DatabaseState::Unreadable:
            return fail(StartupNotice::DatabaseUnreadable, {db, check.detail});
        case DatabaseState::MissingCoreTables:
        case DatabaseState::Unrepairable:
            return fail(StartupNotice::DatabaseUnrepairable,
                        {db, check.unrepaired.join(QLatin1Char('\n'))});
        case DatabaseState::Corrupt: {
            const QString kept = setDamagedDatabaseAside(db);
            if (kept.isEmpty())
                return fail(StartupNotice::DatabaseUnreadable, {db, check.detail});
            qWarning() << "damaged database kept as" << kept << "-" << check.detail;
            result.notices.append(StartupNotice{StartupNotice::DatabaseSetAside, {db, kept, check.detail}});
            break;
        }
        }
    }

    QSet<QString> marker = readMarker();
    const bool pending = marker.contains(kDbBegun) || marker.contains(kDbFailed);
    const bool haveBackup = QFileInfo(backup).isFile();
    if (QFileInfo::exists(db)) {
        if (!pending)
            return result;
        if (!haveBackup) {
            // Restored and its backup deleted, or the operator removed a backup that failed.
            removeDatabaseFiles(db + QStringLiteral(".provisioning"));
            marker.remove(kDbBegun);
            marker.remove(kDbFailed);
            writeMarker(marker);
            return result;
        }
    }
    if (haveBackup && !marker.contains(kDbBegun)) {
        marker.insert(kDbBegun);
        writeMarker(marker);
    }

    const QString tmp = db + QStringLiteral(".provisioning");
    removeDatabaseFiles(tmp);
    if (!copyTemplate(templ, tmp))
        return fail(StartupNotice::DatabaseNotCreated, {db, templ});
    QString error;
    const DatabaseRestore restore =
        haveBackup ? restoreDatabase(tmp, backup, &error,
                                     [&options](const QString &table, qint64 rows) {
                                         if (options.progress)
                                             options.progress(getText(TextRestoringDatabase)
                                                                  .arg(table)
                                                                  .arg(rows));
                                     })
                   : DatabaseRestore::NothingToRestore;

    if (restore == DatabaseRestore::Restored || restore == DatabaseRestore::NothingToRestore) {
        if (QFileInfo::exists(db) && marker.contains(kDbFailed)) {
            // What the operator did on the empty database after a failed restore is kept.
            const QString interim = keepFileAside(db, ".before-restore-");
            if (!interim.isEmpty())
                qWarning() << "the database used since a failed restore is kept as" << interim;
        }
        if (!replaceFile(tmp, db)) {
            removeDatabaseFiles(tmp);
            return fail(StartupNotice::DatabaseNotCreated, {db, templ});
        }
        if (restore == DatabaseRestore::Restored && !QFile::remove(backup))
            qWarning() << "backed-up database could not be deleted:" << backup;
        marker.remove(kDbBegun);
        marker.remove(kDbFailed);
        writeMarker(marker);
        return result;
    }

    // The backup stays where it is, for the next start to try again.
    result.notices.append(StartupNotice{StartupNotice::RestoreFailed, {backup, error}});
    removeDatabaseFiles(tmp);
    if (!QFileInfo::exists(db)) {
        if (!copyTemplate(templ, tmp) || !replaceFile(tmp, db)) {
            removeDatabaseFiles(tmp);
            return fail(StartupNotice::DatabaseNotCreated, {db, templ});
        }
    }
    marker.remove(kDbBegun);
    marker.insert(kDbFailed);
    writeMarker(marker);
    return result;
}

bool provisionUserSettings(const QString &programDirectory, const QString &backupDirectory)
{
    const ProvisioningResult result = provisionUserSettingsFile(programDirectory,
                                                                backupDirectory);
    logNotices(result);
    return result.ok;
}

bool provisionUserDatabase(const QString &programDirectory, const QString &backupDirectory)
{
    const ProvisioningResult result =
        provisionUserDatabaseFile(programDirectory, backupDirectory, ProvisioningOptions());
    logNotices(result);
    return result.ok;
}

QString startupNoticeText(const StartupNotice &notice)
{
    static const int ids[] = {TextDatabaseBusy,       TextDatabaseUnreadable,
                              TextDatabaseSetAside,   TextDatabaseUnrepairable,
                              TextRestoreFailed,      TextSettingsPartlyRead,
                              TextSettingsNotWritten, TextDatabaseNotCreated,
                              TextDatabaseMissingTables, TextDatabaseNotCopied,
                              TextSettingsSetAside,   TextSettingsTooLarge,
                              TextSettingsNotRead,    TextSettingsModeClosed,
                              TextFileModeOpen,   TextDatabaseModeClosed,
                              TextDatabaseOfAnotherUser, TextDriveReadOnly,
                              TextDatabaseLinkSetAside};
    QString text = getText(ids[notice.kind]);
    if (text.isEmpty()) {
        // Without a language file the facts still reach the operator.
        return notice.args.join(QLatin1Char('\n'));
    }
    // All at once, so that a path holding "%1" is not taken for a place-holder.
    const QStringList &a = notice.args;
    switch (a.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(a.at(0));
    case 2:
        return text.arg(a.at(0), a.at(1));
    default:
        return text.arg(a.at(0), a.at(1), a.at(2));
    }
}
