/*
 * Opens a path in three steps: a non-blocking open, a type check on the descriptor itself, then a
 * return to blocking reads. A process-wide hook, when set, sees each path first. The caller owns
 * the returned descriptor and must close it.
 */
#include "KVReadDoor.h"

#include "KVFileDoor.h"
#include "KVFileRefusals.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVReadDoor {

namespace {
std::atomic<OpenWatch> g_openWatch{nullptr};
} // namespace

void setOpenWatch(OpenWatch watch)
{
    g_openWatch = watch;
}

int openRegular(const QString &path, int *error, qint64 *size)
{
    if (const OpenWatch watch = g_openWatch.load())
        watch(path);
    int ignored = 0;
    int &why = error ? *error : ignored;
    why = 0;
    const KVFileRefusals::Step step("open", path, why);
    if (path.isEmpty()) {
        why = ENOENT;
        return -1;
    }
    // Non-blocking for the open only: a FIFO without a writer would hold a plain open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno;
        return -1;
    }
    struct stat st;
    // Asked of the descriptor and not of the path, which could name another file by now.
    if (::fstat(fd, &st) != 0)
        why = errno;
    else if (!S_ISREG(st.st_mode))
        why = KVFileDoor::NotAFile;
    // The error was stored before close(), which may overwrite errno.
    if (why != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = qint64(st.st_size);
    return fd;
}

} // namespace KVReadDoor
