#include "StartupHeap.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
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
// The heaps the allocator has made for the process's threads so far.
int heapCount()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    const int n = QByteArray(text, int(size)).count("<heap nr=");
    std::free(text);
    return n;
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
// threads of their own, in the middle of a heap behind blocks that live on and at its top.
// Round after round of that, the freed pages are held by no heap once given back.
// Runs as the client does, before any other thread of the process exists: a test program's
// watchdog thread has made a heap of its own before any test starts. Each round's threads are
// all alive before any of them allocates, so each has a heap of its own and no block's place
// depends on how the threads happen to run.
namespace {
constexpr char kChurnChild[] = "VEXA_STARTUP_HEAP_CHURN";
constexpr int kChurnThreads = 4;

void churnAndReport()
{
    // The client's start and steady state.
    StartupHeap::reserve();
    StartupHeap::settle();
    constexpr int rounds = 12;
    // Each thread's buffers far more than a heap keeps at its top.
    constexpr int blocks = 192;
    constexpr size_t blockSize = 64 << 10; // below the allocator's own-mapping threshold
    struct Freed
    {
        const char *from;
        const char *to;
    };
    // Made here, on the main thread's heap: nothing the threads do moves them.
    std::vector<Freed> freed;
    freed.reserve(size_t(rounds * kChurnThreads * blocks));
    std::vector<void *> livingOn;
    livingOn.reserve(size_t(rounds * kChurnThreads));
    std::mutex mutex;
    for (int round = 0; round < rounds; ++round) {
        std::mutex startMutex;
        std::condition_variable allIn;
        int in = 0;
        std::vector<std::thread> running;
        for (int t = 0; t < kChurnThreads; ++t) {
            running.emplace_back([&] {
                // The thread's first block takes it a heap; the others' are taken by then.
                void *first = std::malloc(16);
                {
                    std::unique_lock<std::mutex> lock(startMutex);
                    ++in;
                    allIn.notify_all();
                    allIn.wait(lock, [&] { return in == kChurnThreads; });
                }
                std::free(first);
                std::vector<char *> buffers;
                buffers.reserve(blocks);
                for (int b = 0; b < blocks; ++b) {
                    // Half the stream's buffers before what it leaves behind, half after: freed,
                    // those lie in the middle of the thread's heap, these at its top.
                    if (b == blocks / 2) {
                        void *kept = std::malloc(blockSize);
                        std::memset(kept, 1, blockSize);
                        std::lock_guard<std::mutex> lock(mutex);
                        livingOn.push_back(kept);
                    }
                    auto *p = static_cast<char *>(std::malloc(blockSize));
                    std::memset(p, 1, blockSize);
                    buffers.push_back(p);
                }
                std::lock_guard<std::mutex> lock(mutex);
                for (char *p : buffers) {
                    freed.push_back({p, p + blockSize});
                    std::free(p);
                }
            });
        }
        for (std::thread &t : running)
            t.join();
    }
    const int heaps = heapCount();
    StartupHeap::giveBack();
    // Each page once, without those the blocks that live on hold now.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    std::set<uintptr_t> pages;
    for (const Freed &f : freed) {
        const uintptr_t from = (reinterpret_cast<uintptr_t>(f.from) + page - 1) & ~(page - 1);
        for (uintptr_t p = from; p + page <= reinterpret_cast<uintptr_t>(f.to); p += page)
            pages.insert(p);
    }
    for (void *kept : livingOn) {
        const uintptr_t from = reinterpret_cast<uintptr_t>(kept) & ~(page - 1);
        for (uintptr_t p = from; p < reinterpret_cast<uintptr_t>(kept) + blockSize + page;
             p += page)
            pages.erase(p);
    }
    long resident = 0;
    for (uintptr_t p : pages) {
        unsigned char in = 0;
        if (mincore(reinterpret_cast<void *>(p), size_t(page), &in) == 0)
            resident += in & 1;
    }
    std::printf("%d %ld %zu\n", heaps, resident, pages.size());
    std::fflush(stdout);
}

// Before main, in the child the test starts: no thread of the test program exists yet.
const bool g_churnChild = [] {
    if (std::getenv(kChurnChild) == nullptr)
        return false;
    churnAndReport();
    _exit(0);
}();
} // namespace

void tst_StartupHeap::freedPagesOfManyThreadsGoBack()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChurnChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("/proc/self/exe"), {});
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(figures.size(), 3);
    const int heaps = figures.at(0).toInt();
    const long resident = figures.at(1).toLong();
    const long pages = figures.at(2).toLong();
    // Each thread had a heap of its own, beside the main thread's.
    QCOMPARE(heaps, kChurnThreads + 1);
    const long page = sysconf(_SC_PAGESIZE);
    QVERIFY(pages > long(kChurnThreads) * 8 * StartupHeap::kKeptAtTop / page);
    // Each heap may keep its free top up to the steady size, and a page a free block's header
    // or the allocator's own list was written on; nothing else of what was freed stays.
    const long kept = heaps * (StartupHeap::kKeptAtTop / page + 16);
    QVERIFY2(resident <= kept, qPrintable(QStringLiteral("%1 of %2 pages held, %3 may be")
                                              .arg(resident).arg(pages).arg(kept)));
}

QTEST_APPLESS_MAIN(tst_StartupHeap)
#include "tst_startupheap.moc"
