#include "KVFileDoor.h"

#include "KVFileRefusals.h"
#include "KVFolderWalk.h"
#include "KVPartialJournal.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVFileDoor {

namespace {

std::atomic<FolderSync> g_folderSync{&::fsync};

int systemRename(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

std::atomic<Renamer> g_renamer{&systemRename};

const QString kPartialPrefix = QStringLiteral(".vexa-partial-");
constexpr int kRandomChars = 8;
constexpr int kMaxNameBytes = 255;

// The descriptor when nothing was refused; closed otherwise.
int keptOrClosed(int fd, int why)
{
    if (why == 0)
        return fd;
    ::close(fd);
    return -1;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString randomChars(int count)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return out;
}

// The longest head of the text whose UTF-8 form has at most maxBytes bytes.
QString fitBytes(const QString &text, int maxBytes)
{
    QString out = text;
    while (!out.isEmpty() && out.toUtf8().size() > maxBytes) {
        out.chop(1);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

} // namespace

QString reasonText(int code)
{
    // In the order of Refusal.
    static const char *const words[] = {
        "the folder belongs to another user",
        "other users may write in the folder",
        "a link of another user is on the folder's path",
        "the folder lies in a folder of another user",
        "a link is in the file's place",
        "another file already has its name",
        "something that is not a file is in its place",
        "the file belongs to another user",
        "other users may write the file",
        "a link is in the folder's place",
        "another file has taken the name of the one made",
    };
    static_assert(std::size(words) == NotTheFileMade - FolderOfAnotherUser + 1);
    if (code >= FolderOfAnotherUser && code <= NotTheFileMade)
        return QString::fromLatin1(words[code - FolderOfAnotherUser]);
    return QString::fromLocal8Bit(std::strerror(code));
}

int folderRefusal(const struct stat &st)
{
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::geteuid())
        return FolderOfAnotherUser;
    if (KVFolderWalk::othersMayWrite(st))
        return FolderOthersMayWrite;
    return 0;
}

int ownFileRefusal(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return LinkAtName;
    if (!S_ISREG(st.st_mode))
        return NotAFile;
    if (st.st_uid != ::geteuid())
        return FileOfAnotherUser;
    if (KVFolderWalk::othersMayWrite(st))
        return FileOthersMayWrite;
    return 0;
}

int openFolder(const QString &folder, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const KVFileRefusals::Step step("open the folder", folder, why);
    if (folder.isEmpty()) {
        why = ENOENT;
        return -1;
    }
    struct stat st;
    const int fd = KVFolderWalk::openChecked(absoluteClean(folder), &st, &why);
    if (fd < 0)
        return -1;
    why = folderRefusal(st);
    if (why == 0)
        why = KVFolderWalk::parentRefusal(fd);
    return keptOrClosed(fd, why);
}

int tryMakeIn(const QString &folder)
{
    int why = 0;
    const KVFileRefusals::Step step("make a trial file in", folder, why);
    const int folderFd = openFolder(folder, &why);
    if (folderFd < 0)
        return why;
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // A file system without unnamed files: the kernel's answer to a write there, which
        // weighs the mount as a write itself would.
        why = ::faccessat(folderFd, ".", W_OK, AT_EACCESS) == 0 ? 0 : errno;
    } else {
        why = errno;
    }
    ::close(folderFd);
    return why;
}

int makeFolder(const QString &folder, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const KVFileRefusals::Step step("make the folder", folder, why);
    if (folder.isEmpty()) {
        why = ENOENT;
        return -1;
    }
    const QString path = absoluteClean(folder);
    struct stat st;
    bool lastIsLink = false;
    int fd = KVFolderWalk::openChecked(path, &st, &why, &lastIsLink);
    if (fd >= 0) {
        // A folder of the user's own that an older version made under an open mask: closed,
        // through the descriptor that was judged.
        if (!lastIsLink && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && KVFolderWalk::othersMayWrite(st)
            && (::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH)) != 0
                || ::fstat(fd, &st) != 0)) {
            why = errno;
            ::close(fd);
            return -1;
        }
        why = folderRefusal(st);
        if (why == 0)
            why = KVFolderWalk::parentRefusal(fd);
        return keptOrClosed(fd, why);
    }
    if (why != ENOENT)
        return -1;
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = cut <= 0 ? QStringLiteral("/") : path.left(cut);
    const QByteArray name = encoded(path.mid(cut + 1));
    if (parent == path || name.isEmpty())
        return -1;
    int parentFd = KVFolderWalk::openParentToMakeIn(parent, &why);
    if (parentFd < 0 && why == ENOENT)
        parentFd = makeFolder(parent, &why);
    if (parentFd < 0)
        return -1;
    const bool made = ::mkdirat(parentFd, name.constData(), 0700) == 0;
    if (!made && errno != EEXIST) {
        why = errno;
        ::close(parentFd);
        return -1;
    }
    fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = errno;
        // Only a refusal of what stands at the name is told by what stands there: a link, or
        // something that is no folder. Any other error is the drive's own, said as it is.
        struct stat there;
        if ((why == ELOOP || why == ENOTDIR)
            && ::fstatat(parentFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
            why = S_ISLNK(there.st_mode) ? FolderIsLink : ENOTDIR;
        else if (why == ELOOP)
            why = FolderIsLink;
        ::close(parentFd);
        return -1;
    }
    ::close(parentFd);
    // The mask takes bits from mkdir's mode, never adds any; set whatever it was.
    if (made && ::fchmod(fd, 0700) != 0) {
        why = errno;
        ::close(fd);
        return -1;
    }
    if (::fstat(fd, &st) != 0)
        why = errno;
    else
        why = folderRefusal(st);
    return keptOrClosed(fd, why);
}

