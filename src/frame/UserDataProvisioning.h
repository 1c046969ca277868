#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// First-start provisioning of the per-user settings ini and database from the program directory's
// templates ("default.ini", "default.db"), with the merge of copies that an application update
// left in the data folder's "backup" folder. Both files are created readable and writable by their
// owner only.
//
// Provisioning is resumable: each file is built under a temporary name and renamed into place
// only when complete, and a marker beside the settings lists the restores that have begun. A start
// that finds the marker builds those files again from the backup, which is deleted only after its
// file is in place. A restore that fails keeps the backup where it is and is tried again at every
// start until it succeeds or the operator removes the backup.

// Something start-up must tell the operator; the text comes from startupNoticeText().
struct StartupNotice
{
    enum Kind {
        DatabaseBusy,         // args: database
        DatabaseUnreadable,   // args: database, reason
        DatabaseSetAside,     // args: database, kept name, reason
        DatabaseUnrepairable, // args: database, what is missing (one per line)
        RestoreFailed,        // args: backup, reason
        SettingsPartlyRead,   // args: kept name of the backed-up settings
        SettingsNotWritten,   // args: settings file
        DatabaseNotCreated,   // args: database, template
        DatabaseMissingTables, // args: database, the tables (one per line), kept copy
        DatabaseNotCopied,    // args: database
        SettingsSetAside,     // args: settings file, kept name
        SettingsTooLarge,     // args: settings file, kept name, the size limit
        SettingsNotRead,      // args: settings file, the drive's reason
        SettingsModeClosed,   // args: settings file, its mode before (octal)
        FileModeOpen,         // args: settings file or database, its mode (octal), why it stays so
        DatabaseModeClosed,   // args: database, its mode before (octal)
        DatabaseOfAnotherUser, // args: database
        DriveReadOnly,        // args: the settings folder, the drive's reason
        DatabaseLinkSetAside  // args: database, kept name of the link
    };
    Kind kind;
    QStringList args;
};

struct ProvisioningResult
{
    bool ok = true; // false: start-up cannot continue
    QList<StartupNotice> notices;
};

struct ProvisioningOptions
{
    // How long an existing database may stay locked by another process before start-up gives up.
    int busyLimitMs = 30000;
    // Progress to show while start-up waits or restores (already worded for the operator).
    std::function<void(const QString &)> progress;
    // Asks the operator a question (already worded); true to go on. Without it the answer is no.
    std::function<bool(const QString &)> ask;
    // Asked each time the database is still held once busyLimitMs is past, with the notice to
    // show (already worded): true waits on, and start-up goes on by itself once it is free.
    // Without it the held database ends start-up at the limit.
    std::function<bool(const QString &)> keepWaiting;
};

// Settings first: the language they choose may be loaded before the database step, so that its
// notices and progress can be worded.
ProvisioningResult provisionUserSettingsFile(const QString &programDirectory,
                                             const QString &backupDirectory);
ProvisioningResult provisionUserDatabaseFile(const QString &programDirectory,
                                             const QString &backupDirectory,
                                             const ProvisioningOptions &options);

// The same two steps for callers that only need to know whether start-up may continue; the
// notices go to the debug output.
bool provisionUserSettings(const QString &programDirectory, const QString &backupDirectory);
bool provisionUserDatabase(const QString &programDirectory, const QString &backupDirectory);

// The operator's wording of a notice (language texts).
QString startupNoticeText(const StartupNotice &notice);

// True while a restore of `userFile` (the settings ini or the database) from its backup has not
// finished: the backup then still holds the operator's data and must not be overwritten.
bool isRestorePending(const QString &userFile);

// The marker file that lists the restores that have begun.
QString restoreMarkerFileName();

// Removes what writes interrupted by a kill or a power cut left in the settings folder: the
// unfinished copies under the client's own names (".vexa-partial-...") and nothing else; an
// operator's copies (`vexa.db.backup`, `vexa.ini.before`) stay whatever their form. Runs at
// start, with the instance lock held, so that no write of another client is under way. The
// number removed.
int removeInterruptedWrites();

// Copies a template to `target` and makes the copy owner read/write only.
bool copyTemplate(const QString &templatePath, const QString &target);

// True when SQLite can read the file's catalogue and it holds at least one table.
bool isReadableDatabase(const QString &path);
