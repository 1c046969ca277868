#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// A file read on a thread of its own, so that a large file never holds the window: progress()
// tells how far it got, cancel() stops it, finished() comes once it is over. The reader's
// results are written before the thread ends and read only after finished().
class FileReadThread : public QObject
{
    Q_OBJECT

public:
    ~FileReadThread() override;

    // Starts the read; a second call does nothing.
    virtual void start() = 0;

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isStarted() const { return m_thread != nullptr; }
    // Waits for a started read to end (for ever: a read ends soon once cancelled). Its results
    // are the caller's to read once this returns, whatever ended the caller's own wait.
    void join();
    // Started and ended: join() returns at once.
    bool isJoinable() const;

signals:
    // Per mille of the file read; emitted on the reading thread.
    void progress(int permille);
    void finished();

protected:
    explicit FileReadThread(QObject *parent = nullptr);

    // Runs `read` on the thread; a second call while one ran does nothing.
    void run(std::function<void()> read);
    // For the read's progress callback: tells progress() and answers whether to go on.
    bool tell(qint64 done, qint64 total);
    // The cancel as a flag a library polls while it reads (set from any thread).
    const std::atomic_bool *cancelFlag() const { return &m_cancelled; }
    // Cancels a read still running and waits for it. A reader calls it in its own destructor,
    // before the members its read writes are gone.
    void stopAndWait();

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_cancelled{false};
};
