#pragma once

#include "KVFileDoor.h"

#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>

class QImage;

// Writes a file whole or not at all. The bytes go to an unfinished copy in the target's folder,
// made through the file door (KVFileDoor: the client's own folder, no link followed, no name
// taken over; an unnamed file where the drive offers it, else a ".vexa-partial-" name), and only
// once every write, the flush and the sync to the disk have succeeded is it put in place over
// the target; on any failure the target stays as it was, byte for byte, and errorString() says
// why. A link, a folder or a file of another user in the target's place is refused, never
// written through or over. The toolkit's own saving file does not check its last buffered write
// (a full disk or a file size limit would put a short or empty file in place and report
// success) and writes through a link at the target's name.
//
// It is a write-only device, so text, data and XML streams write through it; their bytes are
// checked here whether or not the stream looks at the result.
class WholeFileWriter : public QIODevice
{
public:
    // `permissions`, when given, are set on the new file before its first byte (the rename
    // keeps them); otherwise the file is its owner's alone (read and write), whatever the file
    // it replaces or the process's mask allowed: what the client keeps is nobody else's.
    explicit WholeFileWriter(const QString &path, QFileDevice::Permissions permissions = {});
    // An uncommitted write is dropped: the target stays as it was.
    ~WholeFileWriter() override;

    // Before open: false makes the file only under a free name; anything at its name, even a
    // dangling link, refuses it then (refusal() NameTaken or LinkAtName), at the open and again
    // at the commit's rename.
    void setReplaces(bool replaces) { m_replace = replaces; }
    bool open();
    // Puts the file in place and syncs its folder, so that a power cut after success cannot
    // bring the old file back. False, with errorString(), when any write so far, the flush, the
    // sync or the rename failed, or the write was cancelled; the target is then untouched.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel(const QString &why = QString());

    QString path() const { return m_path; }
    // Written front to back: a writer that would seek back gets a clear refusal instead.
    bool isSequential() const override { return true; }
    bool failed() const { return !m_why.isEmpty(); }
    // The file door's refusal or the system's error number of the failure that made the file
    // fail to open or to be put in place (0: none of those).
    int refusal() const { return m_refusal; }

    // One whole file from bytes, or a copy of another file; false with the reason in `error`.
    // A copy is its owner's to read and write even when its source was read-only (a picture
    // from read-only media could otherwise never be replaced).
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error,
                          QFileDevice::Permissions permissions = {});
    // `stop`, when given, is asked before each block (set from any thread): a stopped copy is
    // dropped whole, the target untouched, and the reason says it was stopped.
    static bool copyFile(const QString &from, const QString &to, QString *error,
                         QFileDevice::Permissions permissions = {},
                         const std::atomic_bool *stop = nullptr);
    // A copy that takes only a free name (setReplaces(false)); *refusal as refusal() says.
    static bool copyToFreeName(const QString &from, const QString &to, QString *error,
                               int *refusal = nullptr);
    // A picture encoded whole first (`format` as QImage::save takes it; none: the one the
    // path's suffix names), then written as writeFile writes bytes.
    static bool writeImage(const QString &path, const QImage &image, const char *format,
                           int quality, QString *error,
                           QFileDevice::Permissions permissions = {});

    // Removes what interrupted writes left in `folder`: the unfinished copies the door wrote
    // down there that no writer holds (KVFileDoor::removePartials), nothing else. Older
    // versions named theirs `<file>.<six letters>`, a form an operator's copy takes as well
    // (`vexa.db.backup`): those are never removed, only named in *oldForm for the log. The
    // number removed.
    static int removeLeftovers(const QString &folder, QStringList *oldForm = nullptr);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void fail(const QString &why);
    // Writes the bytes gathered so far to the file, each short write tried again so that the
    // reason of the one that fails is the system's own.
    bool drain();

    QString m_path;
    QFileDevice::Permissions m_permissions;
    KVFileDoor::Partial m_file;
    QByteArray m_pending;
    QString m_why;
    int m_refusal = 0;
    bool m_replace = true;
};
