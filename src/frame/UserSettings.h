#pragma once

#include <QList>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include "SettingsFile.h"

// The per-user settings ini (organisation companyName(), application settingsAppName(), user
// scope). The object is shared by the GUI thread and the worker threads; one lock serialises every
// access. The lock is recursive so that a caller holding it may still use ConfigKey.

// The lock. Code that uses getUserSettings() directly holds it for the whole use, best through
// UserSettingsLocker.
QRecursiveMutex &userSettingsMutex();

class UserSettingsLocker : public QMutexLocker<QRecursiveMutex>
{
public:
    UserSettingsLocker() : QMutexLocker<QRecursiveMutex>(&userSettingsMutex()) {}
};

// The settings object, created on first use and never destroyed at exit.
SettingsFile *getUserSettings();
// Full path of its file (creates the object if needed).
QString userSettingsFileName();
// Folder of that file; the database and the update configuration lie beside it.
QString userSettingsDir();
// Full path of the user database: the settings path with ".ini" replaced by ".db".
QString userDatabaseFileName();
// Writes pending changes and rereads the file. False, with the reason in `why`, when the file
// could not be written: it is then as it was, and the changes stay pending for the next sync.
bool syncUserSettings(QString *why = nullptr);
// The shutdown's write of what is still pending, while a refusal can still be said (nothing
// writes the settings at the process's end): logged when refused, with the reason in `why`
// for the operator; the file then stays as it was. Nothing pending: the drive is not touched.
bool saveUserSettingsAtEnd(QString *why = nullptr);
// Removes the "[installation]" section (the installation's built-in passwords and constants)
// from the user's settings: it is read from the program folder's "default.ini" only, and a
// user ini copied from that file, or left by an older version, must not keep a copy. True when
// something was removed.
bool dropInstallationSection();

// The path a user-scope ini of the organisation companyName() and `application` has, worked out
// without opening it (the settings library reads a file as soon as it is named).
QString userIniFileFor(const QString &application);
// The same for another organisation (before companyName() is known).
QString userIniFileFor(const QString &organisation, const QString &application);

// The client writes a settings file of a few kilobytes (4,096 subscribed alarm devices take
// under 100 KB); a larger one is not read: the settings library reads and parses it whole at
// start, and writes it whole again at close, with no window shown meanwhile.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

struct SettingsKeptAside
{
    QString keptAs;
    // Over kMaxSettingsFileBytes, rather than unusable.
    bool tooLarge = false;
    // The drive refused to give the file's bytes, in its words, or the file is not the
    // user's (another user's, a link). The file is then not kept aside (keptAs is empty): it
    // stays where it was, and nothing is written over it.
    QString readError;
    // The user's file was open to others: its mode then (octal), closed to its owner unless
    // `closeError` says why not. Nothing was kept aside.
    QString openMode;
    QString closeError;
};

// The settings files that creating the settings object kept aside since the last call: a FIFO,
// folder or device in the file's place, a file whose bytes do not parse as settings, or one
// over kMaxSettingsFileBytes; and a file that could not be read at all, which stays. Start-up
// tells the operator about each; the client then starts from the template (or, for a file that
// could not be read, on the defaults, saving nothing over the file).
QList<SettingsKeptAside> takeSettingsKeptAside();

// Points every user-scope ini of the process (settings and session file) at another root folder
// and drops the current settings object so that the next use reopens it there. Tests use it; it
// must not run while another thread uses the settings.
void setUserSettingsRoot(const QString &rootDir);
// Drops the current settings object (writing it first); the next use reopens the file.
void resetUserSettings();
