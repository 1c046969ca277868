#include "KVFolderWalk.h"

#include "KVFileDoor.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVFolderWalk {

namespace {

// Whether the group is the user's own private group: named after the user, with no other
// member. Others of such a group are none, so the group's write bit lets no one else in.
bool privateGroup(gid_t gid)
{
    const uid_t uid = ::geteuid();
    char pwBuffer[4096];
    char grBuffer[16384];
    passwd pw{};
    passwd *pwFound = nullptr;
    if (::getpwuid_r(uid, &pw, pwBuffer, sizeof pwBuffer, &pwFound) != 0 || !pwFound)
        return false;
    if (pw.pw_gid != gid)
        return false;
    group gr{};
    group *grFound = nullptr;
    if (::getgrgid_r(gid, &gr, grBuffer, sizeof grBuffer, &grFound) != 0 || !grFound)
        return false;
    if (std::strcmp(gr.gr_name, pw.pw_name) != 0)
        return false;
    for (char **member = gr.gr_mem; member && *member; ++member)
        if (std::strcmp(*member, pw.pw_name) != 0)
            return false;
    return true;
}

bool trustedOwner(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// The parts of a path, in order; empty parts and "." left out.
QList<QByteArray> pathParts(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/'))
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    return parts;
}

// More links than this on one walk is a loop, as the system counts it.
constexpr int kMaxLinks = 40;

} // namespace

bool othersMayWrite(const struct stat &st)
{
    if (st.st_mode & S_IWOTH)
        return true;
    return (st.st_mode & S_IWGRP) && !privateGroup(st.st_gid);
}

int parentRefusal(int folderFd)
{
    struct stat up;
    if (::fstatat(folderFd, "..", &up, 0) != 0)
        return errno;
    if (!trustedOwner(up.st_uid) && !(up.st_mode & S_ISVTX))
        return KVFileDoor::FolderInForeignFolder;
    return 0;
}

int walkToFolder(const QString &absolute, bool *lastIsLink, int *error)
{
    *lastIsLink = false;
    int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        *error = errno;
        return -1;
    }
    QList<QByteArray> parts = pathParts(QFile::encodeName(absolute));
    int links = 0;
    int why = 0;
    while (why == 0 && !parts.isEmpty()) {
        const QByteArray part = parts.takeFirst();
        const int next = ::openat(at, part.constData(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            ::close(at);
            at = next;
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            why = errno;
            break;
        }
        const int link = ::openat(at, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (link < 0 || ::fstat(link, &st) != 0) {
            why = errno;
        } else if (++links > kMaxLinks) {
            why = ELOOP;
        } else if (S_ISDIR(st.st_mode)) {
            // A folder again by now: opened again as a folder, never through what replaced it.
            parts.prepend(part);
        } else if (!S_ISLNK(st.st_mode)) {
            why = ENOTDIR;
        } else if (!trustedOwner(st.st_uid)) {
            why = KVFileDoor::FolderLinkOfAnotherUser;
        } else {
            char text[PATH_MAX];
            // The text of the link whose owner was judged, read through its own descriptor.
            const ssize_t n = ::readlinkat(link, "", text, sizeof text);
            if (n < 0 || n >= ssize_t(sizeof text)) {
                why = n < 0 ? errno : ENAMETOOLONG;
            } else {
                const QByteArray target(text, int(n));
                if (parts.isEmpty())
                    *lastIsLink = true;
                parts = pathParts(target) + parts;
                if (target.startsWith('/')) {
                    const int top = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                    if (top < 0) {
                        why = errno;
                    } else {
                        ::close(at);
                        at = top;
                    }
                }
            }
        }
        if (link >= 0)
            ::close(link);
    }
    // The folder reached, opened to read through the descriptor that reached it.
    const int fd = why == 0 ? ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (why == 0 && fd < 0)
        why = errno;
    ::close(at);
    if (fd < 0)
        *error = why;
    return fd;
}

int openChecked(const QString &folder, struct stat *st, int *error, bool *lastIsLink)
{
    bool linked = false;
    const int fd = walkToFolder(folder, &linked, error);
    if (lastIsLink)
        *lastIsLink = linked;
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

int openParentToMakeIn(const QString &folder, int *error)
{
    struct stat st;
    const int fd = openChecked(folder, &st, error);
    if (fd < 0)
        return -1;
    const bool sticky = st.st_mode & S_ISVTX;
    int why = 0;
    if (!trustedOwner(st.st_uid) && !sticky)
        why = KVFileDoor::FolderOfAnotherUser;
    else if (othersMayWrite(st) && !sticky)
        why = KVFileDoor::FolderOthersMayWrite;
    if (why) {
        *error = why;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace KVFolderWalk
