/*
 * Runs one function at most once on a thread of its own; cancelling only raises a flag, so
 * stopAndWait() returns early only if the read polls tell() or cancelFlag().
 */
#include "FileReadThread.h"

#include <QThread>

FileReadThread::FileReadThread(QObject *parent) : QObject(parent) {}

FileReadThread::~FileReadThread()
{
    stopAndWait();
}

void FileReadThread::stopAndWait()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void FileReadThread::join()
{
    if (m_thread)
        m_thread->wait();
}

bool FileReadThread::isJoinable() const
{
    return m_thread && m_thread->isFinished();
}

void FileReadThread::run(std::function<void()> read)
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create(std::move(read)));
    connect(m_thread.get(), &QThread::finished, this, &FileReadThread::finished);
    m_thread->start();
}

bool FileReadThread::tell(qint64 done, qint64 total)
{
    // 512 of 2048 gives 250; a total of 0 gives 1000 and skips the division.
    emit progress(total > 0 ? int(done * 1000 / total) : 1000);
    return !isCancelled();
}
