#pragma once

// The benchmark's memory samples, taken on a thread of their own. mallinfo2() walks every arena
// under its lock: on the window's thread it waits whenever another thread allocates, so the
// window's stops would partly measure the benchmark. The sample function states the rule
// (KVWindowThread::offWindowThread), and the run fails when a sample was taken on the window's
// thread after all.

#include "KVWindowThread.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

template<typename Sample>
class HeapSampler
{
public:
    // `take` runs on the sampler's thread, at once and then every `periodMs`, until stop().
    HeapSampler(int periodMs, std::function<Sample()> take)
        : m_periodMs(periodMs), m_take(std::move(take))
    {
    }
    ~HeapSampler() { stop(); }
    HeapSampler(const HeapSampler &) = delete;
    HeapSampler &operator=(const HeapSampler &) = delete;

    // `room` samples are made room for before the first: the run's own records do not grow
    // the heap it measures while it measures it.
    void start(size_t room)
    {
        m_samples.reserve(room);
        m_thread = std::thread([this] { loop(); });
    }

    // Asks the thread to end and waits for it; the samples are the caller's from here.
    std::vector<Sample> stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return std::move(m_samples);
    }

    // The name a sample function gives offWindowThread(), and whether the window's thread took
    // one (breaches taken out of KVWindowThread's record).
    static const char *ruleName() { return "HeapSampler::sample"; }
    static bool sampledOnWindowThread(const QStringList &breaches)
    {
        return breaches.contains(QString::fromLatin1(ruleName()));
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            lock.unlock();
            Sample s = m_take();
            lock.lock();
            if (m_samples.size() < m_samples.capacity())
                m_samples.push_back(std::move(s));
            m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs),
                            [this] { return m_stop; });
        }
    }

    const int m_periodMs;
    std::function<Sample()> m_take;
    std::vector<Sample> m_samples;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
