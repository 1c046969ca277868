#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QThread;

// The long-lived workers of the main window, each in a thread of its own. Stopping them is a
// handshake with a deadline: a worker stuck in its own work must never keep the client from
// closing.
class WorkerThreadSet : public QObject
{
    Q_OBJECT

public:
    explicit WorkerThreadSet(QObject *parent = nullptr);
    ~WorkerThreadSet() override;

    // Moves the worker into a new thread whose started() runs startSlot and whose finished()
    // deletes the worker, then starts the thread. False (nothing done) when the worker already
    // lives in another thread than the caller's.
    bool addWorker(QObject *worker, const char *startSlot, const char *quitSlot);

    // Runs every worker's quit slot on the worker's own thread and waits until all of them
    // returned, at most timeoutMs in all. False when some worker did not answer in time.
    bool quitAll(int timeoutMs);

    QList<QThread *> threads() const;

private:
    struct Entry
    {
        QObject *worker;
        QPointer<QThread> thread; // a caller may delete a thread it stopped itself
        QByteArray quitSlot;
    };
    QList<Entry> m_entries;
};
