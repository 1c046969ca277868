#pragma once

#include "AppNames.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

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

// The template database the build generates in the program directory.
inline const QString kTemplateDatabase = QStringLiteral(VEXA_PROGRAM_DIR "/default.db");

// A fresh, writable copy of the template database where start-up would put the user's one.
inline bool copyTemplateDatabase()
{
    QDir().mkpath(userSettingsDir());
    const QString db = userDatabaseFileName();
    QFile::remove(db);
    return copyTemplate(kTemplateDatabase, db);
}

// Writes a file, its folder made first; a failure to open it fails the calling test.
inline void writeTestFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}
