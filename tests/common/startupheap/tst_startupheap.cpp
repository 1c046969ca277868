#include "StartupHeap.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
long threadFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Large pages (kB) the process holds now.
long largePagesKb()
{
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("AnonHugePages:"))
            return line.mid(14).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Whether the kernel gives a region that asks for large pages any now: a machine can have
// them on and still be out of them.
bool largePagesAvailable()
{
    constexpr size_t size = 8 << 20;
    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return false;
    const long before = largePagesKb();
    const bool asked = madvise(map, size, MADV_HUGEPAGE) == 0;
    std::memset(map, 1, size);
    const bool got = asked && largePagesKb() > before;
    munmap(map, size);
    return got;
}
// Pages of [from, to) the process holds in memory, whole pages inside the range only.
long residentPages(const char *from, const char *to)
{
    const long page = sysconf(_SC_PAGESIZE);
    const auto start = (reinterpret_cast<quintptr>(from) + page - 1) & ~quintptr(page - 1);
    const auto end = reinterpret_cast<quintptr>(to) & ~quintptr(page - 1);
    if (end <= start)
        return 0;
    std::vector<unsigned char> in((end - start) / page);
    if (mincore(reinterpret_cast<void *>(start), end - start, in.data()) != 0)
        return -1;
    long n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

long wholePages(const char *from, const char *to)
{
    const long page = sysconf(_SC_PAGESIZE);
    return (reinterpret_cast<quintptr>(to) & ~quintptr(page - 1)) / page
           - ((reinterpret_cast<quintptr>(from) + page - 1) & ~quintptr(page - 1)) / page;
}
} // namespace

class tst_StartupHeap : public QObject
{
    Q_OBJECT

private slots:
    void reservedRoomTakesFewFaults();
    void settleGivesTheRoomBack();
    void freedPagesOfManyThreadsGoBack();
};

void tst_StartupHeap::reservedRoomTakesFewFaults()
{
    StartupHeap::reserve();
    StartupHeap::reserve(); // a second call changes nothing
    if (!StartupHeap::reserved() || !largePagesAvailable())
        QSKIP("this machine gives no large pages now");
    // 16 MB in 4 KB pages is 4096 faults; in 2 MB pages, a handful.
    const long before = threadFaults();
    auto *block = static_cast<char *>(std::malloc(16 << 20));
    std::memset(block, 1, 16 << 20);
    const long faults = threadFaults() - before;
    std::free(block);
    QVERIFY2(faults < 400, qPrintable(QString::number(faults)));
}

void tst_StartupHeap::settleGivesTheRoomBack()
{
    StartupHeap::reserve();
    const size_t heldBefore = mallinfo2().arena;
    StartupHeap::settle();
    StartupHeap::settle();
    const size_t heldAfter = mallinfo2().arena;
    // The room (over 100 MB where the heap could grow in one piece) goes back once unused.
    if (heldBefore > (100u << 20)) {
        QVERIFY2(heldAfter + (64u << 20) < heldBefore,
                 qPrintable(QStringLiteral("%1 -> %2").arg(heldBefore).arg(heldAfter)));
    }
    // The allocator works on as usual.
    void *p = std::malloc(1 << 20);
    QVERIFY(p);
    std::free(p);
}

// Streams that stop and start again (a device dropping and coming back) free their buffers on
// threads of their own, in the middle of each thread's heap, behind blocks that live on. Round
// after round of that, the freed pages are held by none once given back.
void tst_StartupHeap::freedPagesOfManyThreadsGoBack()
{
    StartupHeap::settle();               // the steady state, whatever ran before
    constexpr int rounds = 12;
    constexpr int threads = 4;
    constexpr int blocks = 48;
    constexpr size_t blockSize = 64 << 10; // below the allocator's own-mapping threshold
    struct Freed
    {
        const char *from;
        const char *to;
    };
    std::vector<Freed> freed;
    std::vector<void *> livingOn;
    std::mutex mutex;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t) {
            running.emplace_back([&] {
                std::vector<char *> buffers;
                for (int b = 0; b < blocks; ++b) {
                    auto *p = static_cast<char *>(std::malloc(blockSize));
                    std::memset(p, 1, blockSize);
                    buffers.push_back(p);
                }
                // What the stream leaves behind, after its buffers: they are freed in the
                // middle of the thread's heap.
                void *kept = std::malloc(blockSize);
                std::memset(kept, 1, blockSize);
                std::lock_guard<std::mutex> lock(mutex);
                livingOn.push_back(kept);
                for (char *p : buffers) {
                    freed.push_back({p, p + blockSize});
                    std::free(p);
                }
            });
        }
        for (std::thread &t : running)
            t.join();
    }
    StartupHeap::giveBack();
    long resident = 0;
    long pages = 0;
    for (const Freed &f : freed) {
        resident += residentPages(f.from, f.to);
        pages += wholePages(f.from, f.to);
    }
    for (void *p : livingOn)
        std::free(p);
    QVERIFY(pages > 0);
    // The pages a later round's buffers and kept blocks landed on again stay.
    QVERIFY2(resident * 20 < pages, qPrintable(QStringLiteral("%1 of %2 pages held")
                                                   .arg(resident).arg(pages)));
}

QTEST_APPLESS_MAIN(tst_StartupHeap)
#include "tst_startupheap.moc"
