#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The bounded set of threads that decodes every windowed live stream of the process. Unlike a
// general pool it does not hand each job to a thread of its own at once: a job waits for a
// busy thread while the queue holds less work than that thread clears in 10 ms (a decode job
// lasts a fraction of a millisecond), and another thread is woken only past that. A grid of
// 64 cells then decodes on one or two threads that stay warm instead of on every core at once,
// which cost 7% more per picture on an 8-core virtual machine. Jobs must be short: one that
// runs for long holds its thread, and the queue wakes others only as it grows.
class KVDecodePool
{
public:
    explicit KVDecodePool(int maxThreads);
    ~KVDecodePool();
    KVDecodePool(const KVDecodePool&) = delete;
    KVDecodePool& operator=(const KVDecodePool&) = delete;

    // The process's pool: as many threads as the machine has cores, 2 to 16.
    static KVDecodePool* instance();

    void start(std::function<void()> job);
    int maxThreadCount() const { return m_max; }
    // Threads started so far; they are never more than maxThreadCount().
    int threadCount() const;
    // Jobs running now and jobs waiting for a thread.
    int activeJobCount() const;
    int queuedJobCount() const;

private:
    struct Sleeper
    {
        std::condition_variable wake;
        bool woken = false;
    };
    void work();

    const int m_max;
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    // The threads asleep, the last to fall asleep on top: it is the one woken, so that a light
    // load keeps going to the same thread with its caches still warm.
    std::vector<Sleeper*> m_sleepers;
    int m_running = 0;
    // Sleepers told to wake that have not woken yet: counted as running, so that two jobs
    // queued in a row do not wake two threads for the one that is coming.
    int m_waking = 0;
    bool m_quit = false;
    // How long a job takes, a running average; a fresh pool assumes a decoder being opened.
    long long m_jobUs = 2000;
};
