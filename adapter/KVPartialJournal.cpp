#include "KVPartialJournal.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

#include "KVFileDoor.h"
#include "KVFileRefusals.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVPartialJournal {

namespace {

using FolderKey = QPair<quint64, quint64>;

QMutex &journalMutex()
{
    static QMutex mutex;
    return mutex;
}

// Copies of this process open in each folder, by the folder's device and inode, and every copy
// it wrote down there since the folder's journal was last removed.
struct FolderCopies
{
    int open = 0;
    QList<FolderKey> written;
};

QHash<FolderKey, FolderCopies> &openCopies()
{
    static QHash<FolderKey, FolderCopies> copies;
    return copies;
}

bool keyOf(int folderFd, FolderKey *key)
{
    struct stat st;
    if (::fstat(folderFd, &st) != 0)
        return false;
    *key = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

// The journal of the folder, the user's own regular file, never through a link.
int openJournal(int folderFd, int flags)
{
    const int fd = ::openat(folderFd, fileName().constData(),
                            flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    return fd;
}

void removeJournal(int folderFd)
{
    // Only the user's own regular file of that name goes. One the drive keeps is no loss (its
    // lines name no file left), but the refusal is said.
    struct stat st;
    if (::fstatat(folderFd, fileName().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::unlinkat(folderFd, fileName().constData(), 0) != 0 && errno != ENOENT) {
        const int error = errno;
        KVFileRefusals::sayInWords(QStringLiteral("partial journal removal"),
                                   QStringLiteral("the journal of unfinished copies could not be "
                                                  "removed: %1")
                                       .arg(KVFileDoor::reasonText(error)));
    }
}

} // namespace

QByteArray fileName()
{
    return QByteArrayLiteral(".vexa-partials");
}

bool made(int folderFd, const QByteArray &name, int copyFd, const QString &target)
{
    // The drive's refusal is said, though the write goes on without its line.
    const auto refused = [&target](int error) {
        KVFileRefusals::sayInWords(QStringLiteral("partial journal ") + target,
                                   QStringLiteral("the journal of unfinished copies beside %1 "
                                                  "could not be written: %2")
                                       .arg(target, KVFileDoor::reasonText(error)));
        return false;
    };
    struct stat copy;
    FolderKey key;
    if (::fstat(copyFd, &copy) != 0 || !keyOf(folderFd, &key))
        return false;
    QMutexLocker lock(&journalMutex());
    FolderCopies &copies = openCopies()[key];
    ++copies.open;
    copies.written.append({quint64(copy.st_dev), quint64(copy.st_ino)});
    const int fd = openJournal(folderFd, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return refused(errno != 0 ? errno : EPERM);
    // One line, one write of its own (O_APPEND): "<device> <inode> <name>". A name holds no
    // newline: the door makes no such copy name, and a line that does not parse is skipped.
    const QByteArray line = QByteArray::number(quint64(copy.st_dev)) + ' '
                            + QByteArray::number(quint64(copy.st_ino)) + ' ' + name + '\n';
    ssize_t n = -1;
    do {
        n = ::write(fd, line.constData(), size_t(line.size()));
    } while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : ENOSPC;
    ::close(fd);
    return n == line.size() ? true : refused(error);
}

void finished(int folderFd)
{
    FolderKey key;
    if (!keyOf(folderFd, &key))
        return;
    QMutexLocker lock(&journalMutex());
    auto it = openCopies().find(key);
    if (it == openCopies().end())
        return;
    if (--it->open > 0)
        return;
    // Lines another session left (a copy a kill cut short) wait for the start-up clean-up.
    // A journal that could not be read may hold such lines: it stays.
    int error = 0;
    bool onlyMine = true;
    for (const Entry &e : read(folderFd, &error))
        onlyMine = onlyMine && it->written.contains({quint64(e.device), quint64(e.inode)});
    openCopies().erase(it);
    if (error != 0)
        KVFileRefusals::sayInWords(QStringLiteral("partial journal read"),
                                   QStringLiteral("the journal of unfinished copies could not be "
                                                  "read, it stays: %1")
                                       .arg(KVFileDoor::reasonText(error)));
    else if (onlyMine)
        removeJournal(folderFd);
}

QList<Entry> read(int folderFd, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    QList<Entry> entries;
    errno = 0;
    const int fd = openJournal(folderFd, O_RDONLY);
    if (fd < 0) {
        // No journal, or a file of that name that is not one (openJournal leaves errno 0 then).
        if (errno != ENOENT)
            why = errno;
        return entries;
    }
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = errno;
            ::close(fd);
            return entries;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
        // A journal grows by a line a write; one this long is no journal of the door's.
        if (text.size() > (1 << 20))
            break;
    }
    ::close(fd);
    for (const QByteArray &line : text.split('\n')) {
        const int first = int(line.indexOf(' '));
        const int second = first < 0 ? -1 : int(line.indexOf(' ', first + 1));
        if (second < 0)
            continue;
        bool devOk = false;
        bool inoOk = false;
        Entry e;
        e.device = dev_t(line.left(first).toULongLong(&devOk));
        e.inode = ino_t(line.mid(first + 1, second - first - 1).toULongLong(&inoOk));
        e.name = line.mid(second + 1);
        if (devOk && inoOk && !e.name.isEmpty() && !e.name.contains('/'))
            entries.append(e);
    }
    return entries;
}

void clear(int folderFd)
{
    FolderKey key;
    if (!keyOf(folderFd, &key))
        return;
    QMutexLocker lock(&journalMutex());
    if (openCopies().value(key).open > 0)
        return;
    openCopies().remove(key);
    removeJournal(folderFd);
}

} // namespace KVPartialJournal
