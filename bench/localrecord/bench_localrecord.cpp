// Local recording's figures: frames lost while 16 channels record for a minute, one recorder
// pass over 4096 channels, loading an index of 100000 record files, listing one day of them,
// and building the recording state table for 4096 channels.
#include "AppNames.h"
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchScratchDrive.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLocalRecordOperator.h"
#include "KVLocalRecordRunningInfoModel.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVRecordFile.h"
#include "KVRecordScheModelManager.h"
#include "KVSimFleet.h"
#include "KVTreeModel.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "LocalTimeZone.h"
#include "QKVAdapter.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {
// Measures local recording in three stages that main runs in a fixed order over one scratch home.
// The first fills the user database with 4096 scheduled channels and times the state table and the
// recorder's pass; the second adds 100000 file rows to that database and times loading and listing
// them. The third throws that database away, logs in to a simulated 16-channel recorder and
// records from it on a worker thread, then compares the frames in the files with the frames their
// time spans call for. The singleton tree made in the first stage is reused by the second and
// replaced in the third.
bool exec(QSqlQuery &q)
{
    if (q.exec())
        return true;
    // Relies on fail not returning, as there is no return value after it.
    BenchFigure::fail("statement failed: %s", qPrintable(q.lastError().text()));
}

// A group of devices of 16 channels each, all on one all-day strategy and switched on.
bool fillTree(int devices)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    // One transaction holds all the inserts. At 256 devices that is 3 + 256 * (2 + 16 * 2) = 8707
    // statements, which would otherwise be committed one by one.
    q.exec(QStringLiteral("BEGIN"));
    q.exec(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)"));
    q.exec(QStringLiteral("INSERT INTO TLocalRecordStrategy (Name, LocalRecordStreamType, "
                          "SwitchFileTime) VALUES ('All day', 0, 30)"));
    // The id has to be read before q is prepared for the next statement; the same holds for the
    // device, group device and channel ids below.
    const qint64 strategy = q.lastInsertId().toLongLong();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, "
                             "MotionRecord, AlarmRecord, StrategyID) VALUES (0, ?, 0, 0, ?)"));
    // Sets the low 48 bits, one for each half hour of the day. The 1 is widened to 64 bits first
    // because shifting a 32-bit int by 48 is undefined.
    q.addBindValue(qint64((quint64(1) << 48) - 1));
    q.addBindValue(strategy);
    exec(q);
    for (int d = 0; d < devices; ++d) {
        q.prepare(QStringLiteral(
            "INSERT INTO TDevice (Name, Address, DeviceID, IDType, Port, User, Password, "
            "ChannelNum, IsVirtualDevice, FactoryType) VALUES (?, ?, '', 0, 80, 'admin', '', 16, "
            "0, 0)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        // The last number runs from 1 to 250 and then the one before it goes up, so all 256
        // devices get different addresses.
        q.addBindValue(QStringLiteral("10.2.%1.%2").arg(d / 250).arg(d % 250 + 1));
        if (!exec(q))
            return false;
        const qint64 deviceId = q.lastInsertId().toLongLong();
        // The group id is the literal 1, so this counts on the group inserted above being the
        // first in a fresh database.
        q.prepare(QStringLiteral("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                                 "VALUES (?, ?, 1, ?)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        q.addBindValue(deviceId);
        q.addBindValue(d);
        if (!exec(q))
            return false;
        const qint64 gd = q.lastInsertId().toLongLong();
        for (int c = 0; c < 16; ++c) {
            q.prepare(QStringLiteral(
                "INSERT INTO TGroupChannel (Name, GroupDeviceID, NO, StreamType, StreamContent, "
                "StreamProtocol, OrderNum, VirtualChID) VALUES (?, ?, ?, 1, 1, 1, ?, 0)"));
            q.addBindValue(QStringLiteral("Channel %1").arg(c + 1));
            q.addBindValue(gd);
            q.addBindValue(c);
            q.addBindValue(c);
            if (!exec(q))
                return false;
            const qint64 ch = q.lastInsertId().toLongLong();
            q.prepare(QStringLiteral("INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, "
                                     "IsChecked, IsStart) VALUES (?, ?, 0, 1)"));
            q.addBindValue(ch);
            q.addBindValue(strategy);
            if (!exec(q))
                return false;
        }
    }
    return q.exec(QStringLiteral("COMMIT"));
}

// Spreads the files over days of 1000 each, with a real file and an index row for every one. For
// 100000 files that makes 100 days, numbered 0 to 99 from the first, and someDay comes back as day
// 50, in the middle of the index. The caller checks both numbers, 1000 files on that day and 100
// days per channel, so a change to perDay has to be carried over there.
bool fillIndex(const QString &root, int files, QDate *someDay)
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("BEGIN"));
    const QDate first(2026, 1, 1);
    const int perDay = 1000;
    for (int i = 0; i < files; ++i) {
        const QDate day = first.addDays(i / perDay);
        const QString folder = root + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd"));
        // Files come in day order, so the first one of each day makes the folder that the others
        // are then opened in.
        if (i % perDay == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/f%1.rf").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
        q.prepare(QStringLiteral("INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, "
                                 "filePath, SaveTime, StartTime, EndTime, TimeBase) VALUES (1, ?, "
                                 "?, ?, ?, ?, 'UTC')"));
        // Files start a minute apart: number 999 of a day is at 59940 seconds, 16:39. More than
        // 1440 files a day would wrap past midnight in QTime::addSecs. The clock text is stored
        // unconverted, and the row marks it as UTC.
        const QString t = QDateTime(day, QTime(0, 0).addSecs(i % perDay * 60))
                              .toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
        // Channels 0 to 63 take turns. A day's 1000 files give each of them 15 or 16, so every
        // channel has recordings on every day.
        q.addBindValue(i % 64);
        q.addBindValue(path);
        q.addBindValue(t);
        q.addBindValue(t);
        q.addBindValue(t);
        if (!exec(q))
            return false;
    }
    *someDay = first.addDays(files / perDay / 2);
    return q.exec(QStringLiteral("COMMIT"));
}

// Times the state table once, as the singleton is built on the first call, and the recorder pass
// as the best of 20. The groups, tree, index and schedule manager are made before the timer
// starts, so their loading is not counted. The tree's instance is left alive for indexFigures.
int treeFigures(const QTemporaryDir &home)
{
    if (!fillTree(256))
        return 1;
    KVTreeModel::setDriveProvider(std::make_shared<BenchScratchDrive>(home.filePath("drive")));
    auto *groups = new KVGroupsModel;
    KVTreeModel::instance();
    KVLocalRecordFileInfosMng index;
    KVRecordScheModelManager::instance();

    QElapsedTimer timer;
    timer.start();
    KVLocalRecordRunningInfoModel *table = KVLocalRecordRunningInfoModel::instance();
    const double tableMs = timer.nsecsElapsed() / 1e6;
    // 256 devices of 16 channels give 4096 rows; another count would mean the figure timed a
    // different load.
    if (table->rowCount() != 4096)
        BenchFigure::fail("state table holds %d rows", table->rowCount());

    KVLocalRecordOperator recorder;
    // One pass runs untimed, so work done just once on the first pass stays out of the figure.
    recorder.tick();
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        timer.restart();
        recorder.tick();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    BenchFigure::print(QStringLiteral("state table load 4096 channels"),
                       tableMs, "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("recorder pass 4096 channels"),
                       best, "ms", BenchFigure::Kind::Other, 3);
    // Torn down in reverse of the order they were made: the table, then the schedule manager, then
    // the groups.
    KVLocalRecordRunningInfoModel::destroyInstance();
    KVRecordScheModelManager::destroyInstance();
    delete groups;
    return 0;
}

int indexFigures(const QTemporaryDir &home)
{
    QDate day;
    if (!fillIndex(home.filePath(QStringLiteral("index")), 100000, &day))
        return 1;
    QElapsedTimer timer;
    timer.start();
    // The constructor does the loading, so the timer encloses nothing else.
    KVLocalRecordFileInfosMng index;
    const double loadS = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const int ofDay = int(index.filesOfDay(day).size());
    const double dayMs = timer.nsecsElapsed() / 1e6;
    if (index.count() != 100000 || ofDay != 1000)
        BenchFigure::fail("index holds %d files, %d of the day", index.count(), ofDay);
    BenchFigure::print(QStringLiteral("record index load 100000 files"),
                       loadS, "s", BenchFigure::Kind::Other, 3);
    BenchFigure::print(QStringLiteral("record index files of one day (100000)"),
                       dayMs, "ms", BenchFigure::Kind::UserWait, 2);

    // Local playback over the same files: 32 ticked channels (of the 64 the files spread
    // over), the lists of one day, and the days each channel has recordings on.
    KVTreeModel *tree = KVTreeModel::instance();
    // Drops files the tree already knows, then hands it the loaded records keyed by channel
    // number, 0 to 63.
    tree->forgetRecordFiles();
    for (KVLocalRecordFileInfo *file : index.records())
        tree->indexRecordFile(int(file->ChannelId), file);
    QList<KVGroupChannel *> channels;
    for (int c = 0; c < 32; ++c) {
        // The number c matches the keys used above, so each channel finds its own files. The
        // objects belong to this function, and the tree is just given pointers to them.
        channels << new KVGroupChannel(QStringLiteral("C%1").arg(c), c, nullptr);
        tree->addCheckedChannel(channels.last());
    }
    // Restarted after the channels are made and ticked, so only building the lists is timed.
    timer.restart();
    tree->buildAllDayFileLists(day);
    const double listsMs = timer.nsecsElapsed() / 1e6;
    int listed = 0;
    for (int w = 0; w < 32; ++w) {
        // A window without a list gives null and adds nothing to the count.
        if (const QList<LocalFileSpan *> *list = tree->fileSpansOfWindow(w))
            listed += int(list->size());
    }
    timer.restart();
    int marks = 0;
    for (KVGroupChannel *channel : std::as_const(channels))
        marks += int(tree->recordDaysOfChannel(channel).size());
    const double daysMs = timer.nsecsElapsed() / 1e6;
    // 32 channels with recordings on all 100 days make 3200 marks. The lists are only required not
    // to be empty.
    if (listed == 0 || marks != 32 * 100)
        BenchFigure::fail("day lists hold %d files, %d days marked", listed, marks);
    BenchFigure::print(QStringLiteral("day lists 32 channels (100000 files)"),
                       listsMs, "ms", BenchFigure::Kind::UserWait, 2);
    BenchFigure::print(QStringLiteral("calendar days 32 channels (100000 files)"),
                       daysMs, "ms", BenchFigure::Kind::UserWait, 2);
    // The tree lets go of its lists, ticks and record files before the channels are deleted here
    // and the index goes out of scope on return.
    tree->clearFileLists();
    tree->clearChecks();
    tree->forgetRecordFiles();
    qDeleteAll(channels);
    return 0;
}

int recordingFigure(const QTemporaryDir &home, int seconds)
{
    // The connection is closed before its file is removed; an open one would go on using the old
    // database instead of the fresh copy.
    SqlConnection::closeThreadConnection();
    QFile::remove(userDatabaseFileName());
    copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), userDatabaseFileName());
    // The tree still carries the earlier stages' state. Destroying it makes the later instance()
    // call build a new one, after the new drive provider has been set.
    KVTreeModel::destroyInstance();
    // A save drive is recorded on only while it is there: its root exists before the recorder
    // looks for it.
    if (!QDir().mkpath(home.filePath("rec")))
        BenchFigure::fail("no folder for the save drive");
    KVTreeModel::setDriveProvider(std::make_shared<BenchScratchDrive>(home.filePath("rec")));
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    // Address and port have to match the KVDevice below, and the name is used again to look up the
    // frame rate.
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr16, QStringLiteral("Bench"),
                                        QStringLiteral("127.0.0.1"), 7400,
                                        QStringLiteral("00:1A:7E:00:0B:01")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    auto *devices = new KVDevicesModel;
    auto *device = new KVDevice;
    device->Name = QStringLiteral("Bench");
    device->Address = QStringLiteral("127.0.0.1");
    device->Port = 7400;
    device->User = QStringLiteral("admin");
    device->Password = QStringLiteral("admin123");
    device->ChannelNum = 16;
    devices->addDevice(device, false);
    auto *groups = new KVGroupsModel;
    groups->addGroup(QStringLiteral("G"));
    groups->addDeviceAtIndex(device, groups->index(0, 0));
    QElapsedTimer wait;
    wait.start();
    // The login result arrives through the event loop, so the loop has to run while waiting, for
    // up to 10 seconds. The status is tested again afterwards because the loop also ends on the
    // time limit.
    while (device->status() != KVDevice::LoggedIn && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (device->status() != KVDevice::LoggedIn)
        BenchFigure::fail("the recorder did not log in");
    KVTreeModel::instance();
    auto *index = new KVLocalRecordFileInfosMng;
    KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
    // A local widget is enough: it is destroyed on return, after the schedule manager that was
    // given it.
    QListWidget list;
    KVLocalRecordStrategy *strategy = manager->newStrategy(&list);
    auto *row = new KVLocalRecordStrategyTime;
    row->StrategyID = strategy->ID;
    row->NomalRecord = KVLocalRecordStrategyTime::halfHourMaskFromNumber((quint64(1) << 48) - 1);
    manager->addStrategyTime(row);
    for (KVGroupChannel *ch : groups->groups().at(0)->groupDevices().at(0)->groupChannels()) {
        // Strategy and channel are linked in both directions by hand, and IsStart switches the
        // channel's recording on.
        ch->m_recordStrategy = strategy;
        strategy->addChannel(ch);
        ch->IsStart = true;
    }
    // Made without a parent, since Qt does not move an object that has one to another thread.
    auto *recorder = new KVLocalRecordOperator;
    KVTreeServices::setRecorder(recorder);
    QThread thread;
    recorder->moveToThread(&thread);
    // The recorder belongs to the worker thread by now, so doWork runs there once the thread
    // starts.
    QObject::connect(&thread, &QThread::started, recorder, &KVLocalRecordOperator::doWork);
    thread.start();
    wait.restart();
    while (wait.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // Runs quitWork in the recorder's own thread and waits until it has finished; called from that
    // same thread it would deadlock. Only then does this thread call stopAll on the recorder
    // directly.
    QMetaObject::invokeMethod(recorder, "quitWork", Qt::BlockingQueuedConnection);
    recorder->stopAll();
    thread.quit();
    // The thread has to have ended before the recorder is deleted below.
    thread.wait();
    const int fps = fleet->device(QStringLiteral("Bench")).mainFps;
    qint64 lost = 0;
    int files = 0;
    for (KVLocalRecordFileInfo *r : index->records()) {
        KVRecordFile info;
        if (!r->timesKnown || !KVRecordFile::probe(r->filePath, &info) || info.frames <= 0)
            BenchFigure::fail("the record file %s is not a whole recording",
                              qPrintable(r->filePath));
        ++files;
        // A span from first to last frame holds one frame more than it has intervals. At 25 frames
        // a second, a span of 59960000 microseconds gives 1499 + 1 = 1500 expected frames.
        const qint64 expected = (info.lastUs - info.firstUs) * fps / 1000000 + 1;
        // Clamped at 0 for each file, so extra frames in one cannot hide losses in another.
        lost += qMax<qint64>(0, expected - info.frames);
    }
    // Every channel recorded: at least one whole file each.
    QSet<qint64> channelsRecorded;
    for (KVLocalRecordFileInfo *r : index->records())
        channelsRecorded.insert(r->ChannelId);
    // The file count alone could be reached by a few channels with several files each, so the
    // distinct channels are counted as well.
    if (files < 16 || channelsRecorded.size() != 16)
        BenchFigure::fail("%d record files were written, of %d channels", files,
                          int(channelsRecorded.size()));
    BenchFigure::print(QStringLiteral("local recording 16 channels: record files"), files,
                       "files", BenchFigure::Kind::Other, 0);
    BenchFigure::print(QStringLiteral("local recording 16 channels: frames lost"),
                       double(static_cast<long long>(lost)), "frames",
                       BenchFigure::Kind::Other, 0);
    // The shared pointer is cleared before the recorder it points to is deleted. The groups go
    // before the device model whose device they were given.
    KVTreeServices::setRecorder(nullptr);
    delete recorder;
    QKVAdapterRelease();
    delete index;
    KVRecordScheModelManager::destroyInstance();
    delete groups;
    delete devices;
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    LocalTimeZone::pin(); // as the client does at start
    QApplication app(argc, argv);
    QTemporaryDir home;
    BenchHome::prepare(home);
    BenchHome::freshUserDatabase();
    // A set value that is not a number reads as 0, which ends the recording wait at once.
    const int seconds = qEnvironmentVariableIsSet("VEXA_BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS")
                            : 60;
    // Each stage returns 0 or 1, and a 1 does not stop the ones after it; the sum decides the exit
    // code.
    int failures = treeFigures(home);
    failures += indexFigures(home);
    failures += recordingFigure(home, seconds);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