bool makeFolderPath(const QString &folder, int *error)
{
    const int fd = makeFolder(folder, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

// A new entry in the opened folder, as createNew makes it.
int createIn(int folderFd, const QByteArray &name, int *error, mode_t mode, bool readWrite)
{
    const int flags = (readWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW
                      | O_CLOEXEC;
    const int fd = ::openat(folderFd, name.constData(), flags, mode);
    if (fd < 0) {
        *error = errno;
        if (errno == EEXIST || errno == ELOOP) {
            struct stat st;
            *error = ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                             && S_ISLNK(st.st_mode)
                         ? LinkAtName
                         : NameTaken;
        }
        return -1;
    }
    if (::fchmod(fd, mode) != 0) {
        *error = errno;
        ::close(fd);
        ::unlinkat(folderFd, name.constData(), 0);
        return -1;
    }
    return fd;
}

void splitPath(const QString &path, QString *folder, QByteArray *name)
{
    const QString clean = absoluteClean(path);
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    *folder = cut <= 0 ? QStringLiteral("/") : clean.left(cut);
    *name = encoded(clean.mid(cut + 1));
}

// The folder of `path` opened as openFolder opens it, and the name of the path's last part in
// it; -1 with *error.
int openFolderOf(const QString &path, QByteArray *name, int *error)
{
    QString folder;
    splitPath(path, &folder, name);
    if (path.isEmpty() || name->isEmpty()) {
        *error = ENOENT;
        return -1;
    }
    return openFolder(folder, error);
}

} // namespace

int createNew(const QString &path, int *error, mode_t mode, bool readWrite)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const KVFileRefusals::Step step("make the file", path, why);
    QByteArray name;
    const int folderFd = openFolderOf(path, &name, &why);
    if (folderFd < 0)
        return -1;
    const int fd = createIn(folderFd, name, &why, mode, readWrite);
    ::close(folderFd);
    return fd;
}

QString partialName(const QString &targetName)
{
    const int room = kMaxNameBytes - int(kPartialPrefix.size()) - 1 - kRandomChars;
    return kPartialPrefix + fitBytes(targetName, room) + QLatin1Char('-')
           + randomChars(kRandomChars);
}

bool isPartialName(const QString &fileName)
{
    static const QRegularExpression form(
        QStringLiteral("^\\.vexa-partial-[\\s\\S]*-[A-Za-z0-9]{%1}$").arg(kRandomChars));
    return form.match(fileName).hasMatch();
}

namespace {

int systemUnnamed(int folderFd, mode_t mode)
{
    return ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

std::atomic<UnnamedMaker> g_unnamedMaker{&systemUnnamed};

// How a drive without unnamed files (FAT, exFAT, some network file systems) answers for one.
bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A copy under a name of the client's own, held and written down before a byte goes in, so
// that what a kill leaves is known to be the door's and is found by the next write in the
// folder. -1 with *why.
int createNamedCopy(int folderFd, const QByteArray &targetName, const QString &target,
                    mode_t mode, QByteArray *copyName, int *why)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray copy = encoded(partialName(QFile::decodeName(targetName)));
        const int fd = createIn(folderFd, copy, why, mode, false);
        if (fd >= 0) {
            KVPartialJournal::made(folderFd, copy, fd, target);
            *copyName = copy;
            *why = 0;
            return fd;
        }
        if (*why != NameTaken && *why != LinkAtName)
            break;
    }
    return -1;
}

// What killed writes of earlier sessions left in the folder goes at the end of each write
// there; a folder without a journal costs one look.
void tidyAfterWrite(int folderFd)
{
    if (KVPartialJournal::present(folderFd))
        KVPartialJournal::tidy(folderFd);
}

} // namespace

