#pragma once

#include "AppNames.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QString>

// The process-wide names and folders that start-up fills, pointed at a throw-away home so that
// no test reads or writes the real one. The program directory is the build's.
inline void useThrowAwayHome(const QString &home)
{
    homeDirOverride() = home;
    appName() = QStringLiteral("vexa");
    companyName() = QStringLiteral("tarvelon");
    settingsAppName() = QStringLiteral("vexa/vexa");
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    setUserSettingsRoot(home + QStringLiteral("/config"));
}

// A fresh, writable copy of the template database where start-up would put the user's one.
inline bool copyTemplateDatabase()
{
    QDir().mkpath(userSettingsDir());
    const QString db = userDatabaseFileName();
    QFile::remove(db);
    return copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db);
}
