#include "MiniDumper.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

// Everything the handler touches is prepared at install time: inside a signal handler only
// async-signal-safe calls are allowed, so no allocation, no stdio, no localtime.
namespace {

constexpr int kPathMax = 4096;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char s_dumpFolder[kPathMax];  // ends with '/'
char s_fallbackFolder[kPathMax];  // ends with '/'; empty when none was given
std::atomic<bool> s_useFallback{false};
char s_baseName[kPathMax];
long s_utcOffsetSeconds = 0;
bool s_verbose = false;
bool s_installed = false;
std::atomic<int> s_writer{0};

size_t textLength(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

void writeAll(int fd, const char *data, size_t len)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        len -= size_t(n);
    }
}

void writeText(int fd, const char *s)
{
    writeAll(fd, s, textLength(s));
}

// Appends text to a bounded buffer; returns the new length.
int append(char *out, int size, int len, const char *s)
{
    while (*s && len < size - 1)
        out[len++] = *s++;
    out[len] = 0;
    return len;
}

int appendNumber(char *out, int size, int len, long long value, int width)
{
    char digits[32];
    int n = 0;
    bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 30);
    while (n < width && n < 30)
        digits[n++] = '0';
    if (negative && len < size - 1)
        out[len++] = '-';
    while (n > 0 && len < size - 1)
        out[len++] = digits[--n];
    out[len] = 0;
    return len;
}

int appendHex(char *out, int size, int len, unsigned long long value)
{
    static const char hex[] = "0123456789abcdef";
    char digits[20];
    int n = 0;
    do {
        digits[n++] = hex[value & 0xf];
        value >>= 4;
    } while (value);
    len = append(out, size, len, "0x");
    while (n > 0 && len < size - 1)
        out[len++] = digits[--n];
    out[len] = 0;
    return len;
}

// Civil date from days since 1970-01-01 (H. Hinnant's algorithm); pure arithmetic.
void civilFromDays(long long z, int &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "unknown signal";
    }
}

void verboseMessage(const char *text)
{
    if (!s_verbose)
        return;
    writeText(STDERR_FILENO, "-----------MiniDumper-----------\n");
    writeText(STDERR_FILENO, text);
    writeText(STDERR_FILENO, "\n");
}

void handler(int sig, siginfo_t *info, void *)
{
    // One writer at a time: a second thread that crashes meanwhile waits here until the
    // first one has ended the process.
    int expected = 0;
    if (!s_writer.compare_exchange_strong(expected, 1)) {
        for (;;)
            ::pause();
    }

    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = (long long)now.tv_sec + s_utcOffsetSeconds;
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int year, month, day;
    civilFromDays(days, year, month, day);

    char path[kPathMax];
    MiniDumper::formatDumpPath(path, sizeof path, year, month, day, int(secs / 3600),
                               int(secs / 60 % 60), int(secs % 60));

    // A crash report holds the process's memory: the owner's alone, a new file never made
    // through a link at its name (the file door cannot run in a signal handler: its own flags).
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Another crash in the same second: the process's number tells the two apart.
        int len = int(std::strlen(path)) - 4;
        len = append(path, sizeof path, len, "_");
        len = appendNumber(path, sizeof path, len, ::getpid(), 1);
        append(path, sizeof path, len, ".dmp");
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0 && s_fallbackFolder[0] && !s_useFallback.load()) {
        // The program folder refused after all (read-only medium, changed rights).
        s_useFallback.store(true);
        MiniDumper::formatDumpPath(path, sizeof path, year, month, day, int(secs / 3600),
                                   int(secs / 60 % 60), int(secs % 60));
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        char msg[kPathMax + 128];
        int len = append(msg, sizeof msg, 0, "Failed to create the crash report file '");
        len = append(msg, sizeof msg, len, path);
        len = append(msg, sizeof msg, len, "' (error ");
        len = appendNumber(msg, sizeof msg, len, errno, 1);
        append(msg, sizeof msg, len, ")");
        verboseMessage(msg);
        ::_exit(128 + sig);
    }

    char line[512];
    int len = append(line, sizeof line, 0, "signal: ");
    len = appendNumber(line, sizeof line, len, sig, 1);
    len = append(line, sizeof line, len, " ");
    len = append(line, sizeof line, len, signalName(sig));
    len = append(line, sizeof line, len, "\ncode: ");
    len = appendNumber(line, sizeof line, len, info ? info->si_code : 0, 1);
    len = append(line, sizeof line, len, "\naddress: ");
    len = appendHex(line, sizeof line, len,
                    (unsigned long long)(uintptr_t)(info ? info->si_addr : nullptr));
    len = append(line, sizeof line, len, "\nprocess: ");
    len = appendNumber(line, sizeof line, len, ::getpid(), 1);
    len = append(line, sizeof line, len, "\ntime: ");
    len = appendNumber(line, sizeof line, len, year, 4);
    len = append(line, sizeof line, len, "-");
    len = appendNumber(line, sizeof line, len, month, 2);
    len = append(line, sizeof line, len, "-");
    len = appendNumber(line, sizeof line, len, day, 2);
    len = append(line, sizeof line, len, " ");
    len = appendNumber(line, sizeof line, len, secs / 3600, 2);
    len = append(line, sizeof line, len, ":");
    len = appendNumber(line, sizeof line, len, secs / 60 % 60, 2);
    len = append(line, sizeof line, len, ":");
    len = appendNumber(line, sizeof line, len, secs % 60, 2);
    append(line, sizeof line, len, "\nbacktrace:\n");
    writeText(fd, line);

    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    // Whoever started the client learns where the report is, verbose or not.
    char told[kPathMax + 64];
    int toldLen = append(told, sizeof told, 0, "crash report written to ");
    toldLen = append(told, sizeof told, toldLen, path);
    append(told, sizeof told, toldLen, "\n");
    writeText(STDERR_FILENO, told);
    ::_exit(128 + sig);
}

