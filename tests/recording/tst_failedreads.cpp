#include "DatabaseFaults.h"
#include "GuiBlockWatch.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVAlarmConfigModelMng.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfoTable.h"
#include "KVLocalRecordStrategy.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVReadRetry.h"
#include "KVTreeServices.h"
#include "KVVirtualChannel.h"
#include "SqlConnection.h"

#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QtTest>

#include <atomic>
#include <thread>

// The local recording schedule and the alarm linkage read at start while another program holds
// the database, and the saves of the schedule afterwards: what was not read is never deleted or
// written over.
namespace {

// Every row of a table, in a stable order, one text a row.
QStringList storedRows(const QString &table)
{
    QStringList rows;
    QSqlQuery q = ModelTestEnv::query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.value(i).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

const QStringList kScheduleTables = {"TLocalRecordStrategy", "TLocalRecordStrategyTime",
                                     "TLocalRecordSchedule", "TChannelAlarmStrategy"};

QStringList scheduleRows()
{
    QStringList rows;
    for (const QString &table : kScheduleTables)
        rows << table + QLatin1Char(':') + storedRows(table).join(QLatin1Char(';'));
    return rows;
}

// A group with one device of `channels` channels, every channel on one recording strategy with
// two week rows and on one alarm linkage strategy. Returns the recording strategy's ID.
qint64 seedSchedule(int channels)
{
    const qint64 device = ModelTestEnv::insertRow(
        "INSERT INTO TDevice (Name, Address, Port, ChannelNum) "
        "VALUES ('Shop', '10.0.0.9', 8000, ?)",
        {channels});
    const qint64 group =
        ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)");
    const qint64 gd = ModelTestEnv::insertRow(
        "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES ('Shop', ?, ?, 0)",
        {device, group});
    const qint64 strategy = ModelTestEnv::insertRow(
        "INSERT INTO TLocalRecordStrategy (Name, LocalRecordStreamType, SwitchFileTime) "
        "VALUES ('always', 0, 30)");
    for (int day : {0, 6})
        ModelTestEnv::insertRow("INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, "
                                "StrategyID) VALUES (?, 255, ?)",
                                {day, strategy});
    const qint64 alarm =
        ModelTestEnv::insertRow("INSERT INTO TAlarmConfigStrategy (Name) VALUES ('night')");
    for (int kind = 0; kind < 3; ++kind)
        ModelTestEnv::insertRow("INSERT INTO TAlarmConfig (StrategyID, AlarmType) VALUES (?, ?)",
                                {alarm, kind});
    for (int n = 0; n < channels; ++n) {
        const qint64 ch = ModelTestEnv::insertRow(
            "INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
            "VALUES (?, ?, ?, ?)",
            {QStringLiteral("CH%1").arg(n + 1), gd, n, n});
        ModelTestEnv::insertRow("INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, "
                                "IsChecked, IsStart) VALUES (?, ?, 1, 1)",
                                {ch, strategy});
        ModelTestEnv::insertRow(
            "INSERT INTO TChannelAlarmStrategy (ChannelID, StrategyID) VALUES (?, ?)",
            {ch, alarm});
    }
    return strategy;
}

// Whether a toast of the text shows, whatever its place holder holds.
bool toastShown(const QStringList &toasts, int textId)
{
    QStringList parts = getText(textId).split(QLatin1String("%1"));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression text(QLatin1Char('^') + parts.join(QLatin1String(".*"))
                                  + QLatin1Char('$'));
    return std::any_of(toasts.cbegin(), toasts.cend(),
                       [&](const QString &t) { return text.match(t).hasMatch(); });
}

// The calling thread's connection opened afresh on the test's database, with the busy timeout
// of now and no schema read yet.
bool reopen(const QString &path)
{
    SqlConnection::closeThreadConnection();
    return SqlConnection().openFile(path);
}

// One ask of the readers, as the recorder's tick makes it, on the calling thread (not the GUI
// thread), with a connection of its own on the test's database; `stop` as the recorder's.
void askStopping(const QString &path, const KVReadRetry::Stop &stop)
{
    if (reopen(path))
        KVReadRetry::askNext(stop);
    SqlConnection::closeThreadConnection();
}

void askFrom(const QString &path)
{
    askStopping(path, {});
}

KVGroupChannel *seededChannel(KVGroupsModel &groups, int n)
{
    return groups.groups().at(0)->groupDevices().at(0)->groupChannels().at(n);
}

} // namespace

