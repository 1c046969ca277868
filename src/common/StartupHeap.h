#pragma once

// At start the client builds its windows, pages and cells in one burst: tens of megabytes of
// fresh heap on the GUI thread. Each fresh page is a fault, and on a virtual machine a fault
// leaves the guest: a restore of four 64-cell windows spent a third of its time there. The
// heap's start-up room is therefore taken in one piece and backed by large pages, which cuts
// the faults about tenfold. Once the start-up is over, the heap gives back the room it did not
// need and keeps steady thresholds: blocks up to 32 MB come from the heaps, and each heap keeps
// under kKeptAtTop free at its top. Threads keep the allocator's own heaps (one for each thread
// at a time, up to eight a processor), and the pages of freed blocks in all of them go back to
// the system every few seconds, on a thread of its own: a give-back takes tens of milliseconds
// on a busy heap and never runs on the window's thread.
class StartupHeap
{
public:
    // First thing in main, before any window exists. Does nothing where the system offers no
    // large pages for the asking; the heap then works as before.
    static void reserve();
    // When the start-up burst is over. Does nothing without reserve(), or a second time.
    static void settle();
    // What a settled heap keeps free at its top: past it, a freed block at the top sends the
    // top back to the system. The same for every thread's heap, whose top only this gives
    // back: at 32 MB a heap, a client whose devices keep dropping held some ten megabytes more
    // after minutes and was still growing.
    static constexpr int kKeptAtTop = 1 << 20;
    // Hands the pages of freed blocks back to the system, in every thread's heap. The
    // allocator keeps the free memory of each thread's heap for that thread's next blocks; a
    // client whose streams keep stopping and starting (devices dropping and coming back)
    // leaves them on ever other threads and places, and its resident memory would grow for
    // weeks without a byte more in use.
    static void giveBack();
    static constexpr int kGiveBackMs = 5000;
    // The give-backs done since the process started (tests).
    static int giveBacks();
    // The thread that settles the heap `settleAfterMs` from now and then gives back every
    // kGiveBackMs. A second start while it runs does nothing.
    static void startHousekeeping(int settleAfterMs);
    // Tells that thread to end and waits for nothing (a give-back under way ends by itself).
    static void stopHousekeeping();
    // Whether reserve() got large pages for the heap.
    static bool reserved();
};
