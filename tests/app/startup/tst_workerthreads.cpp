#include "SelfChild.h"
#include "WorkerThreadSet.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

class Worker : public QObject
{
    Q_OBJECT
public:
    QAtomicPointer<QThread> startedOn;
    QAtomicPointer<QThread> quitOn;
    QSemaphore *blockQuit = nullptr;

public slots:
    void doWork()
    {
        startedOn = QThread::currentThread();
        emit started();
    }
    void wmQuit()
    {
        if (blockQuit)
            blockQuit->acquire();
        quitOn = QThread::currentThread();
    }

signals:
    void started();
};

namespace {
QSemaphore *g_gateOnWaitSaid = nullptr;

void releaseGateOnWaitSaid(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_gateOnWaitSaid && message.contains(QLatin1String("the end waits for it")))
        g_gateOnWaitSaid->release();
}
} // namespace

class TstWorkerThreads : public QObject
{
    Q_OBJECT

private slots:
    void startAndQuitRunOnTheWorkersThread();
    void busyWorkerDoesNotHoldUpTheQuit();
    void workerOfAnotherThreadIsNotMovedAgain();
    void stoppedThreadsAreJoinedAndWorkersComeBack();
    void aThreadStuckAtTheStopIsJoinedLast();
    void aThreadThatNeverReturnsEndsTheProcessWhole();
};

void TstWorkerThreads::startAndQuitRunOnTheWorkersThread()
{
    WorkerThreadSet set;
    auto *a = new Worker;
    auto *b = new Worker;
    QSignalSpy startedA(a, &Worker::started);
    QSignalSpy startedB(b, &Worker::started);
    QVERIFY(set.addWorker(a, "doWork", "wmQuit"));
    QVERIFY(set.addWorker(b, "doWork", "wmQuit"));
    QVERIFY(startedA.count() == 1 || startedA.wait(kTestWaitMs));
    QVERIFY(startedB.count() == 1 || startedB.wait(kTestWaitMs));

    const QList<QThread *> threads = set.threads();
    QCOMPARE(threads.size(), 2);
    QCOMPARE(a->startedOn.loadAcquire(), threads[0]);
    QCOMPARE(b->startedOn.loadAcquire(), threads[1]);
    QVERIFY(threads[0] != QThread::currentThread());

    QVERIFY(set.quitAll(10000));
    // The quit slots have returned by now, each on its worker's thread.
    QCOMPARE(a->quitOn.loadAcquire(), threads[0]);
    QCOMPARE(b->quitOn.loadAcquire(), threads[1]);

    for (QThread *t : threads) {
        t->quit();
        QVERIFY(t->wait(10000));
        delete t;
    }
}

void TstWorkerThreads::busyWorkerDoesNotHoldUpTheQuit()
{
    WorkerThreadSet set;
    QSemaphore gate;
    auto *stuck = new Worker;
    stuck->blockQuit = &gate;
    auto *fine = new Worker;
    QVERIFY(set.addWorker(stuck, "doWork", "wmQuit"));
    QVERIFY(set.addWorker(fine, "doWork", "wmQuit"));

    QVERIFY(!set.quitAll(200));
    // The well-behaved worker was still asked and answered.
    QTRY_VERIFY(fine->quitOn.loadAcquire() != nullptr);

    gate.release();
    QTRY_VERIFY(stuck->quitOn.loadAcquire() != nullptr);
    for (QThread *t : set.threads()) {
        t->quit();
        QVERIFY(t->wait(10000));
        delete t;
    }
}

void TstWorkerThreads::workerOfAnotherThreadIsNotMovedAgain()
{
    WorkerThreadSet first;
    auto *w = new Worker;
    QVERIFY(first.addWorker(w, "doWork", "wmQuit"));
    WorkerThreadSet second;
    QVERIFY(!second.addWorker(w, "doWork", "wmQuit"));
    QVERIFY(second.threads().isEmpty());
    QVERIFY(!second.addWorker(nullptr, "doWork", "wmQuit"));
    QVERIFY(second.quitAll(1000));
    for (QThread *t : first.threads()) {
        t->quit();
        QVERIFY(t->wait(10000));
        delete t;
    }
}

