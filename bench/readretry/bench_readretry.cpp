// The recording schedule and the alarm linkage read at start while another program holds the
// database with BEGIN EXCLUSIVE, and keeps holding it: the recorder asks for them again, with
// the real busy timeout, and the GUI thread is watched meanwhile (target: under 100 ms at a
// time). Also how long one round of asks keeps the asking thread.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchWait.h"
#include "DatabaseFaults.h"
#include "GuiBlockWatch.h"
#include "KVAlarmConfigModelMng.h"
#include "KVGroupsModel.h"
#include "KVReadRetry.h"
#include "KVRecordScheModelManager.h"
#include "SqlConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>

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
    if (!seed())
        BenchFigure::fail("could not seed the database");
    KVGroupsModel groups;

    // Another program takes the database and keeps it. The reads at start are made to fail
    // quickly; every ask after them waits as the client's connections do.
    DatabaseLock other(userDatabaseFileName());
    if (!other.take())
        BenchFigure::fail("could not take the lock: %s", qPrintable(other.error()));
    KVRecordScheModelManager *schedule = nullptr;
    KVAlarmConfigModelMng *linkage = nullptr;
    {
        ShortBusyTime shortWait(50);
        SqlConnection::closeThreadConnection();
        schedule = KVRecordScheModelManager::instance();
        linkage = KVAlarmConfigModelMng::instance();
    }
    SqlConnection::closeThreadConnection();
    const int busy = SqlConnection::busyTimeout();
    if (schedule->scheduleRead() || linkage->settingsRead())
        BenchFigure::fail("the reads at start were not refused");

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
    // Three reads of the busy timeout each, and a second more; a round of asks that never
    // comes back fails the run instead of hanging it.
    const bool asked = BenchWait::waitFor(
        [&] { return askMs >= 0 && watch.elapsed() >= 3 * busy + 1000; }, 3 * busy + 60000);
    const double longest = block.stop();
    other.release();
    recorder.quit();
    if (!asked) {
        // A thread still in its ask cannot be waited for.
        recorder.wait(10000);
        BenchFigure::fail("a round of asks on the recorder's thread did not end");
    }
    recorder.wait();

    BenchFigure::waitMs(QStringLiteral("read retry under a lasting lock (busy timeout %1 ms), "
                                       "longest GUI block").arg(busy), longest);
    BenchFigure::print(QStringLiteral("read retry under a lasting lock, one round of asks on "
                                      "the recorder's thread"),
                       askMs / 1000.0, "s", BenchFigure::Kind::Other, 1);
    KVAlarmConfigModelMng::destroyInstance();
    KVRecordScheModelManager::destroyInstance();
    return 0;
}
