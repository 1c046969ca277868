#include "StartupHeap.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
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
// Kept at the heap's top after the start-up before the rest goes back to the system: a
// full-screen backing store and a few pictures, so that a steady client does not trim and
// regrow on every window resize.
constexpr int kSteadyTrim = 32 << 20;
constexpr int kSteadyTopPad = 128 << 10;
// Threads share two heaps (the allocator's default is eight a processor): with one, the GUI
// thread waited on the heap's lock for the streams' threads while it built a restored session's
// cells. The allocator hands the free top of the second heap back only when a block is freed
// into it while the trim threshold is below that top, never on asking: its keeper (below) frees
// one there at each give-back, under a threshold lowered for the moment.
constexpr int kHeaps = 2;
// What the keeper takes and frees: above the size whose free makes the allocator look at its
// heap's top, below the own-mapping threshold.
constexpr size_t kKeeperBlock = 256 << 10;
// The trim threshold and top pad while the keeper frees its block: the second heap's whole free
// top goes back.
constexpr int kGiveBackTrim = 0;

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

// Where the first heap lies: it grows from here by moving the program break; the second heap
// is a mapping of its own elsewhere.
std::atomic<std::uintptr_t> g_firstHeapStart{0};

bool inFirstHeap(const void *block)
{
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = g_firstHeapStart.load();
    return from != 0 && at >= from && at < reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// A thread that keeps the second heap as its own for the process's life, so that a block can
// be freed into that heap when its top is to go back. Taken once the start-up has settled: a
// thread holding the second heap from the start slowed the start-up's burst on the GUI thread
// by half. A new thread is given a heap in turn; one given the first heap ends and another is
// tried.
class HeapKeeper
{
public:
    static HeapKeeper *start()
    {
        for (int attempt = 0; attempt < kKeeperAttempts; ++attempt) {
            auto *keeper = new HeapKeeper; // kept, it lives as long as the process
            std::thread([keeper] { keeper->run(); }).detach();
            std::unique_lock<std::mutex> lock(keeper->m_mutex);
            keeper->m_changed.wait(lock, [keeper] { return keeper->m_state != Starting; });
            if (keeper->m_state == Keeping)
                return keeper;
            lock.unlock();
            keeper->m_ended.wait();
            delete keeper;
        }
        return nullptr;
    }

    // Frees a block into the second heap, which then trims its top to the threshold of now.
    void freeIntoHeap()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned asked = ++m_asked;
        m_changed.notify_all();
        m_changed.wait(lock, [this, asked] { return m_done >= asked; });
    }

private:
    enum State { Starting, Keeping, Leaving };

    void run()
    {
        // Its first block tells which heap the thread was given.
        void *first = std::malloc(kKeeperBlock);
        const bool second = first && !inFirstHeap(first);
        std::free(first);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_state = second ? Keeping : Leaving;
        m_changed.notify_all();
        if (!second) {
            lock.unlock();
            m_endedPromise.set_value();
            return;
        }
        for (;;) {
            m_changed.wait(lock, [this] { return m_asked > m_done; });
            const unsigned asked = m_asked;
            lock.unlock();
            void *block = std::malloc(kKeeperBlock);
            std::free(block);
            lock.lock();
            m_done = asked;
            m_changed.notify_all();
        }
    }

    static constexpr int kKeeperAttempts = 8;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::promise<void> m_endedPromise;
    std::future<void> m_ended = m_endedPromise.get_future();
    State m_state = Starting;
    unsigned m_asked = 0;
    unsigned m_done = 0;
};

std::atomic<HeapKeeper *> g_keeper{nullptr};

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
    // Threads share one heap, set before any thread exists: with a heap each, the free
    // memory a thread's stopped streams leave stays with that thread, and a client whose
    // devices keep dropping and coming back spreads its buffers over ever more of them.
    mallopt(M_ARENA_MAX, kHeaps);
    // The room has to stay whole until start-up is over: no trim below it.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, 2 * kRoom);
    mallopt(M_TOP_PAD, kRoom);
    auto *start = static_cast<char *>(sbrk(0));
    g_firstHeapStart = reinterpret_cast<std::uintptr_t>(start);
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
    mallopt(M_TOP_PAD, kSteadyTopPad);
    mallopt(M_TRIM_THRESHOLD, kSteadyTrim);
    malloc_trim(0);
    g_keeper = HeapKeeper::start();
}

void StartupHeap::giveBack()
{
    // While the start-up room is kept, nothing goes back.
    if (g_tuned)
        return;
    // Every free page in the middle of both heaps, and the first heap's top.
    malloc_trim(0);
    // The second heap's top, which asking does not reach.
    if (HeapKeeper *keeper = g_keeper.load()) {
        mallopt(M_TRIM_THRESHOLD, kGiveBackTrim);
        mallopt(M_TOP_PAD, kGiveBackTrim);
        keeper->freeIntoHeap();
        mallopt(M_TOP_PAD, kSteadyTopPad);
        mallopt(M_TRIM_THRESHOLD, kSteadyTrim);
    }
}

bool StartupHeap::reserved()
{
    return g_reserved;
}
