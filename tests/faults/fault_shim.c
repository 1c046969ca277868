// Preloaded into a client process, this library counts the file calls made under one folder and
// makes the Nth call of one kind fail with a chosen error, as a full, broken, size-limited or
// read-only drive would. The database library's own calls come through here too: its unix
// layer calls open, pwrite, fsync and unlink through the dynamic linker like the client does.
//
//   VEXA_FAULT_ROOT    only paths under this folder (and descriptors opened there) count
//   VEXA_FAULT_CALL    open, write, fsync, rename, unlink or mkdir: the kind that fails
//   VEXA_FAULT_N       which call of that kind fails (1 = the first); 0 or unset: none
//   VEXA_FAULT_TIMES   how many calls of that kind fail from the Nth on (default 1), as a
//                      drive that keeps refusing
//   VEXA_FAULT_ERRNO   ENOSPC, EIO, EFBIG or EROFS
//   VEXA_FAULT_ARMED   1: counting from the start of the process, not only once the program
//                      calls vexa_fault_arm(1)
//   VEXA_FAULT_TRACE   1: each injected failure is followed by the stack that made the call
//   VEXA_FAULT_REPORT  a file that gets one line per injected failure as it happens and the
//                      counts of every kind when the process exits
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { KOpen, KWrite, KFsync, KRename, KUnlink, KMkdir, KindCount };
static const char *const kindNames[KindCount] = {"open",   "write",  "fsync",
                                                 "rename", "unlink", "mkdir"};

#define MAX_FDS 65536

static char root[PATH_MAX];
static size_t rootLen;
static int failKind = -1;
static long failAt;
static long failTimes = 1;
static int failErrno;
static int reportFd = -1;
static atomic_long counts[KindCount];
static atomic_long injected;
// Calls count only while the program has armed the shim (vexa_fault_arm): a test's own files
// are made and read while it is not.
static atomic_int armed;
// Descriptors opened under the root: their writes and syncs count.
static atomic_uchar underRoot[MAX_FDS];

static void say(const char *text)
{
    if (reportFd >= 0)
        (void)!syscall(SYS_write, reportFd, text, strlen(text));
}

static int errnoNamed(const char *name)
{
    if (!name)
        return EIO;
    if (!strcmp(name, "ENOSPC"))
        return ENOSPC;
    if (!strcmp(name, "EFBIG"))
        return EFBIG;
    if (!strcmp(name, "EROFS"))
        return EROFS;
    return EIO;
}

static const char *errnoName(int e)
{
    switch (e) {
    case ENOSPC:
        return "ENOSPC";
    case EFBIG:
        return "EFBIG";
    case EROFS:
        return "EROFS";
    default:
        return "EIO";
    }
}

