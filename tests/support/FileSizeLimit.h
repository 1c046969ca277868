#pragma once

#include <csignal>

#include <sys/resource.h>

// A disk that refuses a file past its first few bytes, as a quota or a size limit does: the
// process's file size limit is lowered while this lives, then put back. A write past the limit
// would end the process by SIGXFSZ; it is ignored meanwhile, so the write fails with an error
// the writer must report instead. The limit holds for every thread of the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_signalSet = ::sigaction(SIGXFSZ, &ignore, &m_oldSignal) == 0;
        if (!m_signalSet || ::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        rlimit low = m_old;
        low.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        if (m_signalSet)
            ::sigaction(SIGXFSZ, &m_oldSignal, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    struct sigaction m_oldSignal = {};
    bool m_signalSet = false;
    bool m_ok = false;
};
