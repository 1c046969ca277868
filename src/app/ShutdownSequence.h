#pragma once

#include <QString>

// The fixed order in which the client ends after its event loop returned. The steps themselves
// are virtual so that start-up supplies the real ones and tests can watch the order.
class ShutdownSequence
{
public:
    virtual ~ShutdownSequence();

    // Runs every step in order and returns the exit code unchanged.
    int run(int exitCode);

    // Places copies of the settings ini, the database and the key that seals the database's
    // device passwords in backupDir before an installer runs, replacing older copies; missing
    // sources are skipped. The key's copy is readable by the owner only. False when a copy
    // failed.
    static bool backupUserFiles(const QString &iniPath, const QString &dbPath,
                                const QString &backupDir, const QString &keyPath = QString());

    // The local path of a "file:///" installer location, or of a plain path.
    static QString installerPath(const QString &installerUrl);

    // An installer is started only when its detached signature "<installer>.sig" verifies
    // against the installation's update key (none set: nothing is started).
    static bool verifyInstaller(const QString &path);

protected:
    // Writes the settings still pending, while the client can still say a refusal: before the
    // main window goes (said there) and again once the teardown is over (said in the log).
    // Nothing writes them at the process's end.
    virtual void saveSettings() = 0;
    virtual void destroyMainWindow() = 0;
    // Stores the exit record and returns once it is in the database (or the wait ran out).
    virtual void storeExitRecord() = 0;
    virtual void releaseAdapter() = 0;
    virtual void unloadLanguageTexts() = 0;
    // Writes what the models keep only in memory (the group tree's order and assignments):
    // before the main window goes (its workers' wait may end the process, a worker stuck in a
    // call) and again after the teardown, so that the copies for an installer hold this
    // session's edits.
    virtual void flushModels() = 0;
    virtual QString installerUrl() const = 0;
    virtual void backupForInstaller() = 0;
    virtual void openInstaller(const QString &url) = 0;
    // Style sheet, service registry with its models, translator, "default.ini" reader and the
    // application object, in that order.
    virtual void destroyLocalObjects() = 0;
};
