#include "KVDecodePool.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace {
// Another thread is woken once the queue holds more work than the threads at it clear in this
// time: the most a picture waits for a thread, well under the 40 ms between two pictures of a
// stream, so a stream is never behind because of the wait.
constexpr qint64 kBacklogUs = 10000;
} // namespace

KVDecodePool::KVDecodePool(int maxThreads)
    : m_max(std::max(1, maxThreads))
{
}

KVDecodePool::~KVDecodePool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        for (Sleeper* sleeper : m_sleepers) {
            sleeper->woken = true;
            ++m_waking;
            sleeper->wake.notify_one();
        }
        m_sleepers.clear();
    }
    for (std::thread& t : m_threads)
        t.join();
}

KVDecodePool* KVDecodePool::instance()
{
    // Never deleted: streams stopped from static destructors may still queue a last job.
    static auto* pool = new KVDecodePool(qBound(2, QThread::idealThreadCount(), 16));
    return pool;
}

void KVDecodePool::start(std::function<void()> job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    const int working = m_running + m_waking;
    if (working > 0 && qint64(m_jobs.size()) * m_jobUs <= kBacklogUs * working)
        return;
    if (!m_sleepers.empty()) {
        Sleeper* sleeper = m_sleepers.back();
        m_sleepers.pop_back();
        sleeper->woken = true;
        ++m_waking;
        sleeper->wake.notify_one();
    } else if (int(m_threads.size()) < m_max) {
        ++m_waking;
        m_threads.emplace_back([this] { work(); });
    }
}

int KVDecodePool::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_threads.size());
}

int KVDecodePool::activeJobCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

int KVDecodePool::queuedJobCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_jobs.size());
}

void KVDecodePool::work()
{
    Sleeper self;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A new thread was counted as waking when it was started.
    --m_waking;
    for (;;) {
        while (m_jobs.empty() && !m_quit) {
            self.woken = false;
            m_sleepers.push_back(&self);
            self.wake.wait(lock, [&self]() { return self.woken; });
            --m_waking;
        }
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        const auto began = std::chrono::steady_clock::now();
        job();
        job = nullptr;
        const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - began)
                              .count();
        lock.lock();
        m_jobUs += (us - m_jobUs) / 8;
        --m_running;
    }
}
