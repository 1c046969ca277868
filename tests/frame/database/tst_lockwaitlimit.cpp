#include "DatabaseFaults.h"
#include "LogDbFixture.h"
#include "SqlFailure.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The longest a statement would wait for a lock now (a new holder made). The connections' busy
// handler decides it, so SQLite's own busy_timeout no longer tells it.
int lockWait()
{
    SqlConnection conn;
    return conn.isOpen() ? SqlConnection::lockWaitLeftMs() : -1;
}

} // namespace

// Closing bounds the wait for another program's lock on every thread's connection, also those
// opened long before with the ordinary wait.
class TstLockWaitLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_db.setUp()); }
    void cleanup()
    {
        SqlConnection::limitLockWaits(-1);
        SqlConnection::setBusyTimeout(5000);
        SqlConnection::closeThreadConnection();
    }

    void everyThreadWaitsOnlyUntilTheDeadline();
    void aWaitUnderWayEndsAtTheDeadline();
    void noLockWaitRefusesAtOnce();

private:
    LogDbFixture m_db;
};

void TstLockWaitLimit::everyThreadWaitsOnlyUntilTheDeadline()
{
    // A long ordinary wait, on this thread's connection and a worker's, both opened before.
    SqlConnection::setBusyTimeout(600000);
    SqlConnection::closeThreadConnection();
    QCOMPARE(lockWait(), 600000);
    QThread worker;
    QObject context;
    context.moveToThread(&worker);
    worker.start();
    const auto onWorker = [&context](auto work) {
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    };
    int workerWait = -1;
    onWorker([&] { workerWait = lockWait(); });
    QCOMPARE(workerWait, 600000);

    // The close begins: a few seconds at most, then nothing at all.
    SqlConnection::limitLockWaits(3000);
    QVERIFY(lockWait() <= 3000 && lockWait() >= 0);
    onWorker([&] { workerWait = lockWait(); });
    QVERIFY(workerWait <= 3000 && workerWait >= 0);
    SqlConnection::limitLockWaits(0);
    QCOMPARE(lockWait(), 0);

    // Another program's lock is then refused at once, as a lock, on both threads.
    DatabaseLock other(userDatabaseFileName());
    QVERIFY2(other.take(), qPrintable(other.error()));
    {
        SqlConnection conn;
        QVERIFY(!conn.query().exec(QStringLiteral("INSERT INTO TGroup (Name) VALUES ('x')")));
        QCOMPARE(sqlFailureOf(conn.query().lastError()), SqlFailure::Busy);
    }
    SqlFailure onWorkerFailure = SqlFailure::None;
    onWorker([&] {
        SqlConnection conn;
        conn.query().exec(QStringLiteral("INSERT INTO TGroup (Name) VALUES ('y')"));
        onWorkerFailure = sqlFailureOf(conn.query().lastError());
        SqlConnection::closeThreadConnection();
    });
    QCOMPARE(onWorkerFailure, SqlFailure::Busy);
    other.release();
    worker.quit();
    worker.wait();

    // Lifted, the ordinary wait is back.
    SqlConnection::limitLockWaits(-1);
    QCOMPARE(lockWait(), 600000);
}

// A statement already waiting for another program's lock with a long wait, when the deadline is
// set (a termination signal during a read at start, the close): it ends with the others.
void TstLockWaitLimit::aWaitUnderWayEndsAtTheDeadline()
{
    SqlConnection::setBusyTimeout(120000);
    DatabaseLock other(userDatabaseFileName());
    QVERIFY2(other.take(), qPrintable(other.error()));
    const quint64 waitsBefore = SqlConnection::lockWaitsBegun();
    std::atomic<bool> done{false};
    SqlFailure failure = SqlFailure::None;
    std::thread worker([&] {
        {
            SqlConnection conn;
            conn.query().exec(QStringLiteral("INSERT INTO TGroup (Name) VALUES ('w')"));
            failure = sqlFailureOf(conn.query().lastError());
        }
        SqlConnection::closeThreadConnection();
        done = true;
    });
    // A failed check must not leave the worker in its long wait: joining it would take minutes,
    // and a thread still joinable at the end of the scope aborts the run.
    const auto joinWorker = qScopeGuard([&] {
        other.release();
        worker.join();
    });
    // Only the worker meets the lock, so a wait begun is the worker's, now under way.
    QVERIFY(QTest::qWaitFor([&] { return SqlConnection::lockWaitsBegun() > waitsBefore; },
                            30000));
    QVERIFY(!done);
    QElapsedTimer sinceDeadline;
    sinceDeadline.start();
    SqlConnection::limitLockWaits(100);
    // Generous against a loaded machine, far below the wait the worker began with.
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 30000);
    qInfo("seconds from the deadline to the end of the wait: %.2f",
          double(sinceDeadline.elapsed()) / 1000.0);
    QVERIFY2(ended, "the wait under way went on past the deadline");
    QCOMPARE(failure, SqlFailure::Busy);
}

// A read the GUI thread makes without waiting (the group tree read again) meets another
// program's lock: refused at once, as a lock, however long the busy timeout; after the scope the
// thread waits as before.
void TstLockWaitLimit::noLockWaitRefusesAtOnce()
{
    SqlConnection::setBusyTimeout(120000);
    SqlConnection::closeThreadConnection();
    DatabaseLock other(userDatabaseFileName());
    QVERIFY2(other.take(), qPrintable(other.error()));
    QElapsedTimer refused;
    refused.start();
    {
        SqlConnection::NoLockWait noWait;
        SqlConnection conn;
        QVERIFY(!conn.query().exec(QStringLiteral("SELECT COUNT(*) FROM TGroup")));
        QCOMPARE(sqlFailureOf(conn.query().lastError()), SqlFailure::Busy);
    }
    // Generous: refused at once means far below the busy timeout.
    QVERIFY2(refused.elapsed() < 30000, qPrintable(QString::number(refused.elapsed())));
    QCOMPARE(SqlConnection::lockWaitLeftMs(), 120000);
}

QTEST_GUILESS_MAIN(TstLockWaitLimit)
#include "tst_lockwaitlimit.moc"
