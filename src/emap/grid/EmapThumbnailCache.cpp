/*
 * Maps a picture path and a thumbnail size to one file, and reads or writes the pixels there.
 * load() and store() share a single layout, so a change to one needs the same change in the other.
 * The source key is kept inside the entry and not in its name, so a thumbnail of a changed picture
 * goes to the same file as the old one. remove() relies on the names built by entryFor() starting
 * with the path hash.
 */
#include "EmapThumbnailCache.h"

#include "OwnerOnlyFolder.h"
#include "WholeFileWriter.h"
#include "EmapFiles.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

// An entry is a small header (magic, the source key, width, height) followed by the pixels as
// they are in memory: reading it back costs a file read and a copy, no decoding at all, which
// keeps the grid quick even when every core is busy.
namespace {
const char kMagic[] = "VXTHUMB1";
// The terminating zero of the literal is not part of the stored magic.
constexpr int kMagicSize = 8;
// Bounds the memory for one entry: 4096 x 4096 x 4 is 64 MiB.
constexpr int kMaxSide = 4096;

QString pictureHash(const QString &picturePath)
{
    // The path is made absolute first, so a relative and an absolute spelling of the same file
    // lead to the same entry.
    const QByteArray path = QFileInfo(picturePath).absoluteFilePath().toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex());
}
} // namespace

QString EmapThumbnailCache::folder()
{
    return EmapFiles::folder() + QStringLiteral(".thumbnails/");
}

QString EmapThumbnailCache::entryFor(const QString &picturePath, const QSize &size)
{
    // The folder is joined outside arg(), so a percent sign in its path is not taken for a
    // placeholder. A 200 by 150 thumbnail ends in "_200x150.thumb".
    return folder()
           + QStringLiteral("%1_%2x%3.thumb")
                 .arg(pictureHash(picturePath))
                 .arg(size.width())
                 .arg(size.height());
}

QImage EmapThumbnailCache::load(const QString &picturePath, const QSize &size,
                                const QString &sourceKey)
{
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide
        || size.height() > kMaxSide)
        return {};
    QFile file(entryFor(picturePath, size));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The cast comes first so that the product is computed in 64 bits; 200 x 150 gives 120000
    // bytes.
    const qint64 pixelBytes = qint64(size.width()) * size.height() * 4;
    // The header is read through a stream; the pixels go straight into the picture.
    QDataStream in(&file);
    char magic[kMagicSize];
    QByteArray key;
    qint32 width = 0;
    qint32 height = 0;
    if (in.readRawData(magic, kMagicSize) != kMagicSize
        || std::memcmp(magic, kMagic, kMagicSize) != 0)
        return {};
    in >> key >> width >> height;
    // The rest of the file must be exactly the pixels, so a truncated or overlong entry is refused
    // before an image is allocated.
    if (in.status() != QDataStream::Ok || key != sourceKey.toUtf8() || width != size.width()
        || height != size.height() || file.size() - file.pos() != pixelBytes)
        return {};
    QImage image(size, QImage::Format_RGB32);
    // RGB32 rows have no padding, which lets a single read fill the whole image.
    if (image.isNull() || image.sizeInBytes() != pixelBytes)
        return {};
    if (file.read(reinterpret_cast<char *>(image.bits()), pixelBytes) != pixelBytes)
        return {};
    return image;
}

bool EmapThumbnailCache::store(const QString &picturePath, const QSize &size,
                               const QString &sourceKey, const QImage &thumbnail)
{
    if (thumbnail.isNull() || thumbnail.size() != size || size.width() > kMaxSide
        || size.height() > kMaxSide || !ownerOnlyFolder(folder()))
        return false;
    // Whatever format the caller passes, the file holds four bytes per pixel, as load() expects.
    const QImage pixels = thumbnail.convertToFormat(QImage::Format_RGB32);
    WholeFileWriter file(entryFor(picturePath, size));
    if (!file.open())
        return false;
    QDataStream out(&file);
    out.writeRawData(kMagic, kMagicSize);
    out << sourceKey.toUtf8() << qint32(size.width()) << qint32(size.height());
    const int lineBytes = size.width() * 4;
    for (int y = 0; y < size.height(); ++y)
        out.writeRawData(reinterpret_cast<const char *>(pixels.constScanLine(y)), lineBytes);
    // A failed stream abandons the new file instead of committing a partial entry.
    if (out.status() != QDataStream::Ok) {
        file.cancel();
        return false;
    }
    return file.commit();
}

void EmapThumbnailCache::remove(const QString &picturePath)
{
    QDir dir(folder());
    // The hash has a fixed length and is followed by an underscore, so the pattern matches this
    // picture's entries in every size and no others; with none, the loop does nothing.
    const QStringList entries =
        dir.entryList({pictureHash(picturePath) + QStringLiteral("_*.thumb")}, QDir::Files);
    for (const QString &name : entries)
        dir.remove(name);
}
