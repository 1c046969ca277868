#include "KVDecodePool.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

class tst_DecodePool : public QObject
{
    Q_OBJECT

private slots:
    void steadyShortJobsKeepOneThread();
    void backlogWakesMoreThreadsUpToTheBound();
    void everyJobRunsOnce();
};

void tst_DecodePool::steadyShortJobsKeepOneThread()
{
    KVDecodePool pool(8);
    // Pictures one after another, each decoded before the next comes: one warm thread.
    for (int i = 0; i < 50; ++i) {
        QSemaphore done;
        pool.start([&done]() { done.release(); });
        QVERIFY(done.tryAcquire(1, 5000));
    }
    QCOMPARE(pool.threadCount(), 1);
}

void tst_DecodePool::backlogWakesMoreThreadsUpToTheBound()
{
    KVDecodePool pool(3);
    // Far more queued work than one thread clears in 10 ms: more threads, never past the bound.
    auto release = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    for (int i = 0; i < 40; ++i) {
        pool.start([release, started]() {
            started->release();
            release->acquire();
        });
    }
    QVERIFY(started->tryAcquire(3, 5000));
    QCOMPARE(pool.threadCount(), 3);
    QCOMPARE(pool.activeJobCount(), 3);
    QCOMPARE(pool.queuedJobCount(), 37);
    release->release(40);
    QVERIFY(started->tryAcquire(37, 5000));
}

void tst_DecodePool::everyJobRunsOnce()
{
    std::atomic<int> runs{0};
    {
        KVDecodePool pool(4);
        // From several threads at once, as streams queue their pictures.
        std::thread feeders[4];
        for (std::thread &t : feeders) {
            t = std::thread([&pool, &runs]() {
                for (int i = 0; i < 500; ++i)
                    pool.start([&runs]() { runs.fetch_add(1); });
            });
        }
        for (std::thread &t : feeders)
            t.join();
        QTRY_COMPARE(runs.load(), 2000);
        QVERIFY(pool.threadCount() <= 4);
    }
    // The pool's end waits for its threads; nothing ran twice.
    QCOMPARE(runs.load(), 2000);
}

QTEST_APPLESS_MAIN(tst_DecodePool)
#include "tst_decodepool.moc"
