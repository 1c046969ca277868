#include "ShutdownSequence.h"

#include "BackupRestore.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

ShutdownSequence::~ShutdownSequence() = default;

int ShutdownSequence::run(int exitCode)
{
    destroyMainWindow();
    // A failed event loop skips the exit record and the adapter release.
    if (exitCode == 0) {
        storeExitRecord();
        releaseAdapter();
    }
    unloadLanguageTexts();
    const QString url = installerUrl();
    if (!url.isEmpty()) {
        backupForInstaller();
        if (verifyInstaller(installerPath(url)))
            openInstaller(url);
        else
            qWarning() << "the downloaded installer" << installerPath(url)
                       << "failed its check and is not started";
    }
    destroyLocalObjects();
    return exitCode;
}

bool ShutdownSequence::backupUserFiles(const QString &iniPath, const QString &dbPath,
                                       const QString &backupDir, const QString &keyPath)
{
    return saveBackupCopies({iniPath, dbPath, keyPath}, backupDir, keyPath);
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
    QFile digestFile(path + QStringLiteral(".sha256"));
    if (!digestFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray expected =
        digestFile.readAll().simplified().split(' ').value(0).toLower();
    if (expected.size() != 64)
        return false;
    QFile installer(path);
    if (!installer.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&installer))
        return false;
    return hash.result().toHex() == expected;
}
