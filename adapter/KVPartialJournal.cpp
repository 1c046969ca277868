#include "KVPartialJournal.h"

#include "KVFileDoor.h"
#include "KVFileRefusals.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVPartialJournal {

namespace {

// A journal grows by a line a copy being written; one this long is no journal of the door's.
constexpr qint64 kMaxJournalBytes = 1 << 20;

int flockRetried(int fd, int operation)
{
    int rc = -1;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// A drive that keeps no advisory locks (some network file systems): nothing is held, and
// nothing can be proven left behind either.
bool noLocks(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A line of the journal.
struct Entry
{
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray birth; // empty: the drive keeps no birth of its files
};

// When the open file was made, as "<seconds>.<nanoseconds>" (empty: the drive does not keep
// it). Most drives give a removed file's inode number to the next file made: an operator's file
// put at a leftover's name has the leftover's number, never its birth.
QByteArray birthOf(int fd)
{
    const qint64 ns = KVPartialJournal::birthNs(fd, "");
    return ns < 0 ? QByteArray()
                  : QByteArray::number(ns / 1000000000) + '.'
                        + QByteArray::number(ns % 1000000000);
}

// The journal of the folder, the user's own regular file, never through a link. -1 with errno
// (0: a file of that name that is not one).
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

// The journal opened and held alone: the one its name still holds once the lock is had, so a
// line is never written into a journal a tidy has just removed.
int openHeld(int folderFd, int flags)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = openJournal(folderFd, flags);
        if (fd < 0)
            return -1;
        if (flockRetried(fd, LOCK_EX) != 0 && !noLocks(errno)) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        struct stat held;
        struct stat there;
        if (::fstat(fd, &held) == 0
            && ::fstatat(folderFd, fileName().constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(held, there))
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The whole of an open journal, or false with *error.
bool readAll(int fd, QByteArray *text, int *error)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        if (n == 0)
            return true;
        text->append(buffer, n);
        if (text->size() > kMaxJournalBytes)
            return true;
    }
}

QList<Entry> parse(const QByteArray &text, QList<QByteArray> *lines = nullptr)
{
    QList<Entry> entries;
    for (const QByteArray &line : text.split('\n')) {
        const int first = int(line.indexOf(' '));
        const int second = first < 0 ? -1 : int(line.indexOf(' ', first + 1));
        if (second < 0)
            continue;
        bool devOk = false;
        bool inoOk = false;
        Entry e;
        e.device = dev_t(line.left(first).toULongLong(&devOk));
        // "<inode>" or "<inode>/<birth>".
        const QByteArray file = line.mid(first + 1, second - first - 1);
        const int slash = int(file.indexOf('/'));
        e.inode = ino_t(file.left(slash).toULongLong(&inoOk));
        if (slash >= 0)
            e.birth = file.mid(slash + 1);
        e.name = line.mid(second + 1);
        if (devOk && inoOk && !e.name.isEmpty() && !e.name.contains('/')) {
            entries.append(e);
            if (lines)
                lines->append(line + '\n');
        }
    }
    return entries;
}

QByteArray lineOf(const struct stat &copy, const QByteArray &birth, const QByteArray &name)
{
    // "<device> <inode>[/<birth>] <name>". A name holds no newline: the door makes no such
    // copy name.
    return QByteArray::number(quint64(copy.st_dev)) + ' '
           + QByteArray::number(quint64(copy.st_ino)) + (birth.isEmpty() ? "" : "/") + birth
           + ' ' + name + '\n';
}

bool writeAllAt(int fd, const QByteArray &bytes, off_t at, int *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                   at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

enum class Copy { Gone, NotOurs, Held, Removed, Unknown };

// What became of the copy a line names: removed when it is still that very regular file of the
// user and no writer holds it.
Copy settle(int folderFd, const Entry &e, int *error)
{
    if (!KVFileDoor::isPartialName(QFile::decodeName(e.name)))
        return Copy::NotOurs;
    struct stat there;
    if (::fstatat(folderFd, e.name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Copy::Gone;
        *error = errno;
        return Copy::Unknown;
    }
    if (!S_ISREG(there.st_mode) || there.st_uid != ::geteuid() || there.st_dev != e.device
        || there.st_ino != e.inode)
        return Copy::NotOurs;
    const int fd = ::openat(folderFd, e.name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Copy::Gone;
        *error = errno == ELOOP ? int(KVFileDoor::LinkAtName) : errno;
        return Copy::Unknown;
    }
    struct stat opened;
    Copy what = Copy::Unknown;
    if (::fstat(fd, &opened) != 0) {
        *error = errno;
    } else if (!sameFile(opened, there) || (!e.birth.isEmpty() && birthOf(fd) != e.birth)) {
        what = Copy::NotOurs;
    } else if (flockRetried(fd, LOCK_EX | LOCK_NB) != 0) {
        // Held: a writer of this or another process is at it. A drive without locks cannot
        // tell, and the line stays.
        what = errno == EWOULDBLOCK ? Copy::Held : Copy::Unknown;
    } else if (::fstatat(folderFd, e.name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
               || !sameFile(opened, there)) {
        // Put in place or removed by its writer between the look and the lock.
        what = Copy::Gone;
    } else if (::unlinkat(folderFd, e.name.constData(), 0) == 0 || errno == ENOENT) {
        what = Copy::Removed;
    } else {
        *error = errno;
    }
    ::close(fd);
    return what;
}

void sayRefused(const QString &what, int error)
{
    KVFileRefusals::sayInWords(QStringLiteral("partial journal ") + what,
                               QStringLiteral("the journal of unfinished copies %1: %2")
                                   .arg(what, KVFileDoor::reasonText(error)));
}

} // namespace

QByteArray fileName()
{
    return QByteArrayLiteral(".vexa-partials");
}

bool present(int folderFd)
{
    struct stat st;
    return ::fstatat(folderFd, fileName().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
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
    if (::fstat(copyFd, &copy) != 0)
        return refused(errno);
    // Held until its descriptor closes, by the process's end too: a tidy tells it apart so.
    if (flockRetried(copyFd, LOCK_EX | LOCK_NB) != 0 && !noLocks(errno))
        return refused(errno);
    errno = 0;
    const int fd = openHeld(folderFd, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return refused(errno != 0 ? errno : EPERM);
    struct stat journal;
    int error = 0;
    const QByteArray line = lineOf(copy, birthOf(copyFd), name);
    const bool ok = ::fstat(fd, &journal) == 0 && writeAllAt(fd, line, journal.st_size, &error);
    if (!ok && error == 0)
        error = errno;
    ::close(fd);
    return ok ? true : refused(error);
}

int tidy(int folderFd, QStringList *removed, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    errno = 0;
    const int fd = openHeld(folderFd, O_RDWR);
    if (fd < 0) {
        // No journal, or a file of that name that is not one (openJournal leaves errno 0). One
        // the drive would not give stays, its lines unknown, never taken for none.
        if (errno != ENOENT && errno != 0) {
            why = errno;
            sayRefused(QStringLiteral("could not be read, it stays"), why);
        }
        return 0;
    }
    QByteArray text;
    if (!readAll(fd, &text, &why)) {
        ::close(fd);
        sayRefused(QStringLiteral("could not be read, it stays"), why);
        return 0;
    }
    QList<QByteArray> lines;
    const QList<Entry> entries = parse(text, &lines);
    QByteArray kept;
    int count = 0;
    for (int i = 0; i < entries.size(); ++i) {
        switch (settle(folderFd, entries.at(i), &why)) {
        case Copy::Removed:
            ++count;
            if (removed)
                removed->append(QFile::decodeName(entries.at(i).name));
            break;
        case Copy::Held:
        case Copy::Unknown:
            kept += lines.at(i);
            break;
        case Copy::Gone:
        case Copy::NotOurs:
            break;
        }
    }
    int writeError = 0;
    if (kept.isEmpty()) {
        // Removed while held: a writer waiting for it finds its name gone and makes another.
        if (::unlinkat(folderFd, fileName().constData(), 0) != 0 && errno != ENOENT) {
            writeError = errno;
            sayRefused(QStringLiteral("could not be removed"), writeError);
        }
    } else if (kept.size() != text.size()
               && (::ftruncate(fd, 0) != 0 || !writeAllAt(fd, kept, 0, &writeError))) {
        if (writeError == 0)
            writeError = errno;
        // All the lines as they were rather than some: a held copy's line lost would leave
        // its copy for good once its writer is killed. Those of copies gone are judged again.
        int again = 0;
        writeAllAt(fd, text, 0, &again);
        sayRefused(QStringLiteral("could not be written"), writeError);
    }
    ::close(fd);
    if (why == 0)
        why = writeError;
    return count;
}

qint64 birthNs(int fd, const char *name)
{
    struct statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(fd, name, flags, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return -1;
    return qint64(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
}

} // namespace KVPartialJournal
