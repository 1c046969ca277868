#include "EmapFiles.h"

#include "OwnerOnlyFolder.h"
#include "EmapLog.h"
#include "GuardedFileReader.h"
#include "KVFileDoor.h"
#include "KVReadDoor.h"
#include "MediaFileNames.h"
#include "UserSettings.h"
#include "WholeFileWriter.h"

#include <QDir>
#include <QTextBoundaryFinder>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cmath>

#include <unistd.h>

namespace {

// `name` with " (n)" before its suffix, as freePath numbers a taken name.
QString numberedName(const QString &name, int n)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    return stem + QStringLiteral(" (%1)").arg(n) + suffix;
}

// Whether the file at `path` is a regular file holding exactly `bytes`. Never waits on a FIFO.
bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    qint64 size = -1;
    const int fd = KVReadDoor::openRegular(path, nullptr, &size);
    if (fd < 0)
        return false;
    QFile file;
    const bool same = size == bytes.size()
                      && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                      && file.readAll() == bytes;
    if (!file.isOpen())
        ::close(fd);
    return same;
}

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
    // The file's name holds what a drive keeps (255 bytes), with room for the suffix and the
    // number a taken name gets: a long name of wide characters is cut between whole
    // characters, the map keeping its whole name in the database.
    constexpr int StemBytes = 200;
    if (stem.toUtf8().size() > StemBytes) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
        int kept = 0;
        for (int at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            if (QStringView(stem).left(at).toUtf8().size() > StemBytes)
                break;
            kept = at;
        }
        stem = kept > 0 ? stem.left(kept) : QStringLiteral("_");
    }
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
                                             QSize *original, QSize *stored,
                                             const std::function<bool(qint64, qint64)> &goOn)
{
    if (original)
        *original = QSize();
    if (stored)
        *stored = QSize();
    // Looked at before anything is made: a FIFO, a device, a folder or a giant gives no map.
    QFile file;
    switch (GuardedFileReader::look(source, MaxImportFileBytes, &file)) {
    case GuardedFileReader::Refusal::None: break;
    case GuardedFileReader::Refusal::NotAFile: return CopyResult::NotAFile;
    case GuardedFileReader::Refusal::TooLarge: return CopyResult::FileTooLarge;
    default: return CopyResult::CannotOpen;
    }
    const qint64 total = file.size();
    if (!ownerOnlyFolder(folder()))
        return CopyResult::FolderFailed;
    if (!insideFolder(target))
        return CopyResult::CopyFailed;
    // Decoded from what the file holds, whatever its name says, before a byte is copied: a
    // video or random bytes named as a picture are no map.
    QImageReader reader(&file);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if ((format != "jpeg" && format != "png") || !size.isValid() || size.isEmpty())
        return CopyResult::NotAPicture;
    const QSize bounded = boundedPictureSize(size);
    if (original)
        *original = size;
    if (stored)
        *stored = bounded;
    if (goOn && !goOn(0, total))
        return CopyResult::Cancelled;
    // At the scale kept (formats that can, decode at that scale), never at full size when
    // that is larger; the allocation limit of the import is raised once by the caller's
    // thread (raiseDecodeLimit), never lowered meanwhile.
    const QImage picture = bounded == size ? reader.read() : readAtBounds(reader, bounded);
    if (picture.isNull()) {
        qCWarning(lcEmap) << "map picture" << source << "of" << size << "cannot be decoded:"
                          << reader.errorString();
        return bounded == size ? CopyResult::NotAPicture : CopyResult::TooLarge;
    }
    // As a plain copy would: a picture already there is not replaced, nor a link.
    const QFileInfo there(target);
    if (there.isSymLink() || there.exists()) {
        qCWarning(lcEmap) << "map picture" << source << "cannot be copied:"
                          << KVFileDoor::reasonText(there.isSymLink() ? KVFileDoor::LinkAtName
                                                                      : KVFileDoor::NameTaken);
        return CopyResult::CopyFailed;
    }
    if (bounded != size) {
        if (stored)
            *stored = picture.size();
        QString error;
        if (!WholeFileWriter::writeImage(target, picture, format.constData(), -1, &error)) {
            qCWarning(lcEmap) << "map picture" << target << "cannot be written:" << error;
            return CopyResult::CopyFailed;
        }
        return CopyResult::ScaledDown;
    }
    // The very bytes decoded are copied, read again from the descriptor already looked at,
    // in blocks, so that no name swapped meanwhile is read instead.
    if (!file.seek(0))
        return CopyResult::CannotOpen;
    WholeFileWriter copy(target);
    if (!copy.open()) {
        qCWarning(lcEmap) << "map picture" << target << "cannot be made:" << copy.errorString();
        return CopyResult::CopyFailed;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (goOn && !goOn(done, total)) {
            copy.cancel(QStringLiteral("cancelled"));
            return CopyResult::Cancelled;
        }
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0 || done + n > MaxImportFileBytes) {
            copy.cancel(QStringLiteral("the picture cannot be read whole"));
            return n < 0 ? CopyResult::CannotOpen : CopyResult::FileTooLarge;
        }
        if (n == 0)
            break;
        if (copy.write(block.constData(), n) != n)
            break;
        done += n;
    }
    if (!copy.commit()) {
        qCWarning(lcEmap) << "map picture" << target << "cannot be written:" << copy.errorString();
        return CopyResult::CopyFailed;
    }
    return CopyResult::Copied;
}