bool createPartial(const QString &target, Partial *partial, int *error, mode_t mode,
                   bool replace)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const KVFileRefusals::Step step("write", target, why);
    *partial = Partial();
    QByteArray name;
    const int folderFd = openFolderOf(target, &name, &why);
    if (folderFd < 0)
        return false;
    // Told before the bytes are written: a write that could never be put in place is no write.
    struct stat there;
    if (!replace && ::fstatat(folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        why = S_ISLNK(there.st_mode) ? LinkAtName : NameTaken;
    else
        why = replaceRefusal(folderFd, name);
    if (why != 0) {
        ::close(folderFd);
        return false;
    }
    // An unnamed file goes with its descriptor: a kill before it is linked leaves nothing.
    QByteArray copy;
    int fd = g_unnamedMaker.load()(folderFd, mode);
    if (fd >= 0) {
        // The mask takes bits from the mode, never adds any; set whatever it was.
        if (::fchmod(fd, mode) != 0) {
            why = errno;
            ::close(fd);
            fd = -1;
        }
    } else if (noUnnamedFiles(errno)) {
        fd = createNamedCopy(folderFd, name, target, mode, &copy, &why);
    } else {
        why = errno;
    }
    if (fd < 0) {
        ::close(folderFd);
        return false;
    }
    partial->folderFd = folderFd;
    partial->fd = fd;
    partial->name = copy;
    partial->target = name;
    partial->targetPath = target;
    partial->replace = replace;
    return true;
}

int replaceRefusal(int folderFd, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode))
        return LinkAtName;
    // A FIFO or socket in the file's place is only taken away by the rename, never written
    // through: the client's own file (a session, say) is saved again in its place.
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        return NotAFile;
    if (st.st_uid != ::geteuid())
        return FileOfAnotherUser;
    return 0;
}

