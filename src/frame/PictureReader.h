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
    static QString refusalText(Refusal refusal, qint64 maxFileBytes);

private:
    QString m_path;
    Request m_request;
    Result m_result;
};
