/*
 * Creates the user's settings ini, database and single files from templates, each only where the
 * target is missing, so an existing file is left as it is. A new ini or database then takes in the
 * file of the same name from the backup folder, if that folder exists. A failed step returns false
 * at once, and the reason travels up through the error pointer, which may be null.
 */
#include "StartupProvisioning.h"

#include "BackupRestore.h"
#include "UserSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString backupCopyOf(const QString &backupDir, const QString &path)
{
    // Only the file name of the path is kept: "/home/u/x.ini" with the backup folder "/b" gives
    // "/b/x.ini".
    return QDir(backupDir).filePath(QFileInfo(path).fileName());
}

} // namespace

bool StartupProvisioning::copyTemplate(const QString &from, const QString &to, QString *error)
{
    if (!QFileInfo::exists(from)) {
        setError(error, QStringLiteral("template \"%1\" is missing").arg(from));
        return false;
    }
    QFile source(from);
    // QFile::copy does not overwrite: if the target already exists, this fails and the target
    // keeps its content.
    if (!source.copy(to)) {
        setError(error, QStringLiteral("cannot copy \"%1\" to \"%2\": %3")
                            .arg(from, to, source.errorString()));
        return false;
    }
    // An installed template is usually read-only; its copy must take the user's changes.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ReadUser | QFileDevice::WriteUser);
    return true;
}

bool StartupProvisioning::provisionUserSettings(const QString &iniPath,
                                                const QString &templateIni,
                                                const QString &backupDir, QString *error)
{
    if (QFileInfo::exists(iniPath))
        return true;
    const QString folder = QFileInfo(iniPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("cannot create the settings folder \"%1\"").arg(folder));
        return false;
    }
    if (!copyTemplate(templateIni, iniPath, error))
        return false;
    if (!backupDir.isEmpty() && QFileInfo(backupDir).isDir())
        mergeIniFromBackup(iniPath, backupCopyOf(backupDir, iniPath), true);
    syncUserSettings();
    return true;
}

bool StartupProvisioning::provisionDatabase(const QString &dbPath, const QString &templateDb,
                                            const QString &backupDir, QString *error)
{
    if (QFileInfo::exists(dbPath))
        return true;
    if (!copyTemplate(templateDb, dbPath, error))
        return false;
    if (backupDir.isEmpty() || !QFileInfo(backupDir).isDir())
        return true;
    if (restoreDatabaseFromBackup(dbPath, backupCopyOf(backupDir, dbPath), true))
        return true;
    qDebug() << "restoring the backed-up database failed; starting with an empty database";
    // The file from the first copy may still be there, and copyTemplate cannot replace an existing
    // file, so it has to go first.
    QFile::remove(dbPath);
    return copyTemplate(templateDb, dbPath, error);
}

bool StartupProvisioning::provisionFile(const QString &targetPath, const QString &sourcePath,
                                        QString *error)
{
    if (QFileInfo::exists(targetPath))
        return true;
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    return copyTemplate(sourcePath, targetPath, error);
}

QString StartupProvisioning::databasePathFor(const QString &iniPath)
{
    QString db = iniPath;
    // The match is case-sensitive: "u/x.ini" loses its last four characters and becomes "u/x.db",
    // while "u/x.INI" keeps its ending and becomes "u/x.INI.db".
    if (db.endsWith(QLatin1String(".ini")))
        db.chop(4);
    return db + QStringLiteral(".db");
}
