#include "TerminationSignals.h"

#include "SqlConnection.h"
#include "VexaLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_pair[2] = {-1, -1};
volatile std::sig_atomic_t s_received = 0;
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int sig)
{
    // Only async-signal-safe work here: the deadline for waits on another program's lock (a
    // wait on the GUI thread would keep the byte below unread until it ended), one byte into
    // the pair, errno left as it was.
    const int saved = errno;
    s_received = 1;
    SqlConnection::limitLockWaitsFromSignalHandler(SqlConnection::CloseLockWaitMs);
    const char byte = char(sig);
    if (s_pair[0] >= 0)
        (void)::write(s_pair[0], &byte, 1);
    errno = saved;
}

} // namespace

void TerminationSignals::catchEarly()
{
    // A signal an earlier instance served is not this one's.
    s_received = 0;
    if (s_pair[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pair) != 0) {
        s_pair[0] = s_pair[1] = -1;
        qCWarning(lcApp) << "termination signals are not watched:" << std::strerror(errno);
        return;
    }
    char stale[16];
    while (::recv(s_pair[1], stale, sizeof stale, MSG_DONTWAIT) > 0) {
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // Caught since the start of start-up, a signal that came meanwhile stays received and its
    // byte waits in the pair for the event loop.
    if (s_pair[0] < 0)
        catchEarly();
    if (s_pair[0] < 0)
        return;
    m_pNotifier = new QSocketNotifier(s_pair[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

bool TerminationSignals::received()
{
    return s_received != 0;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_pNotifier)
        return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    ::close(s_pair[0]);
    ::close(s_pair[1]);
    s_pair[0] = s_pair[1] = -1;
}

void TerminationSignals::readSignal()
{
    char byte = 0;
    if (::read(s_pair[1], &byte, 1) != 1)
        return;
    qCDebug(lcApp) << "termination signal" << int(byte) << "received";
    emit terminationRequested(int(byte));
}
