#include "AppTestHome.h"
#include "ExitLogRecorder.h"
#include "KVLogWriter.h"
#include "SqlConnection.h"
#include "UserSettings.h"
#include "WorkerThreadSet.h"


#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The exit row must be in the database when the client ends, although the log writer runs in a
// thread of its own and normally writes only once a second.
class TstExitRecord : public QObject
{
    Q_OBJECT

private slots:
    void exitRowIsStoredBeforeReturning();

private:
    QTemporaryDir m_home;
};

void TstExitRecord::exitRowIsStoredBeforeReturning()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
    QVERIFY(copyTemplateDatabase());

    {
        SqlConnection c;
        QVERIFY(c.query().exec(QStringLiteral("INSERT INTO TUser (ID, Name, Password, Type, "
                                              "LoginTimes) VALUES (7, 'u', '', 0, 1)")));
    }

    WorkerThreadSet workers;
    QVERIFY(workers.addWorker(KVLogWriter::instance(), "doWork", "wmQuit"));
    // As at the real end: the writer has been told to quit and still takes the exit row, and
    // the closed main window has left a quit request for the application, which ends any event
    // loop that would wait for the row.
    QVERIFY(workers.quitAll(10000));
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));

    QVERIFY(ExitLogRecorder::store(7, 10000));
    SqlConnection c;
    QSqlQuery &q = c.query();
    QVERIFY(q.exec(QStringLiteral("SELECT UserID, LogType FROM TSystemLog")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 7);
    QCOMPARE(q.value(1).toInt(), 2);
    QVERIFY(!q.next());

    for (QThread *t : workers.threads()) {
        t->quit();
        QVERIFY(t->wait(10000));
    }
}

QTEST_MAIN(TstExitRecord)
#include "tst_exitrecord.moc"
