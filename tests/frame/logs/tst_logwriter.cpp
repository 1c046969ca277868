/*
 * Exercises the log writer on a thread of its own: when queued records reach the database, in
 * which order, and what happens at shutdown or when a row is refused. Records are handed over
 * through queued calls, and the writer puts them into the table on a timer tick, on a write-now
 * record or on wmQuit. Most tests start a private writer, with or without its timer, so that just
 * one of these causes can be at work. The last test sends a large load through the process-wide
 * writer instead. cleanup() stops the thread after each of them.
 */
#include "KVAlarmLog.h"
#include "KVLog.h"
#include "KVLogRecordMakers.h"
#include "KVLogWriter.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"
#include "LogDbFixture.h"

#include <QtTest>

namespace {

// The record is allocated on the heap and handed to the writer, so the tests never delete it. The
// comment text serves as the label by which a row is recognised later.
KVSystemLog *systemRecord(const QString &comment, bool writeNow = false, qint64 user = 1)
{
    auto *r = new KVSystemLog(uint8_t(KVSystemLog::Login));
    r->m_nUserID = user;
    r->m_strHappenTime = QStringLiteral("2026-01-01 10:00:00");
    r->m_strComment = comment;
    r->m_bWriteNow = writeNow;
    return r;
}

// IDs grow with each insert, so this order is the order of writing. All times are equal and could
// not show it.
QStringList commentsInRowOrder()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("SELECT Comment FROM TSystemLog ORDER BY ID"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Runs on the writer's thread and waits for the answer. Calls posted earlier from the test thread
// are handled first, so the count includes them. The writer's thread must be running, and it must
// not be the calling thread, or the wait would never end.
int queued(KVLogWriter *w)
{
    int n = -1;
    QMetaObject::invokeMethod(w, [&] { n = w->queuedCount(); }, Qt::BlockingQueuedConnection);
    return n;
}

} // namespace

class TstLogWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_db.setUp()); }
    void init() { QVERIFY(LogDbFixture::exec("DELETE FROM TSystemLog")); }
    void cleanup();

    void writeNowFlushesEverythingBeforeIt();
    void timerWritesQueuedRowsWithoutAnnouncing();
    void quitFlushesAndLaterRecordsWait();
    void failedRowIsDroppedNotRetried();
    void hundredThousandRowsLand();

private:
    KVLogWriter *startWriter(bool runTimer);

    LogDbFixture m_db;
    // Null while no test has a thread running; cleanup() relies on that.
    QThread *m_thread = nullptr;
    KVLogWriter *m_writer = nullptr;
};

// Starts a writer on a new thread. With runTimer false doWork() is never called, so no tick can
// write anything. The connections are made before start(), otherwise the started signal could be
// missed.
KVLogWriter *TstLogWriter::startWriter(bool runTimer)
{
    m_thread = new QThread;
    m_writer = new KVLogWriter;
    if (runTimer)
        connect(m_thread, &QThread::started, m_writer, &KVLogWriter::doWork);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    m_writer->moveToThread(m_thread);
    m_thread->start();
    return m_writer;
}

// Runs after a failed test too. The order matters: a QThread must have finished before it is
// deleted. The writer is only forgotten here, because its deletion hangs on the thread's finished
// signal.
void TstLogWriter::cleanup()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_writer = nullptr;
    }
}

void TstLogWriter::writeNowFlushesEverythingBeforeIt()
{
    // No timer: only the write-now record can make anything reach the database.
    KVLogWriter *w = startWriter(false);
    QSignalSpy done(w, &KVLogWriter::wrLogComplete);
    for (const char *c : {"a", "b", "c"})
        QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord(c)));
    // Also acts as a barrier: once it returns, the three calls have been handled, so the empty
    // table below is not just a matter of timing.
    QCOMPARE(queued(w), 3);
    QCOMPARE(done.count(), 0);
    QVERIFY(commentsInRowOrder().isEmpty());

    QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord("now", true)));
    QVERIFY(done.wait(kTestWaitMs));
    QCOMPARE(commentsInRowOrder(), (QStringList{"a", "b", "c", "now"}));
    QCOMPARE(queued(w), 0);
}

