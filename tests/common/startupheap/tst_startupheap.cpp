#include "StartupHeap.h"

#include <QTest>

#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/resource.h>

namespace {
long threadFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Touches a fresh block the size of a few backing stores and returns the faults it took.
long faultsToTouch(size_t bytes)
{
    const long before = threadFaults();
    auto *block = static_cast<char *>(std::malloc(bytes));
    std::memset(block, 1, bytes);
    const long faults = threadFaults() - before;
    std::free(block);
    return faults;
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
    if (!StartupHeap::reserved())
        QSKIP("this system gives no large pages on request");
    // 16 MB in 4 KB pages is 4096 faults; in 2 MB pages, a handful.
    const long faults = faultsToTouch(16 << 20);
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
