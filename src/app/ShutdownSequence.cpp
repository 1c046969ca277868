#include "ShutdownSequence.h"

#include "WholeFileWriter.h"

#include "OwnerOnlyFolder.h"
#include "UserDataProvisioning.h"
#include "VexaLog.h"
#include "BackupRestore.h"
#include "CAppUpdate.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

ShutdownSequence::~ShutdownSequence() = default;

int ShutdownSequence::run(int exitCode)
{
    saveSettings();
    // Stored before the window's workers are waited for: one that never comes back from a
    // call ends the process there, without the teardown that follows.
    flushModels();
    destroyMainWindow();
    // A failed event loop skips the exit record and the adapter release.
    if (exitCode == 0) {
        storeExitRecord();
        releaseAdapter();
    }
    unloadLanguageTexts();
    flushModels();
    // What the teardown changed; the installer's copies then hold it.
    saveSettings();
    const QString url = installerUrl();
    if (!url.isEmpty()) {
        backupForInstaller();
        if (verifyInstaller(installerPath(url)))
            openInstaller(url);
        else {
            // An installer nobody vouches for is not left behind for a later start either.
            qCWarning(lcApp) << "the downloaded installer" << installerPath(url)
                       << "failed its check and is not started";
            QFile::remove(installerPath(url));
            QFile::remove(installerPath(url) + QStringLiteral(".sig"));
        }
    }
    destroyLocalObjects();
    return exitCode;
}

bool ShutdownSequence::backupUserFiles(const QString &iniPath, const QString &dbPath,
                                       const QString &backupDir, const QString &keyPath)
{
    if (!ownerOnlyFolder(backupDir))
        return false;
    bool ok = true;
    for (const QString &source : {iniPath, dbPath, keyPath}) {
        if (!QFileInfo::exists(source))
            continue;
        const QString target = QDir(backupDir).filePath(QFileInfo(source).fileName());
        // A backup whose restore has not finished is still the only whole copy of the
        // operator's data; the unfinished file must not replace it.
        if (QFileInfo::exists(target) && isRestorePending(source)) {
            qWarning() << "the backup" << target << "is not yet restored and is kept";
            ok = false;
            continue;
        }
        // Whole or not at all, so that a crash or a full disk leaves one whole backup or the
        // other.
        QString error;
        const QFileDevice::Permissions permissions =
            source == keyPath ? QFile::ReadOwner | QFile::WriteOwner : QFileDevice::Permissions();
        if (!WholeFileWriter::copyFile(source, target, &error, permissions)) {
            qCWarning(lcApp) << "the backup" << target << "could not be written, the one there "
                                "is unchanged:" << error;
            ok = false;
        }
    }
    return ok;
}

QString ShutdownSequence::installerPath(const QString &installerUrl)
{
    // The update check writes "file:///" followed by the path, which on this platform already
    // begins with a slash.
    const QString prefix = QStringLiteral("file:///");
    if (!installerUrl.startsWith(prefix, Qt::CaseInsensitive))
        return installerUrl;
    QString path = installerUrl.mid(prefix.size());
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

bool ShutdownSequence::verifyInstaller(const QString &path)
{
    return CAppUpdate::verifySignature(path, CAppUpdate::installedPublicKey());
}