// The alternate stack this file installed on the calling thread, freed when the thread ends.
struct AltStackOwner
{
    void *mem = nullptr;
    ~AltStackOwner()
    {
        if (!mem)
            return;
        stack_t current;
        // Only our own stack is taken down; whoever replaced it owns the new one.
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == mem
            && !(current.ss_flags & SS_ONSTACK)) {
            stack_t off;
            std::memset(&off, 0, sizeof off);
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
            std::free(mem);
        }
        mem = nullptr;
    }
};

thread_local AltStackOwner t_altStack;

void installAltStack()
{
    // A thread that already has an alternate stack (a sanitizer's runtime, or an earlier call)
    // keeps it: replacing it would leave its owner freeing or checking a stack no longer in use.
    stack_t current;
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    const size_t size = size_t(SIGSTKSZ) < 65536 ? 65536 : size_t(SIGSTKSZ);
    void *mem = std::malloc(size);
    if (!mem)
        return;
    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = mem;
    ss.ss_size = size;
    if (::sigaltstack(&ss, nullptr) != 0) {
        std::free(mem);
        return;
    }
    t_altStack.mem = mem;
}

void copyText(char *out, const char *in, int size)
{
    int i = 0;
    for (; in[i] && i < size - 1; ++i)
        out[i] = in[i];
    out[i] = 0;
}

void copyTextWithSlash(char *out, const char *folder)
{
    copyText(out, folder, kPathMax - 1);
    const size_t n = textLength(out);
    if (n > 0 && out[n - 1] != '/') {
        out[n] = '/';
        out[n + 1] = 0;
    }
}

void computeProgramFolder()
{
    char exe[kPathMax];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        copyText(s_dumpFolder, "./", kPathMax);
        copyText(s_baseName, "program", kPathMax);
        return;
    }
    exe[n] = 0;
    const char *slash = std::strrchr(exe, '/');
    const char *file = slash ? slash + 1 : exe;
    copyText(s_baseName, file, kPathMax);
    if (char *dot = std::strrchr(s_baseName, '.'); dot && dot != s_baseName)
        *dot = 0;
    if (slash) {
        const int folderLen = int(slash - exe) + 1;
        copyText(s_dumpFolder, exe, folderLen + 1 < kPathMax ? folderLen + 1 : kPathMax);
    } else {
        copyText(s_dumpFolder, "./", kPathMax);
    }
}

} // namespace

int MiniDumper::formatDumpPath(char *out, int size, int year, int month, int day, int hour,
                               int minute, int second)
{
    int len = append(out, size, 0, reportFolder());
    len = append(out, size, len, s_baseName);
    len = append(out, size, len, "_");
    len = appendNumber(out, size, len, year, 4);
    const int parts[] = {month, day, hour, minute, second};
    for (int p : parts) {
        len = append(out, size, len, "_");
        len = appendNumber(out, size, len, p, 2);
    }
    return append(out, size, len, ".dmp");
}

const char *MiniDumper::reportFolder()
{
    return s_useFallback.load() && s_fallbackFolder[0] ? s_fallbackFolder : s_dumpFolder;
}

void MiniDumper::setFallbackFolder(const char *folder)
{
    if (!folder || !*folder) {
        s_fallbackFolder[0] = 0;
        s_useFallback.store(false);
        return;
    }
    copyTextWithSlash(s_fallbackFolder, folder);
    // access() is fine here (not in the handler); the handler still falls back on a refusal.
    s_useFallback.store(::access(s_dumpFolder, W_OK) != 0);
}

void MiniDumper::prepareThread()
{
    installAltStack();
}

void MiniDumper::install(bool verbose, const char *dumpFolder)
{
    computeProgramFolder();
    if (dumpFolder && *dumpFolder)
        copyTextWithSlash(s_dumpFolder, dumpFolder);
    s_useFallback.store(s_fallbackFolder[0] && ::access(s_dumpFolder, W_OK) != 0);
    s_verbose = verbose;

    // localtime is not allowed in the handler, so the offset to local time is taken here; a
    // change of daylight saving time during the run shifts the report's name by that hour.
    const time_t t = ::time(nullptr);
    struct tm lt;
    if (::localtime_r(&t, &lt))
        s_utcOffsetSeconds = lt.tm_gmtoff;

    if (s_installed)
        return;
    s_installed = true;

    // A write past the file size limit is a refusal of that write (EFBIG) for the writer to
    // handle, as a drive's own size limit is; by default the signal would end the client.
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    // backtrace() loads its unwinder lazily; load it now rather than inside the handler.
    void *warmup[4];
    ::backtrace(warmup, 4);

    installAltStack();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatalSignals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : kFatalSignals)
        ::sigaction(sig, &sa, nullptr);
}
