#include "InstanceLock.h"

#include "KVFileDoor.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &folder)
    : m_folder(folder)
{
    int error = 0;
    // Through the door: the settings folder is the user's own, never one another user can
    // swap; a descriptor opened to read needs nothing of the drive but to be read.
    m_fd = KVFileDoor::openFolder(folder, &error);
    if (m_fd < 0) {
        m_reason = KVFileDoor::reasonText(error);
        return;
    }
    // The lock goes with this descriptor (O_CLOEXEC): a program the client starts never
    // inherits it, and only this process's end or close lets it go.
    int result = -1;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_state = State::Taken;
        return;
    }
    const int why = errno;
    ::close(m_fd);
    m_fd = -1;
    if (why == EWOULDBLOCK) {
        m_state = State::Held;
        return;
    }
    m_reason = KVFileDoor::reasonText(why);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
