#include "StartupHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// Enough for the windows and cells of a large session; what is never touched costs address
// space only.
constexpr int kRoom = 128 << 20;
// The allocator's own ceiling for serving blocks from the heap rather than from their own
// mappings: backing stores and picture buffers then come from the large-page room too.
constexpr int kOwnMappingFrom = 32 << 20;
// Kept at the heap's top after the start-up before the rest goes back to the system: a
// full-screen backing store and a few pictures, so that a steady client does not trim and
// regrow on every window resize.
constexpr int kSteadyTrim = 32 << 20;
constexpr int kSteadyTopPad = 128 << 10;

std::atomic_bool g_tuned{false};
std::atomic_bool g_reserved{false};
} // namespace

void StartupHeap::reserve()
{
    if (g_tuned.exchange(true))
        return;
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
    // Refused where large pages are off: the room then just saves the heap's growth calls.
    g_reserved = madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0;
}

void StartupHeap::settle()
{
    if (!g_tuned.exchange(false))
        return;
    mallopt(M_TOP_PAD, kSteadyTopPad);
    mallopt(M_TRIM_THRESHOLD, kSteadyTrim);
    malloc_trim(0);
}

bool StartupHeap::reserved()
{
    return g_reserved;
}
