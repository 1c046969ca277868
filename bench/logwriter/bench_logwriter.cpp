// Rows per second that the log writer stores: records are queued through KVLog as the client
// does and the writer's thread writes them; the clock runs from the first record to the flush.
#include "AppNames.h"
#include "BenchFigure.h"
#include "KVLog.h"
#include "KVLogRecordMakers.h"
#include "KVLogWriter.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

// Prepares a throwaway user database, runs the log writer on a thread of its own, and queues
// 200,000 records from the main thread. One clock gives two readings: when the last record is
// queued, and when the writer has finished its quit call. The storing rate uses the rows counted
// back from the three log tables, not the number queued. The exit code is 0 only when both numbers
// agree.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    companyName() = QStringLiteral("benchco");
    settingsAppName() = QStringLiteral("vexa/vexa");
    setUserSettingsRoot(dir.path());
    const QString db = userDatabaseFileName();
    QDir().mkpath(QFileInfo(db).absolutePath());
    if (!copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db))
        BenchFigure::fail("no template database");
    {
        SqlConnection conn;
        conn.query().exec(QStringLiteral("INSERT INTO TUser (ID, Name, Type) VALUES (1, 'a', 0)"));
        conn.query().exec(
            QStringLiteral("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'g', 0)"));
        conn.query().exec(QStringLiteral("INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum)"
                                         " VALUES (1, 'd', 1, 0)"));
        conn.query().exec(QStringLiteral("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID,"
                                         " \"NO\", OrderNum) VALUES (1, 'c', 1, 0, 0)"));
    }

    QThread thread;
    KVLogWriter *writer = KVLogWriter::instance();
    KVLog::instance();
    // An automatic connection picks its thread when the signal is emitted, so connecting before
    // moveToThread still makes doWork run on the new thread.
    QObject::connect(&thread, &QThread::started, writer, &KVLogWriter::doWork);
    writer->moveToThread(&thread);
    thread.start();

    const int rows = 200000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rows; ++i) {
        // Of every four records one is a system log, one an alarm log and two are operation logs:
        // 50,000, 50,000 and 100,000 in all.
        if (i % 4 == 0)
            KVLogRecordMakers::queueSystemLog(1, 1);
        else if (i % 4 == 1)
            KVLogRecordMakers::queueAlarmLog(1, 4, 5, 1, 1, 1);
        else
            KVLogRecordMakers::queueOperationLog(1, 3, 3, 5, 1, 1, 1);
    }
    const double queueSeconds = clock.nsecsElapsed() / 1e9;
    // Blocks until wmQuit has returned on the writer's thread. The writer must already live on
    // another running thread, since a blocking call into the caller's own thread deadlocks.
    QMetaObject::invokeMethod(writer, "wmQuit", Qt::BlockingQueuedConnection);
    const double seconds = clock.nsecsElapsed() / 1e9;

    // Stays 0 if the count query gives no row, which makes the run end with exit code 1.
    int stored = 0;
    {
        SqlConnection conn;
        QSqlQuery q(conn.database());
        q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM TSystemLog) + (SELECT COUNT(*) FROM"
                              " TOperationLog) + (SELECT COUNT(*) FROM TAlarmLog)"));
        if (q.next())
            stored = q.value(0).toInt();
    }
    BenchFigure::print(QStringLiteral("log writer"),
                       stored / seconds, "rows/s", BenchFigure::Kind::Other, 0);
    BenchFigure::print(QStringLiteral("log queueing"),
                       rows / queueSeconds, "records/s", BenchFigure::Kind::Other, 0);
    BenchFigure::print(QStringLiteral("log rows stored"),
                       double(stored), "rows", BenchFigure::Kind::Other, 0);
    // The thread must have ended before the QThread object goes out of scope, as destroying a
    // running one aborts the program.
    thread.quit();
    thread.wait();
    return stored == rows ? 0 : 1;
}
