/*
 * Holds the process-wide names and folders, each in a function-local static that is created on
 * first use, so callers do not depend on the order in which globals are initialised. An override
 * that is not empty wins over the folder Qt reports.
 */
#include "AppNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString &companyName()
{
    static QString s;
    return s;
}

QString &appName()
{
    static QString s;
    return s;
}

QString &settingsAppName()
{
    static QString s;
    return s;
}

QString &statusConfigName()
{
    static QString s;
    return s;
}

QString &windowIconPath()
{
    static QString s;
    return s;
}

QString &programDirOverride()
{
    static QString s;
    return s;
}

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    return QCoreApplication::applicationDirPath();
}

QString &homeDirOverride()
{
    static QString s;
    return s;
}

QString homeDir()
{
    if (!homeDirOverride().isEmpty())
        return homeDirOverride();
    return QDir::homePath();
}

void initAppNames(const QString &executablePath, const QString &programDirectory)
{
    // This comes first because the next two names are built from it: Viewer.exe gives "Viewer",
    // then "Viewer/viewer" and "Viewer/statusConfig".
    appName() = QFileInfo(executablePath).completeBaseName();
    settingsAppName() = appName() + QLatin1Char('/') + appName().toLower();
    statusConfigName() = appName() + QStringLiteral("/statusConfig");
    // Made absolute, so a later change of the working directory does not move it.
    programDirOverride() = QDir(programDirectory).absolutePath();
    windowIconPath() = QDir(programDirectory).absoluteFilePath(QStringLiteral("window.png"));
}
