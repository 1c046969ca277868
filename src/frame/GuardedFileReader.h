#pragma once

#include "FileReadThread.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

// Reads a whole file the operator chose, guarded as every file from outside is: it must be a
// regular file (a link to a device, a FIFO or a folder is refused without waiting for it) no
// larger than the caller's limit, and it is read in blocks on a thread of its own, so that
// neither its size nor a slow disk holds the window. A file that grows past the limit while it
// is read is refused too.
class GuardedFileReader : public FileReadThread
{
    Q_OBJECT

public:
    enum class Refusal { None, CannotOpen, NotAFile, TooLarge, Cancelled };

    GuardedFileReader(const QString &path, qint64 maxBytes, QObject *parent = nullptr);
    // A read still running is cancelled and waited for.
    ~GuardedFileReader() override;

    void start() override;

    // After finished(): the bytes, or why they were not read (the operator's words; empty
    // when cancelled).
    bool ok() const { return m_refusal == Refusal::None && !isCancelled(); }
    const QByteArray &bytes() const { return m_bytes; }
    Refusal refusal() const { return isCancelled() ? Refusal::Cancelled : m_refusal; }
    QString why() const { return refusalText(refusal(), m_maxBytes); }

    // The same read on the calling thread, for files whose limit keeps the read short.
    static Refusal read(const QString &path, qint64 maxBytes, QByteArray *bytes,
                        const std::function<bool(qint64, qint64)> &goOn = {});
    // Only the look before a read, for a file a library or a device reads in its own time
    // (firmware, sounds): a regular file, no larger than `maxBytes`, that can be opened; the
    // open does not wait for a FIFO's writer. On None, `opened` (when given) holds the file open.
    static Refusal look(const QString &path, qint64 maxBytes, QFile *opened = nullptr);
    // The operator's words for a refusal (empty for none or a cancel).
    static QString refusalText(Refusal refusal, qint64 maxBytes);

private:
    QString m_path;
    qint64 m_maxBytes;
    Refusal m_refusal = Refusal::CannotOpen;
    QByteArray m_bytes;
};