void TstWorkerThreads::stoppedThreadsAreJoinedAndWorkersComeBack()
{
    auto *set = new WorkerThreadSet;
    auto *a = new Worker;
    auto *b = new Worker;
    QSignalSpy startedB(b, &Worker::started);
    QVERIFY(set->addWorker(a, "doWork", "wmQuit"));
    QVERIFY(set->addWorker(b, "doWork", "wmQuit"));
    QVERIFY(startedB.count() == 1 || startedB.wait(kTestWaitMs));
    const QPointer<QThread> threadA = set->threads().at(0);
    const QPointer<QThread> threadB = set->threads().at(1);
    QVERIFY(set->quitAll(10000));
    QCOMPARE(a->quitOn.loadAcquire(), threadA.data());
    a->quitOn = nullptr;

    // The end of the set ends its threads and waits for them: nothing of the workers runs
    // anywhere but here afterwards, and quitAll's slots are not run a second time.
    delete set;
    QVERIFY(!threadA);
    QVERIFY(!threadB);
    QCOMPARE(a->thread(), QThread::currentThread());
    QCOMPARE(b->thread(), QThread::currentThread());
    QCOMPARE(a->quitOn.loadAcquire(), nullptr);
    QVERIFY(b->quitOn.loadAcquire() != nullptr);
    delete a;
    delete b;
}

void TstWorkerThreads::aThreadStuckAtTheStopIsJoinedLast()
{
    QSemaphore gate;
    auto *stuck = new Worker;
    stuck->blockQuit = &gate;
    QPointer<QThread> thread;
    {
        WorkerThreadSet set;
        QVERIFY(set.addWorker(stuck, "doWork", "wmQuit"));
        thread = set.threads().first();
        QVERIFY(!set.stopAll(200));
        QVERIFY(thread && thread->isRunning());
    }
    // Still stuck past the wait: the end says so and goes on waiting, for the process's
    // teardown would pull what the thread uses from under it. The worker is let go once the
    // end has said it waits.
    g_gateOnWaitSaid = &gate;
    const QtMessageHandler previous = qInstallMessageHandler(releaseGateOnWaitSaid);
    const bool inTime = WorkerThreadSet::joinLeftovers(100);
    qInstallMessageHandler(previous);
    g_gateOnWaitSaid = nullptr;
    QVERIFY(!inTime);
    QVERIFY(!thread);
    QCOMPARE(stuck->thread(), QThread::currentThread());
    delete stuck;
    QVERIFY(WorkerThreadSet::joinLeftovers(100));
}

namespace {
const char kStuckChild[] = "VEXA_STUCK_WORKER_CHILD";
constexpr int kStuckExitCode = 42;

// The child: a worker stuck in a call that never returns (a drive or a device that stopped
// answering), its set stopped and the end waiting for it.
int runStuckChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QSemaphore never;
    auto *stuck = new Worker;
    stuck->blockQuit = &never;
    {
        WorkerThreadSet set;
        if (!set.addWorker(stuck, "doWork", "wmQuit") || set.stopAll(100))
            return 1;
    }
    WorkerThreadSet::joinLeftovers(100, 1000, kStuckExitCode);
    // Reached only if the thread had ended: it never does.
    return 2;
}
} // namespace

// A thread that never comes back from its call keeps the end waiting only so long: the process
// then ends at once, through no teardown (nothing the thread uses is destroyed under it), and
// says so. Before, it waited without end, holding the profile's lock and a socket that takes a
// second start's call and never answers it.
void TstWorkerThreads::aThreadThatNeverReturnsEndsTheProcessWhole()
{
    const SelfChild child = SelfChild::run(kStuckChild, __FILE__);
    QVERIFY(child.started);
    const QByteArray err = child.err;
    QVERIFY2(child.ended, err.right(2000).constData());
    QCOMPARE(child.status, QProcess::NormalExit);
    QCOMPARE(child.exitCode, kStuckExitCode);
    QVERIFY2(err.contains("the end waits for it"), err.right(2000).constData());
    QVERIFY2(err.contains("the process ends without its teardown"), err.right(2000).constData());
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(kStuckChild))
        return runStuckChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstWorkerThreads test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workerthreads.moc"
