#include "PictureReader.h"

#include "GuardedFileReader.h"
#include "KVWindowThread.h"
#include "LanguageTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcPictures, "vexa.pictures", QtWarningMsg)

constexpr int TextTooLargeToShow = 5526;
constexpr int TextNotAPicture = 5527;

// The readings of readLater: never more than half the cores, so the window's thread keeps its
// own; made with the application and ended with it.
QThreadPool *pool()
{
    static QPointer<QThreadPool> made;
    if (!made) {
        made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(qMax(1, QThread::idealThreadCount() / 2));
    }
    return made;
}

qint64 bytesAt32(const QSize &size)
{
    return qint64(size.width()) * size.height() * 4;
}

// The share of each side the toolkit's JPEG decoder decodes to for a scaled read (libjpeg's own
// scaled decode): the whole ratio of the picture to the size asked, down to 1, 2, 4 or 8.
int jpegScale(const QSize &size, const QSize &target)
{
    if (target.isEmpty() || target == size)
        return 1;
    const int ratio = qMin(size.width() / target.width(), size.height() / target.height());
    return ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
}

// A PNG whose lines come in passes: its header's interlace byte, read where the device stands
// (its start).
bool pngInterlaced(QIODevice *device)
{
    const QByteArray head = device->peek(29);
    return head.size() == 29 && head.at(28) != 0;
}

} // namespace

QString PictureReader::Result::why() const
{
    return refusalText(refusal, maxFileBytes);
}

PictureReader::PictureReader(const QString &path, Request request, QObject *parent)
    : FileReadThread(parent), m_path(path), m_request(std::move(request))
{
    m_result.maxFileBytes = m_request.maxFileBytes;
}

PictureReader::~PictureReader()
{
    stopAndWait();
}

void PictureReader::start()
{
    run([this] { m_result = read(m_path, m_request); });
}

PictureReader::Result PictureReader::result() const
{
    if (!isCancelled())
        return m_result;
    Result cancelled;
    cancelled.refusal = Refusal::Cancelled;
    return cancelled;
}

PictureReader::Result PictureReader::read(const QString &path, const Request &request)
{
    KVWindowThread::offWindowThread("PictureReader::read");
    Result result;
    result.maxFileBytes = request.maxFileBytes;
    QFile file;
    switch (GuardedFileReader::look(path, request.maxFileBytes, &file)) {
    case GuardedFileReader::Refusal::None: break;
    case GuardedFileReader::Refusal::NotAFile: result.refusal = Refusal::NotAFile; return result;
    case GuardedFileReader::Refusal::TooLarge:
        result.refusal = Refusal::FileTooLarge;
        return result;
    default: result.refusal = Refusal::CannotOpen; return result;
    }
    return read(&file, request);
}

PictureReader::Result PictureReader::read(QIODevice *device, const Request &request)
{
    KVWindowThread::offWindowThread("PictureReader::read");
    Result result;
    result.maxFileBytes = request.maxFileBytes;
    // Looked at before the reader moves on from the header.
    const bool interlacedIfPng = pngInterlaced(device);
    // By what the file holds, whatever its name says.
    QImageReader reader(device);
    result.format = reader.format();
    const QSize size = reader.size();
    if (result.format.isEmpty()
        || (!request.formats.isEmpty() && !request.formats.contains(result.format))
        || !size.isValid() || size.isEmpty()) {
        result.refusal = Refusal::NotAPicture;
        return result;
    }
    result.original = size;
    QSize target = request.scaledTo ? request.scaledTo(size) : size;
    if (!target.isValid() || target.isEmpty())
        target = size;
    // The header decides before a pixel is decoded, by what the decode will hold: the
    // toolkit's own weighing (every pixel at 32 bits at least) and the form its decoder
    // decodes to on the way to the size shown.
    const qint64 budget = decodeBudget();
    const QImage::Format decoded = reader.imageFormat();
    const bool interlaced = result.format == "png" && interlacedIfPng;
    // A picture the operator gives now is weighed at its own size too: one over the budget is
    // refused from its header, not decoded for long to a fraction of itself.
    const qint64 own = decodeHolds(result.format, size, decoded, size, interlaced);
    if (request.scaleOverBudget && own > budget) {
        const QSize fitting = fittingSize(result.format, size, decoded, target, interlaced);
        if (fitting.isValid()) {
            qCWarning(lcPictures) << "a picture of" << size
                                  << "kept from before the decode budget is decoded scaled to"
                                  << fitting;
            target = fitting;
        }
    }
    if ((own > budget && !request.scaleOverBudget)
        || decodeHolds(result.format, size, decoded, target, interlaced) > budget) {
        qCInfo(lcPictures) << "a picture of" << size << "is too large to show";
        result.refusal = Refusal::TooLarge;
        return result;
    }
    if (target != size)
        reader.setScaledSize(target);
    QImage picture = reader.read();
    if (picture.isNull()) {
        qCWarning(lcPictures) << "a picture of" << size << "cannot be decoded:"
                              << reader.errorString();
        result.refusal = Refusal::NotAPicture;
        return result;
    }
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (request.readyToPaint)
        makeReadyToPaint(picture);
    result.picture = std::move(picture);
    result.refusal = Refusal::None;
    return result;
}

