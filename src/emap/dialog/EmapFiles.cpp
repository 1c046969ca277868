#include "EmapFiles.h"

#include "MediaFileNames.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QString EmapFiles::settingsDir()
{
    const QString file = userSettingsFileName();
    return file.left(file.lastIndexOf(QLatin1Char('/')));
}

QString EmapFiles::folder()
{
    return settingsDir() + QStringLiteral("/E-Map/");
}

bool EmapFiles::insideFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString dir = QDir::cleanPath(QDir(folder()).absolutePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return file.startsWith(dir + QLatin1Char('/')) && file.size() > dir.size() + 1;
}

QString EmapFiles::fileNameFor(const QString &mapName, const QString &suffix)
{
    QString stem = MediaFileNames::sanitizeStem(mapName);
    // A leading dot would hide the file; a name of dots alone would name a folder.
    while (stem.startsWith(QLatin1Char('.')))
        stem[0] = QLatin1Char('_');
    if (stem.isEmpty())
        stem = QStringLiteral("_");
    QString cleanSuffix;
    for (const QChar c : suffix) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            cleanSuffix.append(c);
    }
    return cleanSuffix.isEmpty() ? stem : stem + QLatin1Char('.') + cleanSuffix;
}

QString EmapFiles::freePath(const QString &fileName)
{
    const QString dir = folder();
    QString candidate = dir + fileName;
    if (!QFileInfo::exists(candidate))
        return candidate;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1;; ++n) {
        candidate = dir + stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

EmapFiles::CopyResult EmapFiles::copyPicture(const QString &source, const QString &target)
{
    if (!QDir().mkpath(folder()))
        return CopyResult::FolderFailed;
    if (!insideFolder(target) || !QFile::copy(source, target))
        return CopyResult::CopyFailed;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadUser | QFileDevice::WriteUser
                                      | QFileDevice::ReadOther);
    return CopyResult::Copied;
}

bool EmapFiles::removePicture(const QString &path)
{
    return insideFolder(path) && QFile::remove(path);
}

QPixmap EmapFiles::loadPicture(const QString &path)
{
    // An 8000 x 6000 plan decodes to 192 MB of 32-bit pixels, above Qt's 128 MB default; the
    // picture is a file the operator chose, so the guard only needs to stop absurd sizes.
    constexpr int kMapLimitMb = 1024;
    if (QImageReader::allocationLimit() < kMapLimitMb)
        QImageReader::setAllocationLimit(kMapLimitMb);
    return QPixmap(path);
}
