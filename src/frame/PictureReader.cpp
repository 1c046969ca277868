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
    // The header decides before a pixel is decoded: the toolkit decodes at the picture's own
    // size first (a PNG always), so that size is what the budget weighs, and the shown size
    // too when it is larger.
    const qint64 budget = decodeBudget();
    if (decodedBytes(size, reader.imageFormat()) > budget
        || decodedBytes(target, QImage::Format_ARGB32) > budget) {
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
