#include "GuardedFileReader.h"

#include "LanguageTable.h"
#include "RegularFile.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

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
    bytes->clear();
    noteFileLook(path);
    // Looked at before it is opened: opening a FIFO with no writer would wait for one.
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Refusal::CannotOpen;
    if (!S_ISREG(st.st_mode))
        return Refusal::NotAFile;
    if (st.st_size > maxBytes)
        return Refusal::TooLarge;
    QFile file;
    // Opened without waiting, and looked at again: it may have been swapped meanwhile.
    if (!openRegularFile(file, path))
        return isSomethingElseThanAFile(path) ? Refusal::NotAFile : Refusal::CannotOpen;
    const qint64 total = file.size();
    if (total > maxBytes)
        return Refusal::TooLarge;
    QByteArray out;
    out.reserve(total);
    for (;;) {
        if (goOn && !goOn(out.size(), total))
            return Refusal::Cancelled;
        const QByteArray block = file.read(kGuardedBlockBytes);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return Refusal::CannotOpen;
            break;
        }
        out += block;
        if (out.size() > maxBytes)
            return Refusal::TooLarge;
    }
    *bytes = out;
    return Refusal::None;
}

GuardedFileReader::Refusal GuardedFileReader::look(const QString &path, qint64 maxBytes)
{
    QFile file;
    if (path.isEmpty() || !openRegularFile(file, path))
        return isSomethingElseThanAFile(path) ? Refusal::NotAFile : Refusal::CannotOpen;
    return file.size() > maxBytes ? Refusal::TooLarge : Refusal::None;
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
