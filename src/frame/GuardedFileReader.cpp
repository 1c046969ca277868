/*
 * Loads a whole file into memory under a size limit, either on the reader's own thread or directly
 * through the static read(). look() opens and checks the file first, and read() goes on with that
 * same open file, so the file checked is the file read. On the thread, the outcome and the bytes
 * land in members that may be used only once the thread has ended.
 */
#include "GuardedFileReader.h"

#include "LanguageTable.h"
#include "RegularFile.h"

#include <QFile>
#include <QLocale>


namespace {
constexpr int TextGuardCannotOpen = 4688;
constexpr int TextGuardTooLarge = 4689;
constexpr int TextGuardNotAFile = 4950;
constexpr qint64 kGuardedBlockBytes = 1 << 20;
} // namespace

GuardedFileReader::GuardedFileReader(const QString &path, qint64 maxBytes, QObject *parent)
    : FileReadThread(parent), m_path(path), m_maxBytes(maxBytes)
{
}

GuardedFileReader::~GuardedFileReader()
{
    stopAndWait();
}

void GuardedFileReader::start()
{
    run([this] {
        m_refusal = read(m_path, m_maxBytes, &m_bytes,
                         [this](qint64 done, qint64 total) { return tell(done, total); });
    });
}

GuardedFileReader::Refusal GuardedFileReader::read(const QString &path, qint64 maxBytes,
                                                   QByteArray *bytes,
                                                   const std::function<bool(qint64, qint64)> &goOn)
{
    // Emptied first, and filled only after the last block, so any refusal or cancel leaves the
    // caller with no partial content.
    bytes->clear();
    QFile file;
    // Looked at through the open itself: a FIFO's open never waits for a writer.
    const Refusal looked = look(path, maxBytes, &file);
    if (looked != Refusal::None)
        return looked;
    const qint64 total = file.size();
    QByteArray out;
    out.reserve(total);
    for (;;) {
        // Asked before each block, so a cancel waits for one block of 1 MiB at most.
        if (goOn && !goOn(out.size(), total))
            return Refusal::Cancelled;
        const QByteArray block = file.read(kGuardedBlockBytes);
        if (block.isEmpty()) {
            // An empty block means the end of the file or a failed read; only the error tells them
            // apart.
            if (file.error() != QFileDevice::NoError)
                return Refusal::CannotOpen;
            break;
        }
        out += block;
        // With a limit of 100, a file of 100 bytes passes and the 101st refuses it.
        if (out.size() > maxBytes)
            return Refusal::TooLarge;
    }
    *bytes = out;
    return Refusal::None;
}

GuardedFileReader::Refusal GuardedFileReader::look(const QString &path, qint64 maxBytes,
                                                   QFile *opened)
{
    QFile own;
    QFile &file = opened ? *opened : own;
    if (path.isEmpty() || !openRegularFile(file, path))
        return isSomethingElseThanAFile(path) ? Refusal::NotAFile : Refusal::CannotOpen;
    if (file.size() > maxBytes) {
        // A caller's QFile is not left open on a file refused for its size.
        file.close();
        return Refusal::TooLarge;
    }
    return Refusal::None;
}

QString GuardedFileReader::refusalText(Refusal refusal, qint64 maxBytes)
{
    switch (refusal) {
    case Refusal::None:
    case Refusal::Cancelled: return QString();
    case Refusal::CannotOpen: return getText(TextGuardCannotOpen);
    case Refusal::NotAFile: return getText(TextGuardNotAFile);
    case Refusal::TooLarge:
        return getText(TextGuardTooLarge).arg(QLocale().formattedDataSize(maxBytes));
    }
    return QString();
}
