#include "UserDataProvisioning.h"

#include "BackupRestore.h"
#include "UserSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
    | QFile::WriteUser;
}

bool copyTemplate(const QString &templatePath, const QString &target)
{
    if (!QFile::copy(templatePath, target)) {
        qWarning() << "template could not be copied:" << templatePath << "->" << target;
        return false;
    }
    if (!QFile::setPermissions(target, kOwnerOnly))
        qWarning() << "permissions could not be restricted:" << target;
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

bool provisionUserSettings(const QString &programDirectory, const QString &backupDirectory)
{
    const QString ini = userSettingsFileName();
    if (QFileInfo::exists(ini))
        return true;
    const QString folder = QFileInfo(ini).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning() << "settings folder could not be created:" << folder;
        return false;
    }
    if (!copyTemplate(QDir(programDirectory).absoluteFilePath(QStringLiteral("default.ini")), ini))
        return false;
    if (QFileInfo(backupDirectory).isDir()) {
        mergeIniFromBackup(ini, QDir(backupDirectory).absoluteFilePath(QFileInfo(ini).fileName()),
                           true);
    }
    syncUserSettings();
    QFile::setPermissions(ini, kOwnerOnly);
    return true;
}

bool provisionUserDatabase(const QString &programDirectory, const QString &backupDirectory,
                           QString *movedAside)
{
    const QString db = userDatabaseFileName();
    const QString templ = QDir(programDirectory).absoluteFilePath(QStringLiteral("default.db"));
    if (QFileInfo::exists(db)) {
        if (isReadableDatabase(db))
            return true;
        const QString kept = keptBackupName(db);
        if (!QFile::rename(db, kept)) {
            qWarning() << "unreadable database could not be moved aside:" << db;
            return false;
        }
        qWarning() << "unreadable database kept as" << kept << "- starting from the template";
        if (movedAside)
            *movedAside = kept;
        return copyTemplate(templ, db);
    }
    if (!QDir().mkpath(QFileInfo(db).absolutePath()) || !copyTemplate(templ, db))
        return false;
    if (QFileInfo(backupDirectory).isDir()) {
        const QString old = QDir(backupDirectory).absoluteFilePath(QFileInfo(db).fileName());
        if (!restoreDatabaseFromBackup(db, old, true)) {
            QFile::remove(db);
            if (!copyTemplate(templ, db))
                return false;
        }
    }
    return true;
}
