#pragma once

#include <functional>

// What the window's thread lets go of when a viewer closes or takes another file (a log's text,
// tens of megabytes) is freed on a thread of its own, and the pages it freed then go back to the
// system: freeing and trimming take as long as the memory is large, and the allocator keeps
// freed pages for the next blocks of the thread that freed them, so a closed viewer's memory
// would otherwise stay with the process.
namespace HeapRelease {

// Hands `owner` to the release thread, which runs it (an owner moves what it holds into a local
// of its own there) and destroys it, then gives the freed pages back (StartupHeap::giveBack).
// Never waits: the caller's thread neither frees nor trims.
void later(std::function<void()> owner);

// The releases handed over since the process started, and those done, each counted once its
// pages went back (tests and benchmarks wait on them).
int handedOver();
int releases();

} // namespace HeapRelease