namespace {

// Why the name cannot be taken when a rename that never replaces found something there.
int takenRefusal(int folderFd, const QByteArray &name)
{
    struct stat st;
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                   && S_ISLNK(st.st_mode)
               ? LinkAtName
               : NameTaken;
}

// Renames within the opened folder, never over anything: 0 or the reason.
int renameToFree(int folderFd, const QByteArray &from, const QByteArray &to)
{
    const Renamer rename = g_renamer.load();
    if (rename(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int why = errno;
    if (why == EEXIST)
        return takenRefusal(folderFd, to);
    if (why != EINVAL && why != ENOSYS && why != EOPNOTSUPP)
        return why;
    // A file system without the flag: a second name, which a link never puts over another,
    // then the first name taken away.
    if (::linkat(folderFd, from.constData(), folderFd, to.constData(), 0) == 0) {
        if (::unlinkat(folderFd, from.constData(), 0) == 0)
            return 0;
        const int unlinkWhy = errno;
        ::unlinkat(folderFd, to.constData(), 0);
        return unlinkWhy;
    }
    if (errno == EEXIST)
        return takenRefusal(folderFd, to);
    // Nor links (a FAT drive): a look, then the rename. Only the user writes in a folder the
    // door opened, so nothing else can come between them.
    struct stat st;
    if (::fstatat(folderFd, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return takenRefusal(folderFd, to);
    if (errno != ENOENT)
        return errno;
    return rename(folderFd, from.constData(), folderFd, to.constData(), 0) == 0 ? 0 : errno;
}

} // namespace

namespace {

// Gives the unnamed file open as `fd` the free name `name` in the folder: a link never takes a
// name that is there. Through /proc (the descriptor's own link, which any user may follow to
// their own file), or without it through the descriptor itself (which the system allows to
// those it allows). 0 or the reason.
int linkUnnamed(int fd, int folderFd, const QByteArray &name)
{
    char own[64];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, own, folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    int why = errno;
    if (why == ENOENT && ::linkat(fd, "", folderFd, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    if (why == ENOENT && errno != ENOENT)
        why = errno;
    return why == EEXIST ? takenRefusal(folderFd, name) : why;
}

// Puts the unnamed file of a write in place. A free name takes it as it is; a file of the
// user's own is replaced in one step by a rename, for which the file first takes a name of the
// client's own: held and written down before it is linked, so that a kill between the link and
// the rename leaves a copy the next write in the folder finds. 0 or the reason; a copy named
// meanwhile is in partial->name for dropPartial.
int linkInPlace(Partial *partial)
{
    const int folderFd = partial->folderFd;
    if (!partial->replace)
        return linkUnnamed(partial->fd, folderFd, partial->target);
    struct stat there;
    if (::fstatat(folderFd, partial->target.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return errno;
        const int why = linkUnnamed(partial->fd, folderFd, partial->target);
        // Taken meanwhile by a file: replaced as any file there is, below.
        if (why != NameTaken)
            return why;
    }
    int why = replaceRefusal(folderFd, partial->target);
    if (why != 0)
        return why;
    const QString target = partial->targetPath.isEmpty() ? QFile::decodeName(partial->target)
                                                         : partial->targetPath;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray copy = encoded(partialName(QFile::decodeName(partial->target)));
        KVPartialJournal::made(folderFd, copy, partial->fd, target);
        why = linkUnnamed(partial->fd, folderFd, copy);
        if (why == 0) {
            partial->name = copy;
            break;
        }
        if (why != NameTaken && why != LinkAtName)
            return why;
    }
    if (why != 0)
        return why;
    if (g_renamer.load()(folderFd, partial->name.constData(), folderFd,
                         partial->target.constData(), 0)
        != 0)
        return errno;
    partial->name.clear();
    return 0;
}

// Renames the named copy of a write over its target, or to it while it is free.
int renameNamed(Partial *partial)
{
    if (!partial->replace)
        return renameToFree(partial->folderFd, partial->name, partial->target);
    const int why = replaceRefusal(partial->folderFd, partial->target);
    if (why != 0)
        return why;
    if (g_renamer.load()(partial->folderFd, partial->name.constData(), partial->folderFd,
                         partial->target.constData(), 0)
        != 0)
        return errno;
    partial->name.clear();
    return 0;
}

} // namespace

bool putInPlace(Partial *partial, int *error, bool *renamed)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const QString target = partial->targetPath.isEmpty()
                               ? QFile::decodeName(partial->target)
                               : partial->targetPath;
    const KVFileRefusals::Step step("put in place", target, why);
    if (renamed)
        *renamed = false;
    if (partial->folderFd < 0 || partial->fd < 0) {
        why = EBADF;
        dropPartial(partial);
        return false;
    }
    // The descriptor stays open until the file has its name: the copy's lock tells a tidy in
    // the meantime that its writer lives, and an unnamed file is linked through it.
    if (::fsync(partial->fd) != 0)
        why = errno;
    const bool unnamed = partial->name.isEmpty();
    if (why == 0)
        why = unnamed ? linkInPlace(partial) : renameNamed(partial);
    if (why != 0) {
        dropPartial(partial);
        return false;
    }
    if (renamed)
        *renamed = true;
    // Synced above: what the close could still refuse (a network drive's write back) was
    // refused there.
    ::close(partial->fd);
    partial->fd = -1;
    // The new name lives in the folder: until the folder reaches the disk, a power cut can
    // bring the old file back after success was reported.
    why = syncFolder(partial->folderFd);
    tidyAfterWrite(partial->folderFd);
    ::close(partial->folderFd);
    *partial = Partial();
    return why == 0;
}

void dropPartial(Partial *partial)
{
    // The copy's name goes while its descriptor still holds it, then the descriptor; an
    // unnamed file goes with its descriptor alone.
    if (partial->folderFd >= 0 && !partial->name.isEmpty())
        ::unlinkat(partial->folderFd, partial->name.constData(), 0);
    if (partial->fd >= 0)
        ::close(partial->fd);
    if (partial->folderFd >= 0) {
        tidyAfterWrite(partial->folderFd);
        ::close(partial->folderFd);
    }
    *partial = Partial();
}

bool writePartial(Partial *partial, const char *data, qint64 size, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const QString target = partial->targetPath.isEmpty() ? QFile::decodeName(partial->target)
                                                         : partial->targetPath;
    const KVFileRefusals::Step step("write", target, why);
    if (partial->fd < 0) {
        why = EBADF;
        return false;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(partial->fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool writeWhole(const QString &target, const QByteArray &bytes, int *error, mode_t mode)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    const KVFileRefusals::Step step("write", target, why);
    Partial partial;
    if (!createPartial(target, &partial, &why, mode))
        return false;
    if (!writePartial(&partial, bytes.constData(), bytes.size(), &why)) {
        dropPartial(&partial);
        return false;
    }
    return putInPlace(&partial, &why);
}

bool renameInPlace(const QString &from, const QString &to, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    const KVFileRefusals::Step step("put in place", to, why);
    QString fromFolder;
    QString toFolder;
    Partial partial;
    splitPath(from, &fromFolder, &partial.name);
    splitPath(to, &toFolder, &partial.target);
    if (fromFolder != toFolder || partial.name.isEmpty() || partial.target.isEmpty()) {
        why = EXDEV;
        return false;
    }
    partial.folderFd = openFolder(toFolder, &why);
    if (partial.folderFd < 0)
        return false;
    // What a library wrote there (a database, say) reaches the disk before its name does, or
    // a power cut could put a short file in place: opened in the folder, never through a link,
    // the user's own, and synced by putInPlace. The name is never dropped on a refusal here.
    partial.fd = ::openat(partial.folderFd, partial.name.constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (partial.fd < 0)
        why = errno == ELOOP ? LinkAtName : errno;
    else if (::fstat(partial.fd, &st) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode))
        why = NotAFile;
    else
        why = ownFileRefusal(st);
    if (why != 0) {
        if (partial.fd >= 0)
            ::close(partial.fd);
        ::close(partial.folderFd);
        return false;
    }
    return putInPlace(&partial, &why);
}

bool setAside(const QString &from, const QString &to, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    // The folder's sync does not undo the move but is said as a refusal of its own.
    int said = 0;
    const KVFileRefusals::Step step("set aside", from, said);
    QString fromFolder;
    QString toFolder;
    QByteArray fromName;
    QByteArray toName;
    splitPath(from, &fromFolder, &fromName);
    splitPath(to, &toFolder, &toName);
    if (from.isEmpty() || to.isEmpty() || fromName.isEmpty() || toName.isEmpty()) {
        why = ENOENT;
        return false;
    }
    if (fromFolder != toFolder) {
        why = EXDEV;
        return false;
    }
    const int folderFd = openFolder(toFolder, &why);
    if (folderFd < 0) {
        said = why;
        return false;
    }
    struct stat st;
    if (::fstatat(folderFd, fromName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISFIFO(st.st_mode)
             && !S_ISSOCK(st.st_mode))
        why = NotAFile;
    // A link, a FIFO or a socket is moved itself, whole, whoever put it there: nothing it
    // leads to is touched, and the client's own file can be made in its place.
    else if (S_ISREG(st.st_mode) && st.st_uid != ::geteuid())
        why = FileOfAnotherUser;
    if (why == 0)
        why = renameToFree(folderFd, fromName, toName);
    // The new name lives in the folder: synced, so that a power cut does not undo it. A folder
    // that cannot be synced leaves the file under one name or the other, both whole: the move
    // is done as far as the caller can know.
    said = why == 0 ? syncFolder(folderFd) : why;
    ::close(folderFd);
    return why == 0;
}

QString setAsideUnderFreeName(const QString &from, const QString &to,
                              const std::function<QString(int)> &nextName, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    const KVFileRefusals::Step step("set aside", from, why);
    QString name = to;
    for (int n = 1; n <= 1000; ++n) {
        if (setAside(from, name, &why))
            return name;
        if ((why != NameTaken && why != LinkAtName) || !nextName)
            return QString();
        name = nextName(n);
    }
    return QString();
}

namespace {

// The identity of the user's own regular file at `name` in the folder, never through a link.
// Empty with *error: errno when the drive refused the look, else why what is there is none
// (LinkAtName, ...).
FileIdentity identityAt(int folderFd, const QByteArray &name, int *error)
{
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = errno;
        return {};
    }
    if ((*error = ownFileRefusal(st)) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino),
            KVPartialJournal::birthNs(folderFd, name.constData())};
}

} // namespace

FileIdentity identityOf(const QString &path)
{
    int error = 0;
    const KVFileRefusals::Step step("identify", path, error);
    QByteArray name;
    const int folderFd = openFolderOf(path, &name, &error);
    if (folderFd < 0)
        return {};
    // What is at the name (a link, another's file) is the caller's to judge; the step says
    // only a refusal of the drive.
    const FileIdentity id = identityAt(folderFd, name, &error);
    ::close(folderFd);
    return id;
}

bool removeMadeFile(const QString &path, const FileIdentity &made, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const KVFileRefusals::Step step("remove", path, why);
    QByteArray name;
    const int folderFd = openFolderOf(path, &name, &why);
    if (folderFd < 0)
        return false;
    if (name.isEmpty() || !made.isValid())
        why = ENOENT;
    else if (const FileIdentity there = identityAt(folderFd, name, &why); why != 0)
        ;
    else if (there != made)
        why = NotTheFileMade;
    // Unlinked in the folder looked at, by the name looked at: the folder is the client's own
    // (openFolder), so no one else can put another file under that name meanwhile.
    else if (::unlinkat(folderFd, name.constData(), 0) != 0)
        why = errno;
    ::close(folderFd);
    return why == 0;
}

int removePartials(const QString &folder, QStringList *removed)
{
    int error = 0;
    // An unfinished copy that stays is no loss, but a drive that refuses is said.
    const KVFileRefusals::Step step("tidy the folder", folder, error);
    const int folderFd = openFolder(folder, &error);
    if (folderFd < 0)
        return 0;
    // Only what the door wrote down as its own, while it is still that very file and no writer
    // holds it: a name of the copies' form proves nothing (the operator may name a file so).
    const int count = KVPartialJournal::tidy(folderFd, removed, &error);
    ::close(folderFd);
    return count;
}

namespace {

// Opens the file at `path` to read, inside its folder walked as the writers walk it, never
// through a link at its name; -1 with *why.
int openInWalkedFolder(const QString &path, int *why, bool toWrite = false)
{
    QString folder;
    QByteArray name;
    splitPath(path, &folder, &name);
    if (path.isEmpty() || name.isEmpty()) {
        *why = ENOENT;
        return -1;
    }
    bool lastIsLink = false;
    const int folderFd = KVFolderWalk::walkToFolder(folder, &lastIsLink, why);
    if (folderFd < 0)
        return -1;
    const int fd = ::openat(folderFd, name.constData(),
                            (toWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openWhy = errno;
    ::close(folderFd);
    if (fd < 0)
        *why = openWhy == ELOOP ? LinkAtName : openWhy;
    return fd;
}

// openOwnFile's and openOwnFileClosed's one body: `closeToOthers` closes the user's own file
// that others may read or write to its owner first, its mode before in *wasOpen.
int openOwn(const QString &path, int &why, bool closeToOthers, mode_t *wasOpen,
            int *closeError, bool toWrite = false)
{
    why = 0;
    *wasOpen = 0;
    *closeError = 0;
    const int fd = openInWalkedFolder(path, &why, toWrite);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        why = errno;
        return keptOrClosed(fd, why);
    }
    if (closeToOthers && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 07077) != 0) {
        *wasOpen = st.st_mode & 07777;
        if (::fchmod(fd, S_IRUSR | S_IWUSR) == 0)
            st.st_mode = (st.st_mode & ~mode_t(07777)) | S_IRUSR | S_IWUSR;
        else
            *closeError = errno;
    }
    why = ownFileRefusal(st);
    return keptOrClosed(fd, why);
}

} // namespace

int openOwnFile(const QString &path, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    const KVFileRefusals::Step step("open", path, why);
    mode_t wasOpen = 0;
    int closeError = 0;
    return openOwn(path, why, false, &wasOpen, &closeError);
}

int openOwnFileClosed(const QString &path, int *error, mode_t *wasOpen, int *closeError)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    const KVFileRefusals::Step step("open", path, why);
    return openOwn(path, why, true, wasOpen, closeError);
}

int openOwnFileToWrite(const QString &path, int *error)
{
    int ignored = 0;
    int &why = error ? *error : ignored;
    const KVFileRefusals::Step step("open to write", path, why);
    mode_t wasOpen = 0;
    int closeError = 0;
    return openOwn(path, why, false, &wasOpen, &closeError, true);
}

void setRenamer(Renamer renamer)
{
    g_renamer = renamer ? renamer : &systemRename;
}

void setUnnamedMaker(UnnamedMaker maker)
{
    g_unnamedMaker = maker ? maker : &systemUnnamed;
}

void setFolderSync(FolderSync sync)
{
    g_folderSync = sync ? sync : &::fsync;
}

int syncFolder(int folderFd)
{
    const int rc = g_folderSync.load()(folderFd);
    const int why = errno;
    // A file system that cannot sync a folder (EINVAL) has nothing more to give.
    return rc != 0 && why != EINVAL ? why : 0;
}

} // namespace KVFileDoor
