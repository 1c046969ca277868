#pragma once

// A throw-away home for a benchmark: the client's names, settings and language pointed into a
// temporary folder, and (when asked) a fresh user database made from the program's template.

#include "AppNames.h"
#include "LanguageTable.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace BenchHome {

inline void prepare(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    homeDirOverride() = home.path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    companyName() = QStringLiteral("vexabench");
    appName() = QStringLiteral("vexabench");
    settingsAppName() = QStringLiteral("vexabench/vexabench");
    setUserSettingsRoot(home.filePath(QStringLiteral("config")));
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
}

// The user database of the prepared home, copied from the template.
inline void freshUserDatabase()
{
    SqlConnection::closeThreadConnection();
    QDir().mkpath(QFileInfo(userDatabaseFileName()).absolutePath());
    copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), userDatabaseFileName());
}

} // namespace BenchHome
