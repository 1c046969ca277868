#include "EmapFiles.h"

#include "OwnerOnlyFolder.h"
#include "EmapLog.h"
#include "GuardedFileReader.h"
#include "KVFileDoor.h"
#include "KVReadDoor.h"
#include "KVRegistryNotices.h"
#include "FileReadProgress.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "PictureReader.h"
#include "UserSettings.h"
#include "WholeFileWriter.h"

#include <QDir>
#include <QTextBoundaryFinder>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <cerrno>
#include <cmath>

#include <unistd.h>

namespace {

constexpr int TextReadingMap = 4951;
constexpr int TextMapPictureNotShown = 5542;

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

// The bytes of the picture itself at the start of `file`: a PNG up to the end of its last
// chunk, a JPEG up to its end marker; -1 when they cannot be told. What lies after them (a
// hole, a file appended) is no part of the picture and is never copied.
qint64 pngLength(QFile &file)
{
    constexpr qint64 signature = 8;
    qint64 at = signature;
    for (;;) {
        if (!file.seek(at))
            return -1;
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return -1;
        const qint64 length = qFromBigEndian<quint32>(head.constData());
        at += 12 + length;
        if (head.mid(4, 4) == "IEND")
            return at <= file.size() ? at : -1;
    }
}

qint64 jpegLength(QFile &file)
{
    // Segments up to the first scan, then the scan's coded bytes up to the next marker (a
    // 0xff that is not a stuffed zero nor a restart), and so on up to the end marker.
    QByteArray block;
    qint64 blockAt = 0;
    auto byteAt = [&](qint64 at) -> int {
        if (at < blockAt || at >= blockAt + block.size()) {
            if (!file.seek(at))
                return -1;
            blockAt = at;
            block = file.read(1 << 16);
            if (block.isEmpty())
                return -1;
        }
        return uchar(block.at(int(at - blockAt)));
    };
    qint64 at = 2; // after the start marker
    for (;;) {
        if (byteAt(at) != 0xff)
            return -1;
        int marker = byteAt(at + 1);
        while (marker == 0xff)
            marker = byteAt(++at + 1);
        if (marker < 0)
            return -1;
        at += 2;
        if (marker == 0xd9)
            return at;
        if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;
        const int high = byteAt(at);
        const int low = byteAt(at + 1);
        if (high < 0 || low < 0)
            return -1;
        at += (high << 8) | low;
        if (marker != 0xda)
            continue;
        for (;;) {
            const int b = byteAt(at);
            if (b < 0)
                return -1;
            if (b == 0xff) {
                const int next = byteAt(at + 1);
                if (next < 0)
                    return -1;
                if (next != 0 && !(next >= 0xd0 && next <= 0xd7))
                    break;
                ++at;
            }
            ++at;
        }
    }
}

qint64 pictureLength(QFile &file, const QByteArray &format)
{
    const qint64 length = format == "png" ? pngLength(file) : jpegLength(file);
    return length > 0 && length <= file.size() ? length : -1;
}

// A map picture and its overview's miniature, both made on the reading's thread.
class MapPictureReading : public FileReadThread
{
public:
    MapPictureReading(const QString &path, PictureReader::Request request, QSize miniatureSize)
        : m_path(path), m_request(std::move(request)), m_miniatureSize(miniatureSize)
    {}
    ~MapPictureReading() override { stopAndWait(); }
    void start() override
    {
        run([this] {
            m_read = PictureReader::read(m_path, m_request);
            if (!m_read.ok() || m_miniatureSize.isEmpty() || isCancelled())
                return;
            m_miniature = m_read.picture.scaled(m_miniatureSize, Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
            PictureReader::makeReadyToPaint(m_miniature);
        });
    }
    PictureReader::Result result() const
    {
        if (!isCancelled())
            return m_read;
        PictureReader::Result cancelled;
        cancelled.refusal = PictureReader::Refusal::Cancelled;
        return cancelled;
    }
    QImage miniature() const { return isCancelled() ? QImage() : m_miniature; }

private:
    QString m_path;
    PictureReader::Request m_request;
    QSize m_miniatureSize;
    PictureReader::Result m_read;
    QImage m_miniature;
};

PictureReader::Request mapRequest()
{
    PictureReader::Request request;
    request.maxFileBytes = EmapFiles::MaxImportFileBytes;
    request.formats = {"jpeg", "png"};
    request.scaledTo = &EmapFiles::boundedPictureSize;
    return request;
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
    // Decoded from what the file holds, whatever its name says, before a byte is copied, at
    // the scale kept and within the reading's own limit: a video or random bytes named as a
    // picture are no map, a picture whose pixels would not fit the limit is refused.
    const PictureReader::Result read = PictureReader::read(&file, mapRequest());
    if (original)
        *original = read.original;
    if (read.refusal == PictureReader::Refusal::TooLarge)
        return CopyResult::TooLarge;
    if (!read.ok()) {
        qCWarning(lcEmap) << "map picture" << source << "is no picture:" << read.why();
        return CopyResult::NotAPicture;
    }
    const QImage &picture = read.picture;
    const QSize size = read.original;
    const QByteArray &format = read.format;
    if (stored)
        *stored = picture.size();
    if (goOn && !goOn(0, total))
        return CopyResult::Cancelled;
    // As a plain copy would: a picture already there is not replaced, nor a link.
    const QFileInfo there(target);
    if (there.isSymLink() || there.exists()) {
        qCWarning(lcEmap) << "map picture" << source << "cannot be copied:"
                          << KVFileDoor::reasonText(there.isSymLink() ? KVFileDoor::LinkAtName
                                                                      : KVFileDoor::NameTaken);
        return CopyResult::CopyFailed;
    }
    // Only the picture's own bytes are copied; a picture whose end cannot be told is written
    // as the picture it decodes to.
    const qint64 length = picture.size() == size ? pictureLength(file, format) : -1;
    if (length < 0) {
        QString error;
        if (!WholeFileWriter::writeImage(target, picture, format.constData(), -1, &error)) {
            qCWarning(lcEmap) << "map picture" << target << "cannot be written:" << error;
            return CopyResult::CopyFailed;
        }
        return picture.size() == size ? CopyResult::Copied : CopyResult::ScaledDown;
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
        const qint64 n = file.read(block.data(), qMin<qint64>(block.size(), length - done));
        if (n < 0 || done + n > MaxImportFileBytes) {
            copy.cancel(QStringLiteral("the picture cannot be read whole"));
            return n < 0 ? CopyResult::CannotOpen : CopyResult::FileTooLarge;
        }
        if (n == 0 || done >= length)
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

bool EmapFiles::removePicture(const QString &path)
{
    return insideFolder(path) && QFile::remove(path);
}

bool EmapFiles::removeMadeCopy(const QString &path, const KVFileDoor::FileIdentity &made,
                               int *error)
{
    if (!insideFolder(path)) {
        if (error)
            *error = EACCES;
        return false;
    }
    return KVFileDoor::removeMadeFile(path, made, error);
}

bool EmapFiles::replacePicture(const QString &copy, const KVFileDoor::FileIdentity &made,
                               const QString &former, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    if (!insideFolder(copy) || !insideFolder(former))
        why = EACCES;
    else if (!made.isValid() || KVFileDoor::identityOf(copy) != made)
        why = KVFileDoor::NotTheFileMade;
    else
        return KVFileDoor::renameInPlace(copy, former, &why);
    return false;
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

bool EmapFiles::loadPicture(const QString &path, const QSize &miniatureSize, QWidget *parent,
                            MapPicture *shown)
{
    // Decoded off the window's thread at the bounded size (pictures stored before the bounds
    // existed decoded scaled to them), so the map never holds more than that; the window is
    // served meanwhile and only paints what comes back.
    PictureReader::Request request = mapRequest();
    request.scaleOverBudget = true;
    request.readyToPaint = true;
    MapPictureReading reading(path, request, miniatureSize);
    *shown = MapPicture();
    if (!FileReadProgress::run(reading,
                               getText(TextReadingMap).arg(QDir::toNativeSeparators(path)),
                               parent))
        return false;
    const PictureReader::Result read = reading.result();
    if (!read.ok() && read.refusal != PictureReader::Refusal::Cancelled) {
        qCWarning(lcEmap) << "map picture" << path << "cannot be shown:" << read.why();
        KVRegistryNotices::showText(
            getText(TextMapPictureNotShown).arg(QDir::toNativeSeparators(path), read.why()));
    } else if (read.ok() && read.picture.size() != read.original)
        qCWarning(lcEmap) << "map picture" << path << "of" << read.original << "is shown at"
                          << read.picture.size();
    if (read.ok()) {
        shown->picture = read.picture;
        shown->miniature = reading.miniature();
    }
    return true;
}
