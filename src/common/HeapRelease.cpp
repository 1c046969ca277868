/*
 * Passes callables through a locked queue to one detached thread, which runs and destroys each,
 * then gives the freed pages back once the queue was found empty. The counters are atomic, so they
 * are read without the lock.
 */
#include "HeapRelease.h"

#include "StartupHeap.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct ReleaseQueue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> owners;
    bool started = false;
    std::atomic_int handed{0};
    std::atomic_int done{0};
};

// Never destroyed, and its thread never joined: a process ends without waiting for a release.
ReleaseQueue &queue()
{
    static auto *kept = new ReleaseQueue;
    return *kept;
}

void serve(ReleaseQueue &q)
{
    std::unique_lock<std::mutex> lock(q.mutex);
    int freed = 0;
    for (;;) {
        q.wake.wait(lock, [&q] { return !q.owners.empty(); });
        std::function<void()> owner = std::move(q.owners.front());
        q.owners.pop_front();
        const bool last = q.owners.empty();
        // Unlocked while the owner runs, so that later() never waits for a release.
        lock.unlock();
        owner();
        // Destroys what the owner captured now; kept until the next round, it would outlast the
        // give-back.
        owner = nullptr;
        ++freed;
        // One give-back for the releases handed over together.
        if (last) {
            StartupHeap::giveBack();
            q.done += freed;
            freed = 0;
        }
        lock.lock();
    }
}

} // namespace

void HeapRelease::later(std::function<void()> owner)
{
    ReleaseQueue &q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.owners.push_back(std::move(owner));
        ++q.handed;
        // Tested under the lock, so two callers cannot both start a thread.
        if (!q.started) {
            q.started = true;
            std::thread([&q] { serve(q); }).detach();
        }
    }
    q.wake.notify_one();
}

int HeapRelease::handedOver()
{
    return queue().handed;
}

int HeapRelease::releases()
{
    return queue().done;
}