void TstLogWriter::timerWritesQueuedRowsWithoutAnnouncing()
{
    // Records handed over before the thread starts are written by its first ticks, in order.
    m_thread = new QThread;
    m_writer = new KVLogWriter;
    // The writer still belongs to the test thread here, so writeLogs() is called directly and the
    // queue is filled before doWork() can run.
    QSignalSpy done(m_writer, &KVLogWriter::wrLogComplete);
    for (const char *c : {"1", "2", "3", "4"})
        m_writer->writeLogs(systemRecord(c));
    connect(m_thread, &QThread::started, m_writer, &KVLogWriter::doWork);
    m_writer->moveToThread(m_thread);
    m_thread->start();
    QTRY_COMPARE(commentsInRowOrder().size(), 4);
    QCOMPARE(commentsInRowOrder(), (QStringList{"1", "2", "3", "4"}));
    // wrLogComplete belongs to write-now records; rows written by the timer do not raise it.
    QCOMPARE(done.count(), 0);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
}

void TstLogWriter::quitFlushesAndLaterRecordsWait()
{
    KVLogWriter *w = startWriter(true);
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord("q")));
    // What the main window does at shutdown: it returns only after the flush.
    QMetaObject::invokeMethod(w, "wmQuit", Qt::BlockingQueuedConnection);
    QCOMPARE(commentsInRowOrder().size(), 5);

    // After wmQuit a record is still accepted but stays in the queue, although this writer was
    // started with its timer.
    QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord("late")));
    QCOMPARE(queued(w), 1);
    QCOMPARE(commentsInRowOrder().size(), 5);

    QSignalSpy done(w, &KVLogWriter::wrLogComplete);
    QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord("final", true)));
    QVERIFY(done.wait(kTestWaitMs));
    // Skips the five rows of the first flush. The write-now record takes the waiting one along,
    // and ahead of itself.
    QCOMPARE(commentsInRowOrder().mid(5), (QStringList{"late", "final"}));
}

void TstLogWriter::failedRowIsDroppedNotRetried()
{
    KVLogWriter *w = startWriter(false);
    QSignalSpy done(w, &KVLogWriter::wrLogComplete);
    // User 999 does not exist: the foreign key refuses the row; the others of the batch stay.
    QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord("ok1")));
    QMetaObject::invokeMethod(w, "writeLogs",
                              Q_ARG(KVLogStruct *, systemRecord("bad", false, 999)));
    QMetaObject::invokeMethod(w, "writeLogs", Q_ARG(KVLogStruct *, systemRecord("ok2", true)));
    QVERIFY(done.wait(kTestWaitMs));
    QCOMPARE(commentsInRowOrder(), (QStringList{"ok1", "ok2"}));
    QCOMPARE(queued(w), 0);
    // A second flush would write the refused row again, or duplicate the good ones, if any had
    // been left in the queue.
    QMetaObject::invokeMethod(w, "wmQuit", Qt::BlockingQueuedConnection);
    QCOMPARE(commentsInRowOrder(), (QStringList{"ok1", "ok2"}));
}

void TstLogWriter::hundredThousandRowsLand()
{
    // The real road: makers -> KVLog -> the process-wide writer on its own thread.
    QVERIFY(LogDbFixture::exec("DELETE FROM TOperationLog"));
    m_thread = new QThread;
    m_writer = KVLogWriter::instance();
    KVLog::instance();
    connect(m_thread, &QThread::started, m_writer, &KVLogWriter::doWork);
    m_writer->moveToThread(m_thread);
    m_thread->start();
    // An alarm is added at 0, 20000, 40000, 60000 and 80000, which makes the five counted at the
    // end.
    const int total = 100000;
    for (int i = 0; i < total; ++i) {
        KVLogRecordMakers::queueOperationLog(1, 3, 3, 5, 10, 20, 30);
        if (i % 20000 == 0)
            KVLogRecordMakers::queueAlarmLog(1, KVAlarmLog::Motion, 5, 10, 20, 30);
    }
    QTRY_COMPARE_WITH_TIMEOUT(LogDbFixture::count("SELECT COUNT(*) FROM TOperationLog"), total,
                              120000);
    QMetaObject::invokeMethod(m_writer, "wmQuit", Qt::BlockingQueuedConnection);
    // Counted again after the final flush, so a row written twice would show up as well. The flush
    // also guarantees that the alarms are in their table before they are counted.
    QCOMPARE(LogDbFixture::count("SELECT COUNT(*) FROM TOperationLog"), total);
    QCOMPARE(LogDbFixture::count("SELECT COUNT(*) FROM TAlarmLog WHERE Content = 4"), 5);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
}

QTEST_GUILESS_MAIN(TstLogWriter)
#include "tst_logwriter.moc"