void PictureReader::readLater(const QString &path, const Request &request, QObject *context,
                              std::function<void(const Result &)> done)
{
    QPointer<QObject> receiver(context);
    pool()->start([path, request, receiver, done = std::move(done)] {
        Result result = read(path, request);
        // Handed back through the application object, which outlives every receiver: the
        // receiver itself may go while the picture is decoded.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done, result = std::move(result)] {
                if (receiver)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

qint64 PictureReader::decodeBudget()
{
    const qint64 toolkit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return toolkit > 0 ? qMin(MaxDecodedBytes, toolkit) : MaxDecodedBytes;
}

qint64 PictureReader::decodedBytes(const QSize &size, QImage::Format format)
{
    if (!size.isValid())
        return 0;
    int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    bits = qMax(bits, 1);
    // Lines are kept on four-byte bounds.
    const qint64 line = (qint64(size.width()) * bits + 31) / 32 * 4;
    return line * size.height();
}

qint64 PictureReader::decodeHolds(const QByteArray &format, const QSize &size,
                                  QImage::Format decoded, const QSize &target, bool interlaced)
{
    if (!size.isValid())
        return 0;
    const QImage::Format weighed =
        decoded == QImage::Format_Invalid
            || QImage::toPixelFormat(decoded).bitsPerPixel() < 32 ? QImage::Format_RGB32
                                                                  : decoded;
    const qint64 whole = decodedBytes(size, weighed);
    if (!target.isValid() || target == size)
        return whole;
    // An 8-bit RGB or RGBA PNG is decoded line by line into the size asked; one in passes, or
    // of grey, a palette or 16 bits, whole first.
    if (format == "png") {
        const bool byLines = !interlaced
                             && (decoded == QImage::Format_RGB32
                                 || decoded == QImage::Format_ARGB32);
        return byLines ? bytesAt32(target) : whole + bytesAt32(target);
    }
    if (format == "jpeg") {
        const int scale = jpegScale(size, target);
        const QSize out((size.width() + scale - 1) / scale, (size.height() + scale - 1) / scale);
        return bytesAt32(out) + (out == target ? 0 : bytesAt32(target));
    }
    return whole + bytesAt32(target);
}

QSize PictureReader::fittingSize(const QByteArray &format, const QSize &size,
                                 QImage::Format decoded, const QSize &largest, bool interlaced)
{
    const qint64 budget = decodeBudget();
    if (decodeHolds(format, size, decoded, largest, interlaced) <= budget)
        return largest;
    if (format == "jpeg") {
        // The decoder's own scales: the picture never held whole.
        for (const int scale : {2, 4, 8}) {
            const QSize out((size.width() + scale - 1) / scale,
                            (size.height() + scale - 1) / scale);
            if (out.width() <= largest.width() && out.height() <= largest.height()
                && decodeHolds(format, size, decoded, out) <= budget)
                return out;
        }
        return QSize();
    }
    QSize fitting = largest;
    for (int tries = 0; tries < 8 && !fitting.isEmpty(); ++tries) {
        const qint64 holds = decodeHolds(format, size, decoded, fitting, interlaced);
        if (holds <= budget)
            return fitting;
        const double factor = std::sqrt(double(budget) / double(holds)) * 0.99;
        fitting = QSize(int(fitting.width() * factor), int(fitting.height() * factor));
    }
    return QSize();
}

bool PictureReader::isReadyToPaint(const QImage &picture)
{
    return picture.format() == QImage::Format_RGB32
           || picture.format() == QImage::Format_ARGB32_Premultiplied;
}

void PictureReader::makeReadyToPaint(QImage &picture)
{
    KVWindowThread::offWindowThread("PictureReader::makeReadyToPaint");
    if (picture.isNull() || isReadyToPaint(picture))
        return;
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
}

QString PictureReader::refusalText(Refusal refusal, qint64 maxFileBytes)
{
    using Guard = GuardedFileReader;
    switch (refusal) {
    case Refusal::None:
    case Refusal::Cancelled: return QString();
    case Refusal::CannotOpen: return Guard::refusalText(Guard::Refusal::CannotOpen, maxFileBytes);
    case Refusal::NotAFile: return Guard::refusalText(Guard::Refusal::NotAFile, maxFileBytes);
    case Refusal::FileTooLarge:
        return Guard::refusalText(Guard::Refusal::TooLarge, maxFileBytes);
    case Refusal::NotAPicture: return getText(TextNotAPicture);
    case Refusal::TooLarge: return getText(TextTooLargeToShow);
    }
    return QString();
}
