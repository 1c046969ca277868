#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

// Settings another program kept from being read at start (the recording schedule, the alarm
// linkage, the group tree) are read again until they are, one reader for them all. The
// recorder's tick asks from its own thread (askNext): the read runs there, where a lock may keep
// it waiting the whole busy timeout, never on the owner's (GUI) thread, which gets only what was
// read, handed over through its event loop. A reader whose read is under way or whose hand-over
// waits for its owner is not asked again meanwhile. One reader an ask, and a read stops at its
// first refusal: a lasting lock keeps the recorder at most one busy timeout an ask.
class KVReadRetry
{
public:
    // Run on the owner's thread with what a read got; it takes the read's place in memory.
    using HandOver = std::function<void()>;
    // Whether the asking thread was asked to end (the recorder's stop at the exit).
    using Stop = std::function<bool()>;
    // Run on the asking thread: reads through that thread's connection and touches nothing of
    // the owner. Returns the hand-over, or an empty one with `error` set when a read failed. A
    // read that goes to the drives asks `stop` (which may be empty) between its steps and,
    // asked, ends as a failed read: it is asked for again.
    using Read = std::function<HandOver(QString *error, const Stop &stop)>;

    // Not asked until start().
    KVReadRetry(QObject *owner, Read read);
    // No hand-over reaches the owner after this; a read under way finishes on its thread.
    ~KVReadRetry();
    KVReadRetry(const KVReadRetry &) = delete;
    KVReadRetry &operator=(const KVReadRetry &) = delete;

    // A read failed: asked from now on, until a read hands its rows over.
    void start();
    bool pending() const;

    // Reads, on the calling thread, for the pending reader asked least recently that is not
    // already reading or handing over. Cheap when none is pending. `stop` goes to the read.
    static void askNext(const Stop &stop = {});
    static bool anyPending();
    // The thread of the last read any reader ran, and how many reads began (tests: never on the
    // GUI thread, never two at once for one reader).
    static QThread *lastReadThread();
    static int readsStarted();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