__attribute__((constructor)) static void faultShimStart(void)
{
    const char *r = getenv("VEXA_FAULT_ROOT");
    if (r && *r && strlen(r) < sizeof root - 2) {
        strcpy(root, r);
        rootLen = strlen(root);
        while (rootLen > 1 && root[rootLen - 1] == '/')
            root[--rootLen] = 0;
    }
    const char *call = getenv("VEXA_FAULT_CALL");
    for (int k = 0; call && k < KindCount; ++k) {
        if (!strcmp(call, kindNames[k]))
            failKind = k;
    }
    const char *n = getenv("VEXA_FAULT_N");
    failAt = n ? atol(n) : 0;
    const char *times = getenv("VEXA_FAULT_TIMES");
    if (times && atol(times) > 0)
        failTimes = atol(times);
    failErrno = errnoNamed(getenv("VEXA_FAULT_ERRNO"));
    const char *armedFromStart = getenv("VEXA_FAULT_ARMED");
    atomic_store(&armed, armedFromStart && !strcmp(armedFromStart, "1"));
    const char *report = getenv("VEXA_FAULT_REPORT");
    if (report && *report)
        reportFd = (int)syscall(SYS_openat, AT_FDCWD, report,
                                O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

__attribute__((destructor)) static void faultShimEnd(void)
{
    char line[512];
    int at = snprintf(line, sizeof line, "counts");
    for (int k = 0; k < KindCount; ++k)
        at += snprintf(line + at, sizeof line - at, " %s=%ld", kindNames[k],
                       atomic_load(&counts[k]));
    snprintf(line + at, sizeof line - at, "\n");
    say(line);
}

static char *fdPath(int fd, char *buf, size_t size);

static int underRootPath(const char *path)
{
    return !strncmp(path, root, rootLen) && (path[rootLen] == '/' || path[rootLen] == 0);
}

// A path relative to a folder descriptor counts when the folder lies under the root, or when the
// path leads into it from above: a folder walked to one part at a time (openat from "/") reaches
// the root's files through descriptors opened outside it.
static int pathUnder(int dirfd, const char *path)
{
    if (!rootLen || !path)
        return 0;
    if (path[0] == '/')
        return underRootPath(path);
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        if (dirfd < 0 || dirfd >= MAX_FDS)
            return 0;
        if (atomic_load(&underRoot[dirfd]))
            return 1;
        fdPath(dirfd, base, sizeof base);
        if (!base[0])
            return 0;
    }
    if (underRootPath(base))
        return 1;
    char joined[PATH_MAX * 2 + 2];
    snprintf(joined, sizeof joined, "%s/%s", strcmp(base, "/") ? base : "", path);
    return underRootPath(joined);
}

static int fdUnder(int fd)
{
    return fd >= 0 && fd < MAX_FDS && atomic_load(&underRoot[fd]);
}

void vexa_fault_arm(int on)
{
    atomic_store(&armed, on);
}

// Counts a call of the kind; true when this one is to fail (errno set).
static int refuse(int kind, const char *path)
{
    if (!atomic_load(&armed))
        return 0;
    const long n = atomic_fetch_add(&counts[kind], 1) + 1;
    if (kind != failKind || failAt <= 0 || n < failAt || n >= failAt + failTimes)
        return 0;
    atomic_fetch_add(&injected, 1);
    char line[PATH_MAX + 96];
    snprintf(line, sizeof line, "injected %s %ld %s %s\n", kindNames[kind], n,
             errnoName(failErrno), path ? path : "-");
    say(line);
    // VEXA_FAULT_TRACE: the calls that led here, for addr2line.
    const char *trace = getenv("VEXA_FAULT_TRACE");
    if (trace && !strcmp(trace, "1") && reportFd >= 0) {
        void *frames[48];
        backtrace_symbols_fd(frames, backtrace(frames, 48), reportFd);
    }
    errno = failErrno;
    return 1;
}

static char *fdPath(int fd, char *buf, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t len = readlink(link, buf, size - 1);
    buf[len > 0 ? len : 0] = 0;
    return buf;
}

#define REAL(name, type) \
    typedef __typeof__(type) name##_fn; \
    static name##_fn real_##name; \
    if (!real_##name) \
        real_##name = (type)dlsym(RTLD_NEXT, #name)

static int opened(int fd, int under)
{
    if (fd >= 0 && fd < MAX_FDS)
        atomic_store(&underRoot[fd], (unsigned char)under);
    return fd;
}

static int hasMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

#define OPEN_BODY(realcall, dirfd, path) \
    mode_t mode = 0; \
    if (hasMode(flags)) { \
        va_list ap; \
        va_start(ap, flags); \
        mode = va_arg(ap, mode_t); \
        va_end(ap); \
    } \
    const int under = pathUnder(dirfd, path); \
    if (under && refuse(KOpen, path)) \
        return -1; \
    return opened(realcall, under)

int open(const char *path, int flags, ...)
{
    REAL(open, int (*)(const char *, int, ...));
    OPEN_BODY(real_open(path, flags, mode), AT_FDCWD, path);
}

int open64(const char *path, int flags, ...)
{
    REAL(open64, int (*)(const char *, int, ...));
    OPEN_BODY(real_open64(path, flags, mode), AT_FDCWD, path);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    REAL(openat, int (*)(int, const char *, int, ...));
    OPEN_BODY(real_openat(dirfd, path, flags, mode), dirfd, path);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    REAL(openat64, int (*)(int, const char *, int, ...));
    OPEN_BODY(real_openat64(dirfd, path, flags, mode), dirfd, path);
}

int creat(const char *path, mode_t mode)
{
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char *path, mode_t mode)
{
    return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int close(int fd)
{
    REAL(close, int (*)(int));
    opened(fd, 0);
    return real_close(fd);
}

static int refuseFd(int kind, int fd)
{
    if (!fdUnder(fd))
        return 0;
    char path[PATH_MAX];
    return refuse(kind, kind == failKind ? fdPath(fd, path, sizeof path) : NULL);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    REAL(write, ssize_t (*)(int, const void *, size_t));
    return refuseFd(KWrite, fd) ? -1 : real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t off)
{
    REAL(pwrite, ssize_t (*)(int, const void *, size_t, off_t));
    return refuseFd(KWrite, fd) ? -1 : real_pwrite(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t off)
{
    REAL(pwrite64, ssize_t (*)(int, const void *, size_t, off64_t));
    return refuseFd(KWrite, fd) ? -1 : real_pwrite64(fd, buf, n, off);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    REAL(writev, ssize_t (*)(int, const struct iovec *, int));
    return refuseFd(KWrite, fd) ? -1 : real_writev(fd, iov, count);
}

int fsync(int fd)
{
    REAL(fsync, int (*)(int));
    return refuseFd(KFsync, fd) ? -1 : real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync, int (*)(int));
    return refuseFd(KFsync, fd) ? -1 : real_fdatasync(fd);
}

int rename(const char *from, const char *to)
{
    REAL(rename, int (*)(const char *, const char *));
    if ((pathUnder(AT_FDCWD, from) || pathUnder(AT_FDCWD, to)) && refuse(KRename, to))
        return -1;
    return real_rename(from, to);
}

int renameat(int fromfd, const char *from, int tofd, const char *to)
{
    REAL(renameat, int (*)(int, const char *, int, const char *));
    if ((pathUnder(fromfd, from) || pathUnder(tofd, to)) && refuse(KRename, to))
        return -1;
    return real_renameat(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char *from, int tofd, const char *to, unsigned flags)
{
    REAL(renameat2, int (*)(int, const char *, int, const char *, unsigned));
    if ((pathUnder(fromfd, from) || pathUnder(tofd, to)) && refuse(KRename, to))
        return -1;
    return real_renameat2(fromfd, from, tofd, to, flags);
}

// Giving an unnamed file its name is the rename of a file written aside.
int linkat(int fromfd, const char *from, int tofd, const char *to, int flags)
{
    REAL(linkat, int (*)(int, const char *, int, const char *, int));
    if (pathUnder(tofd, to) && refuse(KRename, to))
        return -1;
    return real_linkat(fromfd, from, tofd, to, flags);
}

int unlink(const char *path)
{
    REAL(unlink, int (*)(const char *));
    if (pathUnder(AT_FDCWD, path) && refuse(KUnlink, path))
        return -1;
    return real_unlink(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    REAL(unlinkat, int (*)(int, const char *, int));
    if (pathUnder(dirfd, path) && refuse(KUnlink, path))
        return -1;
    return real_unlinkat(dirfd, path, flags);
}

int mkdir(const char *path, mode_t mode)
{
    REAL(mkdir, int (*)(const char *, mode_t));
    if (pathUnder(AT_FDCWD, path) && refuse(KMkdir, path))
        return -1;
    return real_mkdir(path, mode);
}

int mkdirat(int dirfd, const char *path, mode_t mode)
{
    REAL(mkdirat, int (*)(int, const char *, mode_t));
    if (pathUnder(dirfd, path) && refuse(KMkdir, path))
        return -1;
    return real_mkdirat(dirfd, path, mode);
}
