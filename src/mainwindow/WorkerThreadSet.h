#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The long-lived workers of the main window, each in a thread of its own. Stopping them is a
// handshake with a deadline: a worker stuck in its own work must never keep the client from
// closing.
class WorkerThreadSet : public QObject
{
    Q_OBJECT

public:
    explicit WorkerThreadSet(QObject *parent = nullptr);
    // Stops every thread still running (stopAll).
    ~WorkerThreadSet() override;

    // Moves the worker into a new thread whose started() runs startSlot and whose finished()
    // deletes the worker, then starts the thread. False (nothing done) when the worker already
    // lives in another thread than the caller's. A worker whose start slot blocks (a transfer)
    // never sees its queued quit slot until that returns: `interrupt` is then called on the
    // stopping thread first, and must be thread-safe.
    bool addWorker(QObject *worker, const char *startSlot, const char *quitSlot,
                   std::function<void()> interrupt = {});

    // Runs every worker's quit slot on the worker's own thread and waits until all of them
    // returned, at most timeoutMs in all. False when some worker did not answer in time.
    bool quitAll(int timeoutMs);

    // Ends every thread and waits for it, at most timeoutMs in all. On its own thread each
    // worker runs its quit slot (unless quitAll already did), closes that thread's database
    // connection and comes back to the set's thread, where it stays alive: what still reaches
    // it (the exit row for the log writer) runs there. A thread that does not end in time is
    // kept for joinLeftovers. False when one did not end in time.
    bool stopAll(int timeoutMs);

    // Waits for the threads of every set that did not end when their set stopped them (each
    // was asked to). Called before anything they use goes (the adapter, the models, the
    // database): a thread still running then would meet that teardown. One still running after
    // timeoutMs is said in the log and waited for, said again every timeoutMs: an exit that
    // takes longer is better than one that crashes under a worker. A thread still running
    // after giveUpMs in all is in a call that does not return (a drive or a device that
    // stopped answering): the process then ends at once with exitCode, said, and through no
    // teardown, so nothing the thread uses is destroyed under it and the kernel lets go of
    // the profile's lock. giveUpMs < 0 waits for the threads without end. False when one ran
    // past timeoutMs.
    static bool joinLeftovers(int timeoutMs, int giveUpMs = -1, int exitCode = 0);
    // A thread of another owner, asked to end, that did not in time (a call on a drive that
    // stopped answering): taken over, on the GUI thread, by the wait of joinLeftovers, which
    // deletes it once it ended. Its owner may go; nothing the thread uses may go with it.
    static void waitAtTheEnd(QThread *thread);

    QList<QThread *> threads() const;

private:
    struct Entry
    {
        QObject *worker;
        QPointer<QThread> thread; // a caller may delete a thread it stopped itself
        QByteArray quitSlot;
        std::shared_ptr<std::atomic_bool> quitRan;
        std::function<void()> interrupt;
    };
    QList<Entry> m_entries;
};
