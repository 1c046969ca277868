#pragma once

#include <QString>

// One client a settings folder: an advisory lock (flock) on the folder itself, opened to read.
// The kernel holds it for the process and lets it go when the process ends, however it ends
// (a kill, a crash, a power cut), so a dead client's lock never keeps a start out, and taking it
// writes nothing, so a full or read-only drive guards as any other. The file "<program>.lock"
// that earlier versions made is neither read nor removed: what it says is not trusted.
class InstanceLock
{
public:
    enum class State {
        Taken,    // this process is the folder's client
        Held,     // another live process holds the folder's lock
        Refused,  // no lock could be taken; reason() says why
    };

    explicit InstanceLock(const QString &folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return m_state; }
    // The drive's or the door's words for a refusal; empty otherwise.
    QString reason() const { return m_reason; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_reason;
    State m_state = State::Refused;
    int m_fd = -1;
};
