#include "StartupHeap.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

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
} // namespace

class tst_StartupHeap : public QObject
{
    Q_OBJECT

private slots:
    void reservedRoomTakesFewFaults();
    void settleGivesTheRoomBack();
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

QTEST_APPLESS_MAIN(tst_StartupHeap)
#include "tst_startupheap.moc"