void EmapFiles::raiseDecodeLimit()
{
    if (QImageReader::allocationLimit() < ImportLimitMb)
        QImageReader::setAllocationLimit(ImportLimitMb);
}

bool EmapFiles::removePicture(const QString &path)
{
    return insideFolder(path) && QFile::remove(path);
}

EmapFiles::Export EmapFiles::exportPictures(const QString &source, const QString &target)
{
    Export done;
    auto fail = [&done](const QString &at, const QString &why) {
        done.ok = false;
        done.failedAt = at;
        done.why = why;
        return done;
    };
    const QDir targetDir(target);
    int error = 0;
    if (!targetDir.exists() && !KVFileDoor::makeFolderPath(target, &error))
        return fail(target, KVFileDoor::reasonText(error));
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            continue;
        QFile picture(entry.absoluteFilePath());
        if (!picture.open(QIODevice::ReadOnly))
            return fail(entry.absoluteFilePath(), picture.errorString());
        // A map picture is bounded far below what memory holds; read once, compared by bytes.
        const QByteArray bytes = picture.readAll();
        picture.close();
        for (int n = 0;; ++n) {
            const QString name = n == 0 ? entry.fileName() : numberedName(entry.fileName(), n);
            const QString copy = targetDir.filePath(name);
            // An earlier export's copy: the picture is there already.
            if (holdsBytes(copy, bytes))
                break;
            QString why;
            int refusal = 0;
            if (WholeFileWriter::copyToFreeName(entry.absoluteFilePath(), copy, &why,
                                                &refusal)) {
                if (n > 0)
                    done.renamed.append(name);
                break;
            }
            // The operator's file, a link or a folder of that name is never written over.
            if ((refusal != KVFileDoor::NameTaken && refusal != KVFileDoor::LinkAtName)
                || n >= 10000)
                return fail(copy, why);
        }
    }
    return done;
}

QPixmap EmapFiles::loadPicture(const QString &path)
{
    // An 8000 x 6000 plan decodes to 192 MB of 32-bit pixels, above Qt's 128 MB default; the
    // picture is a file the operator chose, so the guard only needs to stop absurd sizes.
    // Pictures imported before the bounds existed are shown at the bounded size (decoded at
    // that scale where the format allows), so the map never holds more than that.
    raiseDecodeLimit();
    QImageReader reader(path);
    const QSize size = reader.size();
    const QSize bounded = boundedPictureSize(size);
    QImage picture = bounded == size ? reader.read() : readAtBounds(reader, bounded);
    return QPixmap::fromImage(std::move(picture));
}
