#pragma once

#include "FileReadThread.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QIODevice;

// The one reader of pictures from files: the picture viewer, the map pictures, their
// thumbnails and the file manager's thumbnails decode through it and nothing else does. A
// picture's cost is set by its pixels, not its bytes (a 1 MB PNG may hold 16000 x 16000), so
// a reading never runs on the window's thread: as a thread of its own under a progress window
// (start()), on the reader's pool with the result handed back (readLater()), or called by a
// thread that is already not the window's (read()). Each reading carries its own limit: the
// size is read from the picture's header first and a picture whose decode would hold more than
// decodeBudget() is refused before a pixel is decoded; the rest is decoded straight to the
// size it is shown at. The toolkit's allocation limit is one for the whole program and is
// never changed here: a reading only ever asks for less than it.
class PictureReader : public FileReadThread
{
    Q_OBJECT

public:
    enum class Refusal { None, CannotOpen, NotAFile, FileTooLarge, NotAPicture, TooLarge, Cancelled };

    // The largest file a reading takes unless the caller says less.
    static constexpr qint64 DefaultMaxFileBytes = 128LL * 1024 * 1024;
    // The most the pixels of one decode may hold, at the picture's own size.
    static constexpr qint64 MaxDecodedBytes = 128LL * 1024 * 1024;

    struct Request
    {
        qint64 maxFileBytes = DefaultMaxFileBytes;
        // The size to decode to, given the picture's own size (from its header); an invalid
        // answer, or no function, keeps the picture's own size.
        std::function<QSize(const QSize &)> scaledTo;
        // The formats taken, by content ("png", "jpeg"); empty takes every one the toolkit
        // reads.
        QList<QByteArray> formats;
        // A picture kept from before the budget existed: when its own size is over the budget
        // it is decoded scaled by its decoder (an 8-bit colour PNG line by line, a JPEG by its
        // own 1/2, 1/4 or 1/8 decode) to a size whose decode fits, said in the log, instead of
        // refused; one its decoder holds whole first is refused still.
        bool scaleOverBudget = false;
        // Converted on the reading's thread to the form the window paints without a further
        // conversion (32 bits a pixel, its alpha premultiplied when it has any).
        bool readyToPaint = false;
    };

    struct Result
    {
        QImage picture;
        // The picture's own size and format, once its header was read.
        QSize original;
        QByteArray format;
        Refusal refusal = Refusal::CannotOpen;
        qint64 maxFileBytes = DefaultMaxFileBytes;
        bool ok() const { return refusal == Refusal::None; }
        // The operator's words for a refusal; empty for none or a cancel.
        QString why() const;
    };

    PictureReader(const QString &path, Request request, QObject *parent = nullptr);
    // A reading still running is cancelled and waited for.
    ~PictureReader() override;

    void start() override;
    // After finished().
    Result result() const;

    // One reading on the calling thread, which must not be the window's: the file is looked at
    // as every file from outside is (a regular file within the limit, opened without waiting
    // for a FIFO's writer), then decoded.
    static Result read(const QString &path, const Request &request);
    // The decode alone, from a device already opened and looked at.
    static Result read(QIODevice *device, const Request &request);
    // One reading on the reader's pool; `done` runs on the window's thread afterwards unless
    // `context` is gone by then.
    static void readLater(const QString &path, const Request &request, QObject *context,
                          std::function<void(const Result &)> done);

    // What one decode may hold now: MaxDecodedBytes, or less when the toolkit's own limit is
    // lower.
    static qint64 decodeBudget();
    // The bytes the pixels of a picture of that size hold once decoded.
    static qint64 decodedBytes(const QSize &size, QImage::Format format);
    // What the toolkit's decoder of `format` ("png", "jpeg", ...) holds to decode a picture of
    // `size`, of which the header tells `decoded` (the toolkit weighs every pixel it allocates
    // at 32 bits at least: a 1-bit or palette PNG counts as 4 bytes a pixel), to `target`.
    // `interlaced`: a PNG whose lines come in passes. Only an 8-bit RGB or RGBA PNG in one pass
    // is decoded line by line to a smaller size; any other is decoded whole first.
    static qint64 decodeHolds(const QByteArray &format, const QSize &size,
                              QImage::Format decoded, const QSize &target,
                              bool interlaced = false);
    // The picture as the window paints it without converting it (32 bits a pixel, alpha
    // premultiplied where it has any), converted in place where it can be. Never on the
    // window's thread.
    static void makeReadyToPaint(QImage &picture);
    // The largest size up to `largest` whose decode fits the budget (invalid when none does):
    // for a JPEG one of its decoder's own scales.
    static QSize fittingSize(const QByteArray &format, const QSize &size, QImage::Format decoded,
                             const QSize &largest, bool interlaced = false);
    static bool isReadyToPaint(const QImage &picture);
    static QString refusalText(Refusal refusal, qint64 maxFileBytes);

private:
    QString m_path;
    Request m_request;
    Result m_result;
};
