// The recording schedule and the alarm linkage read at start while another program holds the
// database with BEGIN EXCLUSIVE, and keeps holding it: the recorder asks for them again, with
// the real busy timeout, and the GUI thread is watched meanwhile (target: under 100 ms at a
// time). Also how long one round of asks keeps the asking thread.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "GuiBlockWatch.h"
#include "KVAlarmConfigModelMng.h"
#include "KVGroupsModel.h"
#include "KVReadRetry.h"
#include "KVRecordScheModelManager.h"
#include "SqlConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

constexpr int kChannels = 64;

bool exec(const QString &sql)
{
    SqlConnection conn;
    return conn.query().exec(sql);
}

bool seed()
{
    bool ok = exec("INSERT INTO TDevice (ID, Name, Address, Port, ChannelNum) "
                   "VALUES (1, 'Shop', '10.0.0.9', 8000, 64)");
    ok = ok && exec("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'G', 0)");
    ok = ok && exec("INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID, OrderNum) "
                    "VALUES (1, 'Shop', 1, 1, 0)");
    ok = ok && exec("INSERT INTO TLocalRecordStrategy (ID, Name, LocalRecordStreamType, "
                    "SwitchFileTime) VALUES (1, 'always', 0, 30)");
    ok = ok && exec("INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, StrategyID) "
                    "VALUES (0, 255, 1)");
    ok = ok && exec("INSERT INTO TAlarmConfigStrategy (ID, Name) VALUES (1, 'night')");
    for (int n = 0; ok && n < kChannels; ++n) {
        ok = exec(QStringLiteral("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", "
                                 "OrderNum) VALUES (%1, 'CH%1', 1, %2, %2)")
                      .arg(n + 1)
                      .arg(n));
        ok = ok && exec(QStringLiteral("INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, "
                                       "IsChecked, IsStart) VALUES (%1, 1, 1, 1)")
                            .arg(n + 1));
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    BenchHome::prepare(home);
    BenchHome::freshUserDatabase();
    if (!seed()) {
        std::fprintf(stderr, "could not seed the database\n");
        return 1;
    }
    KVGroupsModel groups;

    // Another program takes the database and keeps it. The reads at start are made to fail
    // quickly; every ask after them waits as the client's connections do.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                   QStringLiteral("other"));
    other.setDatabaseName(userDatabaseFileName());
    QSqlQuery lock(other);
    if (!other.open() || !lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        std::fprintf(stderr, "could not take the lock\n");
        return 1;
    }
    const int busy = SqlConnection::busyTimeout();
    SqlConnection::setBusyTimeout(50);
    SqlConnection::closeThreadConnection();
    KVRecordScheModelManager *schedule = KVRecordScheModelManager::instance();
    KVAlarmConfigModelMng *linkage = KVAlarmConfigModelMng::instance();
    SqlConnection::setBusyTimeout(busy);
    SqlConnection::closeThreadConnection();
    if (schedule->scheduleRead() || linkage->settingsRead()) {
        std::fprintf(stderr, "the reads at start were not refused\n");
        return 1;
    }

    // The recorder's thread asks, as its tick does; the GUI thread runs its loop meanwhile.
    QThread recorder;
    QObject onRecorder;
    onRecorder.moveToThread(&recorder);
    recorder.start();
    std::atomic<qint64> askMs{-1};
    GuiBlockWatch block;
    block.start();
    QMetaObject::invokeMethod(&onRecorder, [&askMs] {
        QElapsedTimer t;
        t.start();
        KVReadRetry::askNext();
        KVReadRetry::askNext();
        askMs = t.elapsed();
    });
    QElapsedTimer watch;
    watch.start();
    // Three reads of the busy timeout each, and a second more.
    while (askMs < 0 || watch.elapsed() < 3 * busy + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double longest = block.stop();
    recorder.quit();
    recorder.wait();
    lock.exec(QStringLiteral("ROLLBACK"));

    BenchFigure::waitMs(QStringLiteral("read retry under a lasting lock (busy timeout %1 ms), "
                                       "longest GUI block").arg(busy), longest);
    BenchFigure::print(QStringLiteral("read retry under a lasting lock, one round of asks on "
                                      "the recorder's thread"),
                       askMs / 1000.0, "s", BenchFigure::Kind::Other, 1);
    KVAlarmConfigModelMng::destroyInstance();
    KVRecordScheModelManager::destroyInstance();
    return 0;
}