class TestFailedReads : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        resetLocalRecording();
        KVTreeModel::setDriveProvider(m_drives);
    }
    void cleanup()
    {
        KVAlarmConfigModelMng::destroyInstance();
        resetLocalRecording();
    }

    // Another program takes the database just after the group tree was read, while the
    // schedule and the alarm linkage are read. The session then closes as every session does:
    // the recorder's stop saves the week rows, the group tree writes its assignments. Not one
    // row may go, and the operator is told, on screen, why the schedule cannot be changed.
    void scheduleReadUnderALockIsNeverSavedOver()
    {
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        seedSchedule(7);
        const QStringList before = scheduleRows();
        QCOMPARE(storedRows("TLocalRecordSchedule").size(), 7);
        {
            KVGroupsModel groups;
            QCOMPARE(groups.groups().at(0)->groupDevices().at(0)->groupChannels().size(), 7);
            KVRecordScheModelManager *manager = nullptr;
            {
                DatabaseLock other(env.dbPath);
                QVERIFY2(other.take(), qPrintable(other.error()));
                manager = KVRecordScheModelManager::instance();
                KVAlarmConfigModelMng::instance();
            }
            QVERIFY(!seededChannel(groups, 0)->m_recordStrategy);
            manager->saveAllStrategyTimes();
            groups.flush();
            QCOMPARE(scheduleRows(), before);

            // Whatever the operator tries on the schedule is refused before it writes.
            QListWidget list;
            QVERIFY(!manager->newStrategy(&list));
            QVERIFY(!manager->replaceStrategyTimes(1, {new KVLocalRecordStrategyTime}));
        }
        QCOMPARE(scheduleRows(), before);
        QVERIFY2(toastShown(env.toasts, 4644), qPrintable(env.toasts.join('\n')));
        QVERIFY(toastShown(env.toasts, 4646));
        QVERIFY(toastShown(env.toasts, 4645));
    }

    // The schedule and the alarm linkage read under another program's lasting lock are read
    // again off the GUI thread, with the real busy timeout: asked from threads of their own as
    // from the recorder's, each reader is read once however often it is asked while its read
    // waits, and the GUI thread turns its loop all the while. Once the lock goes the channels
    // hold their strategies as after a start without the lock, both can be changed again, and
    // nothing stored moved.
    void readsUnderALockAreReadAgainOffTheGuiThread()
    {
        RegistryTestEnv env;
        const qint64 strategyId = seedSchedule(3);
        const QStringList before = scheduleRows();
        KVGroupsModel groups;
        DatabaseLock other(env.dbPath);
        QVERIFY2(other.take(), qPrintable(other.error()));
        KVRecordScheModelManager *manager = nullptr;
        KVAlarmConfigModelMng *linkage = nullptr;
        {
            // Only the reads at start are cut short; every ask after them waits in full.
            ShortBusyTime shortWait;
            QVERIFY(reopen(env.dbPath));
            manager = KVRecordScheModelManager::instance();
            linkage = KVAlarmConfigModelMng::instance();
        }
        QVERIFY(reopen(env.dbPath));
        QVERIFY(SqlConnection::busyTimeout() >= 5000);
        QVERIFY(!manager->scheduleRead() && manager->readRetryPending());
        QVERIFY(!linkage->settingsRead() && linkage->readRetryPending());

        const int readsBefore = KVReadRetry::readsStarted();
        std::atomic<int> asksEnded{0};
        std::atomic<bool> thirdEnded{false};
        const auto ask = [&asksEnded, path = env.dbPath] {
            askFrom(path);
            ++asksEnded;
        };
        std::thread first;
        std::thread second;
        std::thread third;
        // A check that fails returns with the threads still asking: they are let through and
        // joined, as a std::thread left joinable would end the whole program.
        const auto joinAll = qScopeGuard([&] {
            other.release();
            for (std::thread *t : {&first, &second, &third}) {
                if (t->joinable())
                    t->join();
            }
        });
        GuiBlockWatch watch;
        watch.start();
        first = std::thread(ask);
        QVERIFY(QTest::qWaitFor([&] { return KVReadRetry::readsStarted() == readsBefore + 1; },
                                kTestWaitMs));
        second = std::thread(ask);
        QVERIFY(QTest::qWaitFor([&] { return KVReadRetry::readsStarted() == readsBefore + 2; },
                                kTestWaitMs));
        // Both readers wait for the lock: a third ask finds nothing to read. The GUI thread
        // turns its loop while it asks, so that the watch sees only the product's blocks.
        third = std::thread([&ask, &thirdEnded] {
            ask();
            thirdEnded = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return thirdEnded.load(); }, 60000));
        third.join();
        const int whileWaiting = KVReadRetry::readsStarted() - readsBefore;
        // Only the third had ended (a machine that stalled for the whole busy timeout could
        // have ended the first too, and made its reader due again).
        const bool othersWaiting = asksEnded == 1;
        // The GUI thread turns its loop until both reads have given up, as the window would.
        const bool ended = QTest::qWaitFor([&] { return asksEnded == 3; }, 60000);
        const double longestBlockMs = watch.stop();
        QVERIFY(ended);
        first.join();
        second.join();
        qInfo("GUI thread's longest block during a round of asks under the lock: %.0f ms",
              longestBlockMs);
        if (othersWaiting)
            QCOMPARE(whileWaiting, 2);
        QVERIFY(KVReadRetry::lastReadThread() != QCoreApplication::instance()->thread());
        // Generous: the reads themselves wait 5 s each.
        QVERIFY2(longestBlockMs < 2000, qPrintable(QString::number(longestBlockMs)));
        QVERIFY(!manager->scheduleRead());
        QVERIFY(!linkage->settingsRead());
        QVERIFY(!seededChannel(groups, 0)->m_recordStrategy);

        other.release();
        std::thread again([&ask] {
            ask();
            ask();
        });
        again.join();
        QTRY_VERIFY(manager->scheduleRead() && linkage->settingsRead());
        QVERIFY(KVReadRetry::lastReadThread() != QCoreApplication::instance()->thread());
        QVERIFY(!KVReadRetry::anyPending());
        for (int n = 0; n < 3; ++n) {
            KVGroupChannel *ch = seededChannel(groups, n);
            QVERIFY(ch->m_recordStrategy);
            QCOMPARE(ch->m_recordStrategy->ID, strategyId);
            QVERIFY(ch->IsStart);
            QCOMPARE(linkage->configsOfChannel(ch).size(), 3);
        }
        QCOMPARE(manager->strategyMasks(strategyId).size(), 2);
        QCOMPARE(env.toasts.count(getText(4804)), 1);
        QCOMPARE(env.toasts.count(getText(4805)), 1);
        QVERIFY(groups.flush());
        QCOMPARE(scheduleRows(), before);
        QListWidget list;
        QVERIFY(manager->newStrategy(&list));
    }

    // The channels of the group tree could not be read at start: the tree holds its groups and
    // devices without them, and the operator is told. Once the table reads again the recorder's
    // ask brings them in, with their recording and linkage strategies as at start, and the
    // operator is told that too.
    void groupTreeReadInPartIsReadAgain()
    {
        RegistryTestEnv env;
        const qint64 strategyId = seedSchedule(3);
        const QStringList before = scheduleRows();
        UnreadableTable channels(QStringLiteral("TGroupChannel"));
        QVERIFY(channels.moved());
        KVGroupsModel groups;
        QVERIFY(!groups.treeRead());
        QCOMPARE(groups.groups().at(0)->groupDevices().at(0)->groupChannels().size(), 0);
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        KVAlarmConfigModelMng *linkage = KVAlarmConfigModelMng::instance();
        QVERIFY(manager->scheduleRead() && linkage->settingsRead());
        QVERIFY(toastShown(env.toasts, 4641));
        QVERIFY(groups.readRetryPending());

        // Asked while the table is still away: nothing comes, it stays asked for.
        std::thread(askFrom, env.dbPath).join();
        QCoreApplication::processEvents();
        QVERIFY(groups.readRetryPending());
        QVERIFY(!groups.treeRead());

        channels.back();
        std::thread(askFrom, env.dbPath).join();
        QTRY_VERIFY(groups.treeRead());
        QVERIFY(!groups.readRetryPending());
        QCOMPARE(groups.groups().at(0)->groupDevices().at(0)->groupChannels().size(), 3);
        for (int n = 0; n < 3; ++n) {
            KVGroupChannel *ch = seededChannel(groups, n);
            QVERIFY(ch->m_recordStrategy);
            QCOMPARE(ch->m_recordStrategy->ID, strategyId);
            QVERIFY(ch->IsStart);
            QCOMPARE(linkage->configsOfChannel(ch).size(), 3);
        }
        QCOMPARE(manager->strategyById(strategyId)->channels().size(), 3);
        QCOMPARE(env.toasts.count(getText(4809)), 1);
        QVERIFY(groups.flush());
        QCOMPARE(scheduleRows(), before);
    }

    // The devices and the record file index read at start while another program holds the
    // database: nothing of them is listed, nothing is written, and the operator is told. Once
    // the lock goes, asks from a thread of their own as from the recorder's tick bring in the
    // whole tables; a group tree read meanwhile gets its device, and no stored row moved, not
    // even the row of a file gone from its marked drive, which a whole read at start deletes.
    void devicesAndRecordIndexReadUnderALockAreReadAgain()
    {
        RegistryTestEnv env;
        seedSchedule(2);
        for (int n = 2; n <= 3; ++n)
            ModelTestEnv::insertRow("INSERT INTO TDevice (Name, Address, Port, ChannelNum) "
                                    "VALUES (?, ?, 8000, 4)",
                                    {QStringLiteral("Door%1").arg(n),
                                     QStringLiteral("10.0.0.%1").arg(20 + n)});
        QTemporaryDir drive;
        const QString folder = drive.filePath(QStringLiteral("save/"));
        const QDate day(2026, 3, 1);
        {
            KVLocalRecordFileInfosMng seeding;
            for (int n = 0; n < 4; ++n)
                recordOn(seeding, folder, day, n, DriveMark::Leave, n);
        }
        // Deleted by hand from its marked drive: only a whole read may let its row go.
        QVERIFY(QFile::remove(folder + day.toString(QStringLiteral("yyyyMMdd"))
                              + QStringLiteral("/file3.rf")));
        const QStringList devicesBefore = storedRows("TDevice");
        const QStringList indexBefore = storedRows("TLocalRecordFileInfo");
        QCOMPARE(devicesBefore.size(), 3);
        QCOMPARE(indexBefore.size(), 4);

        std::unique_ptr<KVDevicesModel> devices;
        std::unique_ptr<KVLocalRecordFileInfosMng> index;
        {
            DatabaseLock other(env.dbPath);
            QVERIFY2(other.take(), qPrintable(other.error()));
            ShortBusyTime shortWait;
            QVERIFY(reopen(env.dbPath));
            devices = std::make_unique<KVDevicesModel>();
            index = std::make_unique<KVLocalRecordFileInfosMng>();
            QCOMPARE(devices->devices().size(), 0);
            QCOMPARE(index->count(), 0);
            QVERIFY(!index->loaded());
            // Asked while the lock still holds: nothing comes, both stay asked for.
            std::thread(askFrom, env.dbPath).join();
            std::thread(askFrom, env.dbPath).join();
            QCoreApplication::processEvents();
            QCOMPARE(devices->devices().size(), 0);
            QCOMPARE(index->count(), 0);
        }
        QVERIFY(reopen(env.dbPath));
        QVERIFY(toastShown(env.toasts, 4648));
        QVERIFY(toastShown(env.toasts, 4649));
        QVERIFY(KVReadRetry::anyPending());
        KVGroupsModel groups;
        KVGroupDevice *node = groups.groups().at(0)->groupDevices().at(0);
        QVERIFY(!node->m_device);

        const int readsBefore = KVReadRetry::readsStarted();
        std::thread([path = env.dbPath] {
            askFrom(path);
            askFrom(path);
        }).join();
        QCOMPARE(KVReadRetry::readsStarted(), readsBefore + 2);
        QVERIFY(KVReadRetry::lastReadThread() != QCoreApplication::instance()->thread());
        QTRY_VERIFY(devices->devices().size() == 3 && index->loaded());
        QVERIFY(!KVReadRetry::anyPending());
        QCOMPARE(devices->devices().size(), 3);
        QCOMPARE(devices->rowCount(), 3);
        for (const KVDevice *d : devices->devices())
            QCOMPARE(d->thread(), devices->thread());
        QVERIFY(node->m_device);
        QCOMPARE(node->m_device->Name, QStringLiteral("Shop"));
        QCOMPARE(seededChannel(groups, 1)->m_device, node->m_device);
        const QList<KVLocalRecordFileInfo *> records = index->records();
        QCOMPARE(records.size(), 4);
        for (int n = 0; n < 4; ++n) {
            QVERIFY(records.at(n)->filePath.endsWith(QStringLiteral("/file%1.rf").arg(n)));
            QCOMPARE(records.at(n)->available, n < 3);
            QCOMPARE(records.at(n)->thread(), index->thread());
        }
        QCOMPARE(env.toasts.count(getText(5013).arg(3)), 1);
        QCOMPARE(env.toasts.count(getText(5014).arg(4)), 1);
        QCOMPARE(storedRows("TDevice"), devicesBefore);
        QCOMPARE(storedRows("TLocalRecordFileInfo"), indexBefore);
        index.reset();
        devices.reset();
    }

    void recordIndexReadAgainStopsWhenAsked_data()
    {
        QTest::addColumn<int>("checksBeforeStop");
        QTest::newRow("asked before it looks at the drives") << 0;
        QTest::newRow("asked among the rows") << 2;
    }

    // The index's read again looks for each row's file on its drive, on the recorder's thread:
    // a hundred thousand rows on a slow drive outlast any wait of the exit. Asked to stop (the
    // recorder's stop), it ends without handing over a part, stays asked for, and a later ask
    // reads it whole.
    void recordIndexReadAgainStopsWhenAsked()
    {
        QFETCH(int, checksBeforeStop);
        RegistryTestEnv env;
        QTemporaryDir drive;
        const QString folder = drive.filePath(QStringLiteral("save/"));
        {
            KVLocalRecordFileInfosMng seeding;
            for (int n = 0; n < 4; ++n)
                recordOn(seeding, folder, QDate(2026, 3, 1).addDays(n), n, DriveMark::Leave, n);
        }
        std::unique_ptr<KVLocalRecordFileInfosMng> index;
        {
            DatabaseLock other(env.dbPath);
            QVERIFY2(other.take(), qPrintable(other.error()));
            ShortBusyTime shortWait;
            QVERIFY(reopen(env.dbPath));
            index = std::make_unique<KVLocalRecordFileInfosMng>();
            QVERIFY(!index->loaded());
        }
        QVERIFY(reopen(env.dbPath));
        QVERIFY(KVReadRetry::anyPending());

        std::atomic<int> checks{0};
        const int readsBefore = KVReadRetry::readsStarted();
        std::thread(askStopping, env.dbPath, KVReadRetry::Stop([&checks, checksBeforeStop] {
                        return checks.fetch_add(1) >= checksBeforeStop;
                    })).join();
        QCOMPARE(KVReadRetry::readsStarted(), readsBefore + 1);
        QCoreApplication::processEvents();
        QCOMPARE(index->count(), 0);
        QVERIFY(!index->loaded());
        QVERIFY(KVReadRetry::anyPending());
        QVERIFY2(checks.load() > checksBeforeStop, qPrintable(QString::number(checks.load())));

        std::thread(askFrom, env.dbPath).join();
        QTRY_VERIFY_WITH_TIMEOUT(index->loaded(), kTestWaitMs);
        QCOMPARE(index->count(), 4);
        QVERIFY(!KVReadRetry::anyPending());
    }

    // The devices read in part: a virtual device's channels could not be read at start. They
    // come when the table reads again, bound to their real device, and nothing stored moved.
    void virtualChannelsReadInPartAreReadAgain()
    {
        RegistryTestEnv env;
        const qint64 real = ModelTestEnv::insertRow(
            "INSERT INTO TDevice (Name, Address, Port, ChannelNum) VALUES ('Cam', '10.0.0.5', "
            "8000, 4)");
        const qint64 wall = ModelTestEnv::insertRow(
            "INSERT INTO TDevice (Name, Address, Port, ChannelNum, IsVirtualDevice) "
            "VALUES ('Wall', '', 0, 2, 1)");
        for (int no = 0; no < 2; ++no)
            ModelTestEnv::insertRow("INSERT INTO TVirtualChannel (VirtualDeviceID, RealDeviceID, "
                                    "ChannelNo, RowNo) VALUES (?, ?, ?, ?)",
                                    {wall, real, no, no});
        const QStringList before = storedRows("TDevice") + storedRows("TVirtualChannel");
        UnreadableTable channels(QStringLiteral("TVirtualChannel"));
        QVERIFY(channels.moved());
        KVDevicesModel devices;
        QCOMPARE(devices.devices().size(), 2);
        KVDevice *virtualDevice = devices.deviceById(wall);
        QVERIFY(virtualDevice);
        QCOMPARE(virtualDevice->virtualChannels().size(), 0);
        QVERIFY(toastShown(env.toasts, 4648));
        QVERIFY(KVReadRetry::anyPending());

        std::thread(askFrom, env.dbPath).join();
        QCoreApplication::processEvents();
        QCOMPARE(virtualDevice->virtualChannels().size(), 0);
        channels.back();
        std::thread(askFrom, env.dbPath).join();
        QTRY_COMPARE(virtualDevice->virtualChannels().size(), 2);
        QVERIFY(!KVReadRetry::anyPending());
        QCOMPARE(devices.devices().size(), 2);
        QCOMPARE(devices.deviceById(wall), virtualDevice);
        for (const KVVirtualChannel *vc : virtualDevice->virtualChannels()) {
            QCOMPARE(vc->realDevice(), devices.deviceById(real));
            QCOMPARE(vc->thread(), devices.thread());
        }
        QCOMPARE(storedRows("TDevice") + storedRows("TVirtualChannel"), before);
    }

    // A record file row refused under another program's lock names the lock, also when the
    // statement could not even be prepared (its connection had not read the schema yet), for
    // each of the index's writers.
    void refusedRecordFileRowNamesTheLock_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::newRow("new row") << true;
        QTest::newRow("times") << false;
    }
    void refusedRecordFileRowNamesTheLock()
    {
        QFETCH(bool, insert);
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        KVLocalRecordFileInfo record;
        record.ID = 1;
        record.filePath = QStringLiteral("/nowhere/a.mp4");
        DatabaseLock other(env.dbPath);
        QVERIFY2(other.take(), qPrintable(other.error()));
        // A connection that has read nothing yet: its prepare meets the lock.
        QVERIFY(reopen(env.dbPath));
        QString error;
        const bool stored = insert ? KVLocalRecordFileInfoTable::insert(&record, &error)
                                   : KVLocalRecordFileInfoTable::updateTimes(&record, &error);
        QVERIFY(!stored);
        QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("Parameter count")), qPrintable(error));
    }

    // Saves write the channels whose assignment changed, nothing else: one channel moved to
    // another strategy and one taken off leave the other rows as they were, and a row the
    // database refuses keeps the channel's old row instead of none.
    void savesWriteOnlyTheChannelsThatChanged()
    {
        RegistryTestEnv env;
        const qint64 strategyId = seedSchedule(3);
        const qint64 other = ModelTestEnv::insertRow(
            "INSERT INTO TLocalRecordStrategy (Name) VALUES ('nights')");
        KVGroupsModel groups;
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        KVLocalRecordStrategy *nights = manager->strategyById(other);
        QVERIFY(nights);
        const qint64 thirdId = seededChannel(groups, 2)->ID;
        const auto rowOfThird = [thirdId] {
            QSqlQuery q = ModelTestEnv::query("SELECT rowid, StrategyID, IsChecked, IsStart "
                                              "FROM TLocalRecordSchedule WHERE ChannelID = ?",
                                              {thirdId});
            return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString(),
                                          q.value(2).toString(), q.value(3).toString()}
                            : QStringList();
        };
        const QStringList untouched = rowOfThird();
        QCOMPARE(untouched.size(), 4);

        // A refused insert: the channel keeps its stored row.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE INSERT ON "
                                      "TLocalRecordSchedule BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        KVGroupChannel *first = seededChannel(groups, 0);
        first->m_recordStrategy->removeChannel(first);
        first->m_recordStrategy = nights;
        nights->addChannel(first);
        QVERIFY(!groups.saveRecordScheduleAssignments());
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT StrategyID FROM TLocalRecordSchedule "
                                                 "WHERE ChannelID = %1")
                                             .arg(first->ID))
                     .toLongLong(),
                 strategyId);
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));

        KVGroupChannel *second = seededChannel(groups, 1);
        second->m_recordStrategy->removeChannel(second);
        second->m_recordStrategy = nullptr;
        QVERIFY(groups.saveRecordScheduleAssignments());
        QCOMPARE(storedRows("TLocalRecordSchedule").size(), 2);
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT StrategyID FROM TLocalRecordSchedule "
                                                 "WHERE ChannelID = %1")
                                             .arg(first->ID))
                     .toLongLong(),
                 other);
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT COUNT(*) FROM TLocalRecordSchedule "
                                                 "WHERE ChannelID = %1")
                                             .arg(second->ID))
                     .toInt(),
                 0);
        // The channel that did not change keeps its very row (same rowid), not a rewrite.
        QCOMPARE(rowOfThird(), untouched);
    }

    // A close with nothing changed asks nothing of a database another program holds; a change
    // it cannot write is reported on screen and written by the next flush.
    void closeWritesOnlyWhatChanged()
    {
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        seedSchedule(2);
        KVGroupsModel groups;
        KVRecordScheModelManager::instance();
        DatabaseLock other(env.dbPath);
        QVERIFY2(other.take(), qPrintable(other.error()));
        QVERIFY(groups.flush());
        QVERIFY(!env.toasts.contains(getText(4643)));
        KVGroupChannel *first = seededChannel(groups, 0);
        first->IsStart = false;
        QVERIFY(!groups.flush());
        QVERIFY(env.toasts.contains(getText(4643)));
        other.release();
        QVERIFY(groups.flush());
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT IsStart FROM TLocalRecordSchedule "
                                                 "WHERE ChannelID = %1")
                                             .arg(first->ID))
                     .toInt(),
                 0);

        // A moved channel whose order number is refused keeps its stored number in memory, so
        // the next flush writes it.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE UPDATE ON TGroupChannel "
                                      "BEGIN SELECT RAISE(ABORT, 'no'); END"));
        groups.groups().at(0)->groupDevices().at(0)->groupChannels().swapItemsAt(0, 1);
        QVERIFY(!groups.flush());
        QCOMPARE(first->OrderNum, quint16(0));
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));
        QVERIFY(groups.flush());
        QCOMPARE(first->OrderNum, quint16(1));
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT OrderNum FROM TGroupChannel WHERE ID = %1").arg(first->ID))
                     .toInt(),
                 1);
    }

    // Deleting a strategy takes it out of the assignments loaded at start as well: the
    // recording state table, built again afterwards, reads them and must never reach it.
    void deletedStrategyLeavesNoAssignmentBehind()
    {
        RegistryTestEnv env;
        const qint64 strategyId = seedSchedule(2);
        KVGroupsModel groups;
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        QListWidget list;
        manager->fillStrategyList(&list);
        QCOMPARE(KVLocalRecordRunningInfoModel::instance()->rowCount(), 2);
        KVLocalRecordRunningInfoModel::destroyInstance();

        list.setCurrentRow(0);
        QVERIFY(manager->deleteStrategy(&list));
        QCOMPARE(KVLocalRecordRunningInfoModel::instance()->rowCount(), 0);
        for (const KVLocalRecordSchedule &s : manager->schedules())
            QVERIFY(s.StrategyID != strategyId);
    }

    // A delete the database refuses keeps the strategy, and its item where it was in the list.
    void refusedStrategyDeleteKeepsItsPlace()
    {
        RegistryTestEnv env;
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        QListWidget list;
        for (int i = 0; i < 3; ++i)
            QVERIFY(manager->newStrategy(&list));
        const QStringList names{list.item(0)->text(), list.item(1)->text(),
                                list.item(2)->text()};
        QListWidgetItem *middle = list.item(1);
        KVLocalRecordStrategy *kept = manager->strategyOfItem(middle);
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE DELETE ON "
                                      "TLocalRecordStrategy BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        list.setCurrentRow(1);
        QVERIFY(!manager->deleteStrategy(&list));
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(1), middle);
        QCOMPARE(QStringList({list.item(0)->text(), list.item(1)->text(), list.item(2)->text()}),
                 names);
        QCOMPARE(manager->strategyOfItem(middle), kept);
        QVERIFY(manager->strategies().contains(kept));
    }

private:
    std::shared_ptr<FakeDrives> m_drives = std::make_shared<FakeDrives>();
};

REGISTRY_TEST_MAIN(TestFailedReads)
#include "tst_failedreads.moc"
