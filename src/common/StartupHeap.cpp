#include "StartupHeap.h"

#include "KVWindowThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// Enough for the windows and cells of a large session; what is never touched costs address
// space only.
constexpr int kRoom = 128 << 20;
// Faulted in ahead on a helper thread while the client opens its database and logs in, so that
// the GUI thread's first windows find their pages ready. What start-up does not use goes back
// when it settles.
constexpr std::uintptr_t kPrefault = std::uintptr_t(64) << 20;
// The allocator's own ceiling for serving blocks from the heap rather than from their own
// mappings: backing stores and picture buffers then come from the large-page room too.
constexpr int kOwnMappingFrom = 32 << 20;
constexpr int kSteadyTopPad = 128 << 10;

// The kernel gives large pages to a region that asks ("madvise") or to every one ("always");
// with "never" the request is taken and nothing comes of it.
bool largePagesOffered()
{
    std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "[never]") == nullptr;
}

std::atomic_bool g_tuned{false};
std::atomic_bool g_reserved{false};
std::atomic_int g_giveBacks{0};

// The prefault runs in large-page steps and stops when the start-up settles: pages it brought
// in after the room went back would be held for good, on a loaded machine tens of megabytes.
std::atomic_bool g_stopPrefault{false};
std::mutex g_prefaultMutex;
std::condition_variable g_prefaultEnded;
bool g_prefaulting = false;

void prefault(std::uintptr_t from, std::uintptr_t length)
{
    for (std::uintptr_t at = 0; at < length && !g_stopPrefault; at += kLargePage) {
        const std::uintptr_t step = std::min(kLargePage, length - at);
        if (madvise(reinterpret_cast<void *>(from + at), step, MADV_POPULATE_WRITE) != 0)
            break;
    }
    std::lock_guard<std::mutex> lock(g_prefaultMutex);
    g_prefaulting = false;
    g_prefaultEnded.notify_all();
}

// The housekeeping thread: gives the freed pages back every kGiveBackMs, off the window's
// thread (a give-back takes tens of milliseconds on a busy heap).
struct Housekeeping
{
    std::mutex mutex;
    std::condition_variable wake;
    // A thread runs while the generation it was started with is the current one: a stop moves
    // the generation on and never waits for a give-back under way (a trim waits on the heap).
    std::uint64_t generation = 0;
    bool running = false;
};

// Never destroyed: a process may end without stopping the thread.
Housekeeping &housekeeping()
{
    static auto *kept = new Housekeeping;
    return *kept;
}

void stopPrefault()
{
    g_stopPrefault = true;
    std::unique_lock<std::mutex> lock(g_prefaultMutex);
    g_prefaultEnded.wait(lock, [] { return !g_prefaulting; });
}
} // namespace

void StartupHeap::reserve()
{
    if (g_tuned.exchange(true))
        return;
    // The threads keep the allocator's own heaps: shared by fewer, the GUI thread waited on
    // their locks for the streams' threads while it built a restored session's cells.
    // The room has to stay whole until start-up is over: no trim below it.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, 2 * kRoom);
    mallopt(M_TOP_PAD, kRoom);
    auto *start = static_cast<char *>(sbrk(0));
    // A block below the mapping threshold grows the heap by itself plus the top pad.
    void *probe = std::malloc(16 << 20);
    std::free(probe);
    auto *end = static_cast<char *>(sbrk(0));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + kLargePage - 1)
                                & ~(kLargePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(kLargePage - 1);
    if (probe == nullptr || to <= from)
        return;
    // Where large pages are off the room just saves the heap's growth calls.
    g_reserved = largePagesOffered()
                 && madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0;
    // Writes nothing: the pages come in with their contents, whatever malloc has put there by
    // then. Where the kernel does not know the request, the GUI thread just takes the faults.
    const std::uintptr_t length = std::min(to - from, kPrefault);
    {
        std::lock_guard<std::mutex> lock(g_prefaultMutex);
        g_prefaulting = true;
    }
    std::thread(prefault, from, length).detach();
}

void StartupHeap::settle()
{
    if (!g_tuned.exchange(false))
        return;
    stopPrefault();
    KVWindowThread::offWindowThread("StartupHeap::settle");
    mallopt(M_TOP_PAD, kSteadyTopPad);
    // The one threshold of every heap: past it, a block freed into a heap's top gives that top
    // back at once. The GUI thread's heap goes back further below.
    mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
    malloc_trim(0);
}

void StartupHeap::giveBack()
{
    KVWindowThread::offWindowThread("StartupHeap::giveBack");
    // While the start-up room is kept, nothing goes back.
    if (g_tuned)
        return;
    // Every free page in the middle of every heap, and the first heap's top; the allocator
    // leaves the other heaps' tops to the threshold set at settle.
    malloc_trim(0);
    ++g_giveBacks;
}

int StartupHeap::giveBacks()
{
    return g_giveBacks;
}

void StartupHeap::startHousekeeping(int settleAfterMs)
{
    Housekeeping &h = housekeeping();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (h.running)
        return;
    h.running = true;
    const std::uint64_t mine = ++h.generation;
    std::thread([&h, mine, settleAfterMs] {
        const auto stopped = [&h, mine] { return h.generation != mine; };
        std::unique_lock<std::mutex> lock(h.mutex);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleAfterMs);
        if (h.wake.wait_until(lock, until, stopped))
            return;
        lock.unlock();
        settle();
        lock.lock();
        for (;;) {
            until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveBackMs);
            if (h.wake.wait_until(lock, until, stopped))
                return;
            lock.unlock();
            giveBack();
            lock.lock();
        }
    }).detach();
}

void StartupHeap::stopHousekeeping()
{
    Housekeeping &h = housekeeping();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!h.running)
            return;
        h.running = false;
        ++h.generation;
    }
    h.wake.notify_all();
}

bool StartupHeap::reserved()
{
    return g_reserved;
}
