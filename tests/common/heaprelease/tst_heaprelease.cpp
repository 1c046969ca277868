// What a viewer lets go of is freed on the release thread, never on the caller's, which does
// not wait for it; each release is counted once its pages went back.
#include "HeapRelease.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace HeapReleaseProbe {

// Tells on which thread it was destroyed.
struct Held
{
    explicit Held(std::atomic<std::thread::id> *where) : where(where) {}
    ~Held() { where->store(std::this_thread::get_id()); }
    std::atomic<std::thread::id> *where;
};

} // namespace HeapReleaseProbe

using namespace HeapReleaseProbe;

class TstHeapRelease : public QObject
{
    Q_OBJECT

private slots:
    void freedOnTheReleaseThread();
    void theCallerNeverWaits();
    void everyReleaseCounted();
};

void TstHeapRelease::freedOnTheReleaseThread()
{
    std::atomic<std::thread::id> where;
    const int before = HeapRelease::releases();
    {
        auto held = std::make_shared<Held>(&where);
        HeapRelease::later([held = std::move(held)] {});
    }
    QTRY_COMPARE(HeapRelease::releases(), before + 1);
    QVERIFY(where.load() != std::thread::id());
    QVERIFY(where.load() != std::this_thread::get_id());
}

void TstHeapRelease::theCallerNeverWaits()
{
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    const int before = HeapRelease::releases();
    QCOMPARE(HeapRelease::handedOver(), before);
    // The first release holds the thread until the test lets it go: the calls return all the
    // same, and nothing is counted before its turn.
    HeapRelease::later([gate] { gate.wait(); });
    HeapRelease::later([] {});
    QCOMPARE(HeapRelease::handedOver(), before + 2);
    QCOMPARE(HeapRelease::releases(), before);
    go.set_value();
    QTRY_COMPARE(HeapRelease::releases(), before + 2);
}

void TstHeapRelease::everyReleaseCounted()
{
    constexpr int kReleases = 64;
    std::atomic_int destroyed{0};
    const int before = HeapRelease::releases();
    for (int k = 0; k < kReleases; ++k) {
        auto count = std::shared_ptr<void>(nullptr, [&destroyed](void *) { ++destroyed; });
        HeapRelease::later([count = std::move(count)] {});
    }
    QTRY_COMPARE(HeapRelease::releases(), before + kReleases);
    QCOMPARE(destroyed.load(), kReleases);
}

QTEST_GUILESS_MAIN(TstHeapRelease)
#include "tst_heaprelease.moc"
