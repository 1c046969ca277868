#include "EmapFiles.h"

#include "OwnerOnlyFolder.h"
#include "EmapLog.h"
#include "MediaFileNames.h"
#include "UserSettings.h"
#include "KVFileDoor.h"
#include "WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cmath>

namespace {
// The decode of one picture at import or load may take this much; the kept picture is bounded
// far below it.
constexpr int ImportLimitMb = 1024;

// The reader's picture at `bounded`: decoded at that scale where the format can, scaled after
// the read where it cannot. Null when it cannot be read.
QImage readAtBounds(QImageReader &reader, const QSize &bounded)
{
    reader.setScaledSize(bounded);
    QImage picture = reader.read();
    if (!picture.isNull() && picture.size() != bounded)
        picture = picture.scaled(bounded, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}
} // namespace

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

QSize EmapFiles::boundedPictureSize(const QSize &size)
{
    if (!size.isValid() || size.isEmpty())
        return size;
    QSize bounded = size;
    if (bounded.width() > MaxPictureSide || bounded.height() > MaxPictureSide)
        bounded = size.scaled(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio);
    const qint64 bytes = qint64(bounded.width()) * bounded.height() * 4;
    if (bytes > MaxPictureBytes) {
        const double factor = std::sqrt(double(MaxPictureBytes) / double(bytes));
        bounded = QSize(qMax(1, int(bounded.width() * factor)),
                        qMax(1, int(bounded.height() * factor)));
    }
    return bounded.expandedTo(QSize(1, 1));
}

EmapFiles::CopyResult EmapFiles::copyPicture(const QString &source, const QString &target,
                                             QSize *original, QSize *stored)
{
    if (!ownerOnlyFolder(folder()))
        return CopyResult::FolderFailed;
    if (!insideFolder(target))
        return CopyResult::CopyFailed;
    QImageReader reader(source);
    const QSize size = reader.size();
    const QSize bounded = boundedPictureSize(size);
    if (original)
        *original = size;
    if (stored)
        *stored = bounded;
    CopyResult result = CopyResult::Copied;
    if (bounded == size) {
        QString error;
        // As a plain copy would: a picture already there is not replaced, nor a link.
        const QFileInfo there(target);
        if (there.isSymLink())
            error = KVFileDoor::reasonText(KVFileDoor::LinkAtName);
        else if (there.exists())
            error = KVFileDoor::reasonText(KVFileDoor::NameTaken);
        if (!error.isEmpty() || !WholeFileWriter::copyFile(source, target, &error)) {
            qCWarning(lcEmap) << "map picture" << source << "cannot be copied:" << error;
            return CopyResult::CopyFailed;
        }
    } else {
        // Decoded once here, at the scale kept (formats that can, decode at that scale), under
        // the import's own memory bound, and never again at full size.
        const int formerLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(ImportLimitMb);
        const QImage picture = readAtBounds(reader, bounded);
        QImageReader::setAllocationLimit(formerLimit);
        if (picture.isNull()) {
            qCWarning(lcEmap) << "map picture" << source << "of" << size
                              << "cannot be decoded to" << bounded << ":" << reader.errorString();
            return CopyResult::TooLarge;
        }
        if (stored)
            *stored = picture.size();
        const QByteArray format = reader.format();
        QString error;
        // The format read, or else the one the target's name gives.
        if (!WholeFileWriter::writeImage(target, picture,
                                         format.isEmpty() ? nullptr : format.constData(), -1,
                                         &error)) {
            qCWarning(lcEmap) << "map picture" << target << "cannot be written:" << error;
            return CopyResult::CopyFailed;
        }
        result = CopyResult::ScaledDown;
    }
    // Owner-only, as the writer makes every file: the maps are the operator's alone.
    return result;
}

bool EmapFiles::removePicture(const QString &path)
{
    return insideFolder(path) && QFile::remove(path);
}

QPixmap EmapFiles::loadPicture(const QString &path)
{
    // An 8000 x 6000 plan decodes to 192 MB of 32-bit pixels, above Qt's 128 MB default; the
    // picture is a file the operator chose, so the guard only needs to stop absurd sizes.
    // Pictures imported before the bounds existed are shown at the bounded size (decoded at
    // that scale where the format allows), so the map never holds more than that.
    if (QImageReader::allocationLimit() < ImportLimitMb)
        QImageReader::setAllocationLimit(ImportLimitMb);
    QImageReader reader(path);
    const QSize size = reader.size();
    const QSize bounded = boundedPictureSize(size);
    QImage picture = bounded == size ? reader.read() : readAtBounds(reader, bounded);
    return QPixmap::fromImage(std::move(picture));
}
