#include "DatabaseFaults.h"
#include "LogDbFixture.h"
#include "SqlFailure.h"

#include <QtTest>

namespace {

// The lock wait of the calling thread's connection, as SQLite has it now (a new holder made).
int lockWait()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout")) || !q.next())
        return -1;
    return q.value(0).toInt();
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

QTEST_GUILESS_MAIN(TstLockWaitLimit)
#include "tst_lockwaitlimit.moc"
