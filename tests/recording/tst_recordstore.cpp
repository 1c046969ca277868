/*
 * Checks what local recording keeps between runs and how it treats its drives: schedule rows, the
 * index of record files, save folders, the policy that moves on or deletes when a drive is full,
 * and the state table. Many tests put files into an index with recordOn, change the drive or the
 * database under it, then build a new index or run checkDisk and compare memory, SQL rows and
 * files on disk. Where simulated drives are used, the provider is installed before the tree
 * singleton is first asked for, since the tree takes its save paths from it.
 */
#include "DatabaseFaults.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileMng.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVLocalRecordStrategyTimeTable.h"
#include "KVRecordStoreLock.h"
#include "KVSaveDriveIdentity.h"
#include "Model_ServiceLocator.h"

#include <QThread>

#include <sys/sysmacros.h>

#include <atomic>

#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>

// Each test declares its RegistryTestEnv before any index or model. Locals are destroyed in
// reverse order, so those objects end while the environment still exists.
class TestRecordStore : public QObject
{
    Q_OBJECT

private slots:
    // The tree, the policy and the schedule manager are singletons of the process, so the reset
    // runs on both sides of every test to keep one test's drives and records out of the next.
    void init() { resetLocalRecording(); }
    void cleanup() { resetLocalRecording(); }

    // A day's mask has 48 bits, one for each half hour, and is stored as a number. The rows cover
    // both ends of that range, nothing set, everything set, and a number too wide for it.
    void masksRoundTripThroughTheTable_data()
    {
        QTest::addColumn<quint64>("stored");
        QTest::addColumn<quint64>("readBack");
        // One shifted by 48, less one, sets bits 0 to 47 and no others.
        const quint64 all = (quint64(1) << 48) - 1;
        QTest::newRow("first and last half hour") << (quint64(1) << 47) + 1
                                                  << (quint64(1) << 47) + 1;
        // Bits 48, 2 and 0 are set; bit 48 lies past the last half hour and is lost, which leaves
        // 4 + 1 = 5.
        QTest::newRow("bits above 47 dropped") << (quint64(1) << 48) + 5 << quint64(5);
        QTest::newRow("none") << quint64(0) << quint64(0);
        QTest::newRow("all") << all << all;
    }

    void masksRoundTripThroughTheTable()
    {
        QFETCH(quint64, stored);
        QFETCH(quint64, readBack);
        RegistryTestEnv env;
        KVLocalRecordStrategyTime row;
        row.weekDay = 3;
        row.StrategyID = 9;
        row.NomalRecord = KVLocalRecordStrategyTime::halfHourMaskFromNumber(stored);
        // The row is a local object, so the table only reads from it and stores its values; the
        // test keeps the object.
        QVERIFY(KVLocalRecordStrategyTimeTable::insert(&row));
        // The rows come back as plain pointers that belong to the caller, hence the qDeleteAll
        // further down.
        const QList<KVLocalRecordStrategyTime *> rows =
            KVLocalRecordStrategyTimeTable::loadAll().take();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(KVLocalRecordStrategyTime::halfHourMaskToNumber(rows.at(0)->NomalRecord),
                 readBack);
        // The mask keeps its full length even for a small number such as 5, so code may index any
        // half hour without checking the size.
        QCOMPARE(rows.at(0)->NomalRecord.size(), 48);
        QCOMPARE(rows.at(0)->weekDay, 3);
        qDeleteAll(rows);
        // The index is twice the hour, plus one from minute 30 on: 13:29 gives 26 and 13:30 gives
        // 27.
        QCOMPARE(KVLocalRecordStrategyTime::halfHourOf(QTime(13, 29)), 26);
        QCOMPARE(KVLocalRecordStrategyTime::halfHourOf(QTime(13, 30)), 27);
    }

    // The next number is one more than the largest in the list, and gaps are not filled: 0, 3 and
    // 7 give 8. An empty list gives 0, while a list with only a name of another form gives 1.
    void newStrategyNamesCountOnFromTheLargestNumber()
    {
        RegistryTestEnv env;
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        QListWidget list;
        QCOMPARE(manager->newStrategyName(&list), getText(862).arg(0));
        for (int n : {0, 3, 7})
            list.addItem(getText(862).arg(n));
        QCOMPARE(manager->newStrategyName(&list), getText(862).arg(8));
        list.clear();
        list.addItem(QStringLiteral("Nights"));
        QCOMPARE(manager->newStrategyName(&list), getText(862).arg(1));

        // A new strategy is stored with a 30-minute file length and listed as current.
        KVLocalRecordStrategy *s = manager->newStrategy(&list);
        QCOMPARE(s->SwitchFileTime, quint16(30));
        QVERIFY(s->ID > 0);
        QCOMPARE(list.currentItem()->text(), s->Name);
        // The list item leads back to the very same strategy object, not to a copy; the pointers
        // are compared.
        QCOMPARE(manager->strategyOfItem(list.currentItem()), s);
    }

    // A strategy goes with its week rows; replacing rows is all or nothing.
    void strategiesGoWithTheirWeekRows()
    {
        RegistryTestEnv env;
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        QListWidget list;
        KVLocalRecordStrategy *keep = manager->newStrategy(&list);
        KVLocalRecordStrategy *gone = manager->newStrategy(&list);
        // Both strategies get a row of their own, so that the deletion below can show that only
        // the deleted one loses its rows.
        for (KVLocalRecordStrategy *s : {keep, gone}) {
            auto *row = new KVLocalRecordStrategyTime;
            row->StrategyID = s->ID;
            row->NomalRecord.setBit(4);
            QVERIFY(manager->addStrategyTime(row));
        }
        // Neither new row is given a strategy ID here; replaceStrategyTimes files them under the
        // ID it is passed, as the query on that ID shows. The count is 2 and not 3 because the row
        // added before is replaced, not joined.
        auto *a = new KVLocalRecordStrategyTime;
        auto *b = new KVLocalRecordStrategyTime;
        b->weekDay = 7;
        QVERIFY(manager->replaceStrategyTimes(keep->ID, {a, b}));
        QCOMPARE(manager->strategyTimes(keep->ID).size(), 2);
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT COUNT(*) FROM TLocalRecordStrategyTime "
                                                 "WHERE StrategyID = %1").arg(keep->ID)).toInt(),
                 2);

        // The ID is copied before the deletion, after which the object must not be read. The later
        // contains(gone) compares the pointer's value only and does not follow it.
        const qint64 goneId = gone->ID;
        // deleteStrategy works on the list's current item; row 1 is the second strategy added.
        list.setCurrentRow(1);
        QVERIFY(manager->deleteStrategy(&list));
        QVERIFY(!manager->strategies().contains(gone));
        QCOMPARE(list.count(), 1);
        QVERIFY(manager->strategyTimes(goneId).isEmpty());
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT COUNT(*) FROM TLocalRecordStrategyTime "
                                                 "WHERE StrategyID = %1").arg(goneId)).toInt(),
                 0);

        // A refused write changes nothing in memory and says so.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE INSERT ON "
                                      "TLocalRecordStrategyTime BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        // The trigger refuses every insert into the table. The two rows stored before must survive
        // in memory, so the manager cannot give up the old rows until the new ones are written.
        QVERIFY(!manager->replaceStrategyTimes(keep->ID, {new KVLocalRecordStrategyTime}));
        QCOMPARE(manager->strategyTimes(keep->ID).size(), 2);
        QCOMPARE(env.toasts, QStringList{getText(532)});
        // A row whose insert was refused stays in memory; the close tries it again and says
        // so when it is refused once more, leaving the stored rows as they are.
        auto *late = new KVLocalRecordStrategyTime;
        // A single added row behaves differently from a replacement: the refusal is returned to
        // the caller, but the row is kept for a later try.
        late->StrategyID = keep->ID;
        QVERIFY(!manager->addStrategyTime(late));
        QVERIFY(!manager->saveAllStrategyTimes());
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordStrategyTime").toInt(),
                 2);
        // With the trigger gone the same call stores the waiting row, which gets its ID only now,
        // and the table grows from 2 rows to 3.
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));
        QVERIFY(manager->saveAllStrategyTimes());
        QVERIFY(late->ID > 0);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordStrategyTime").toInt(),
                 3);
    }

    // Follows an index over three loads: the first writes rows, the second drops the row of a file
    // that is gone, the third keeps a row whose whole day folder is gone.
    void indexDropsMissingFilesAndStoresTimes()
    {
        RegistryTestEnv env;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("rec/"));
        {
            // The first index ends with this block, so the next one has to learn everything from
            // the database and the disk.
            KVLocalRecordFileInfosMng index;
            recordOn(index, folder, QDate(2026, 3, 2), 1);
            // Added second but dated a day before the first, so oldestFile must go by day and not
            // by order of insertion.
            KVLocalRecordFileInfo *b = recordOn(index, folder, QDate(2026, 3, 1), 2);
            recordOn(index, folder, QDate(2026, 3, 1), 3);
            QCOMPARE(index.oldestFile(), b);
            QCOMPARE(index.filesOfDay(QDate(2026, 3, 1)).size(), 2);
            // Times of 0 (nothing recorded) stay unknown: no row of 1970.
            index.setTimes(b, 0, 0);
            QVERIFY(!b->timesKnown);
            // Times are microseconds since 1970; these two lie 60,000,000 apart, which is one
            // minute.
            index.setTimes(b, 1700000000000000, 1700000060000000);
            QVERIFY(b->timesKnown);
            // The file goes behind the index's back, so its row is still in the table when the
            // block ends: 3 rows, though only 2 files are left.
            QFile::remove(b->filePath);
        }
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 3);
        // Loading compares rows with files. The lost file's day folder still exists with another
        // file in it, so the loss counts as a deletion and the row is removed from the table too.
        KVLocalRecordFileInfosMng reloaded;
        QCOMPARE(reloaded.count(), 2);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 2);
        // Oldest first, whatever the insertion order.
        QCOMPARE(reloaded.records().at(0)->saveDay, QDate(2026, 3, 1));
        // The file left from 1 March is the third one recorded, which was never given times.
        QVERIFY(!reloaded.records().at(0)->timesKnown);
        // Empty text and an impossible hour both give a null QDateTime, so a damaged field cannot
        // turn into a false time.
        QCOMPARE(KVLocalRecordFileInfo::timeFromText(QString()), QDateTime());
        QCOMPARE(KVLocalRecordFileInfo::timeFromText("20260301 25:00:00"), QDateTime());

        // The newest day's folder removed outside the client: nothing on the drive is later
        // than its file, as on a copy of the drive made before that day. Its row waits,
        // unavailable; the other day's file stays.
        QVERIFY(QDir(folder + QStringLiteral("20260302")).removeRecursively());
        KVLocalRecordFileInfosMng again;
        QCOMPARE(again.count(), 2);
        QCOMPARE(again.unavailableCount(), 1);
        QCOMPARE(again.oldestFile()->saveDay, QDate(2026, 3, 1));
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 2);
    }

    // A second drive away for one start (unplugged, not mounted yet): its save folder is
    // missing, so its files are not taken for deleted. Their rows stay, the records are marked
    // unavailable (no age for the disk policy), and they count again when the drive is back,
    // whether at the next start or during the session; a file deleted while it was away goes
    // then.
    void absentDriveKeepsItsRecordings()
    {
        RegistryTestEnv env;
        QTemporaryDir dir;
        // Renaming this folder plays the part of unplugging the drive: the save folder and all it
        // holds vanish together and come back together.
        const QString drive = dir.filePath(QStringLiteral("d2"));
        const QString away = dir.filePath(QStringLiteral("unplugged"));
        const QString folder = drive + QStringLiteral("/localRecordFile/");
        QString deleted;
        {
            KVLocalRecordFileInfosMng index;
            recordOn(index, folder, QDate(2026, 3, 1), 1);
            // Only the path is kept, since the record itself goes with the index at the end of the
            // block.
            deleted = recordOn(index, folder, QDate(2026, 3, 1), 2, DriveMark::Leave, 60)
                          ->filePath;
            recordOn(index, folder, QDate(2026, 3, 2), 3);
        }
        QVERIFY(QDir().rename(drive, away));
        {
            // All three records stay in the count but are unavailable, and oldestFile gives null,
            // so a policy looking for something to delete finds nothing.
            KVLocalRecordFileInfosMng index;
            QCOMPARE(index.count(), 3);
            QCOMPARE(index.unavailableCount(), 3);
            QCOMPARE(index.oldestFile(), nullptr);
            QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(),
                     3);
        }
        {
            // This index too starts without the drive; the drive then comes back while the index
            // is alive, and refreshUnavailable does what a new start would otherwise do.
            KVLocalRecordFileInfosMng index;
            QCOMPARE(index.unavailableCount(), 3);
            QVERIFY(QDir().rename(away, drive));
            // Removed before the refresh, so the refresh has to tell two returned files from one
            // that is really gone: 3 records become 2.
            QVERIFY(QFile::remove(deleted));
            index.refreshUnavailable();
            QCOMPARE(index.count(), 2);
            QCOMPARE(index.unavailableCount(), 0);
            QCOMPARE(index.oldestFile()->saveDay, QDate(2026, 3, 1));
        }
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 2);
        // A fresh load must agree with what the refresh left in the table.
        KVLocalRecordFileInfosMng again;
        QCOMPARE(again.count(), 2);
        QCOMPARE(again.unavailableCount(), 0);
    }

    // An index that cannot be read at start is reported on screen and its rows left alone:
    // none is taken for a file that is gone.
    void unreadIndexIsReportedAndLeftAlone()
    {
        RegistryTestEnv env;
        QTemporaryDir dir;
        {
            // Leaves one stored row behind, which the unreadable load below could wrongly discard.
            KVLocalRecordFileInfosMng index;
            recordOn(index, dir.filePath(QStringLiteral("rec/")), QDate(2026, 3, 1), 1);
        }
        {
            // The guard has to end with this block, because the count after it reads the same
            // table.
            UnreadableTable unread(QStringLiteral("TLocalRecordFileInfo"));
            QVERIFY(unread.moved());
            KVLocalRecordFileInfosMng index;
            // A count of 0 alone would look like an empty index; loaded() tells a failed read from
            // a table without rows.
            QVERIFY(!index.loaded());
            QCOMPARE(index.count(), 0);
        }
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 1);
        QCOMPARE(env.toasts.size(), 1);
        // The message is compared up to its first placeholder only, as the filled-in part varies.
        QVERIFY(env.toasts.first().startsWith(getText(4649).section("%1", 0, 0)));
    }

    // Rows the database refuses (made read-only, or held by another program) are kept with
    // their records and written when it takes them again: a file's row, its closing times, and
    // the row of a file closed without times. The operator is told once, on screen, per
    // stretch of refusals.
    void refusedIndexRowsAreKeptAndStoredLater_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("read-only") << false;
        QTest::newRow("held by another program") << true;
    }

    // Brings three kinds of unfinished writing together, a missing row, a missing row of a file
    // without times, and missing times of a stored row, then lets the database accept them again.
    void refusedIndexRowsAreKeptAndStoredLater()
    {
        QFETCH(bool, locked);
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("rec/"));
        const QDate day(2026, 3, 1);
        KVLocalRecordFileInfosMng index;
        // Stored while the database still takes rows, so later only its times are outstanding and
        // not the row itself.
        KVLocalRecordFileInfo *closed = recordOn(index, folder, day, 1);
        QVERIFY(closed->ID > 0);
        // Counts what the database holds, as against index.count(), which counts the records in
        // memory.
        const auto rows = [] {
            return RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt();
        };
        // Switches the refusal on or off in the way the data row asks for. The cast to void drops
        // the result of take() and gives both arms of the conditional the same type.
        const auto refuse = [&](DatabaseLock &other, bool on) {
            if (locked)
                on ? (void)other.take() : other.release();
            else
                setReadOnly(on);
        };
        DatabaseLock other(env.dbPath);
        refuse(other, true);
        KVLocalRecordFileInfo *unstored = recordOn(index, folder, day, 2);
        KVLocalRecordFileInfo *noTimes = recordOn(index, folder, day, 3);
        index.setTimes(closed, 1700000000000000, 1700000060000000);
        // Closed without frames: no times, but its row is due all the same.
        index.setTimes(noTimes, 0, 0);
        // Memory holds all three records although only one row is stored. All three are pending,
        // yet there is a single message, since the refusals follow one another without a success
        // between them.
        QCOMPARE(index.count(), 3);
        QCOMPARE(index.pendingCount(), 3);
        QCOMPARE(env.toasts.size(), 1);
        QVERIFY2(env.toasts.first().startsWith(getText(4650).section("%1", 0, 0)),
                 qPrintable(env.toasts.first()));
        refuse(other, false);
        // Ending the refusal writes nothing by itself; the rows wait for the next storePending.
        QCOMPARE(rows(), 1);

        // Two rows are inserted and one is updated, so the table goes from 1 row to 3 and nothing
        // is left pending.
        index.storePending(true);
        QCOMPARE(index.pendingCount(), 0);
        QCOMPARE(rows(), 3);
        QVERIFY(unstored->ID > 0 && noTimes->ID > 0);
        // The closing time is compared in its stored text form, which proves that the update
        // reached the row written before the refusal.
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT EndTime FROM TLocalRecordFileInfo "
                                                 "WHERE ID = %1")
                                             .arg(closed->ID))
                     .toString(),
                 KVLocalRecordFileInfo::timeText(closed->EndTime));
        // Catching up is silent; the count is still the one message from the refusal.
        QCOMPARE(env.toasts.size(), 1);

        // A new stretch of refusals is reported again.
        refuse(other, true);
        // The successful writes ended the first stretch, so this refusal brings a second message.
        // Its row makes 4 once it is stored.
        recordOn(index, folder, day, 4);
        refuse(other, false);
        QCOMPARE(env.toasts.size(), 2);
        index.storePending(true);
        QCOMPARE(rows(), 4);
    }

    // A file's row refused when the file began is written when the file closes, also when
    // the file closes without times (nothing recorded).
    void fileClosedWithoutTimesIsStillIndexed()
    {
        RegistryTestEnv env;
        QTemporaryDir dir;
        KVLocalRecordFileInfosMng index;
        // Only inserts are refused, so the index can be built and read as usual.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE INSERT ON "
                                      "TLocalRecordFileInfo BEGIN SELECT RAISE(ABORT, 'full'); "
                                      "END"));
        KVLocalRecordFileInfo *r =
            recordOn(index, dir.filePath(QStringLiteral("rec/")), QDate(2026, 3, 1), 1);
        // A negative ID marks a record that has no row yet.
        QVERIFY(r->ID < 0);
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));
        // Closing the file is itself the second try; no call to storePending is needed. Times of 0
        // must not be taken as a reason to skip the write.
        index.setTimes(r, 0, 0);
        QVERIFY(r->ID > 0);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 1);
    }

    // The reserve is 3000 MB. A drive with exactly that much free has nothing to use and gets flag
    // 0; one with 3001 has 1 MB to use and becomes the current path.
    void driveScanSkipsTheSystemVolumeAndKeepsTheReserve()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive("d1", 3000);
        drives->addDrive("d2", 3001);
        // The system volume is put first and given by far the most room, so a scan that failed to
        // skip it would show in the very first path. The two drives move to roots 1 and 2.
        drives->roots.prepend(drives->system);
        drives->free.insert(drives->system, 90000);
        KVTreeModel::setDriveProvider(drives);
        // Measured flags stand once a choice is saved.
        {
            // The settings must be in place before the tree is first created. The saved entry
            // names a path that neither drive has, and the index of -1 says that no path was
            // current.
            UserSettingsLocker locker;
            SettingsFile *s = getUserSettings();
            s->beginWriteArray("LocalRecordSaveMng", 1);
            s->setArrayIndex(0);
            s->setValue("Filepath", "none");
            s->setValue("flag", 1);
            s->endArray();
            s->setValue("LocalRecordSaveMng/curSavePathInfoIndex", -1);
        }
        KVTreeModel *tree = KVTreeModel::instance();
        const QList<SavePathInfo> paths = tree->savePaths();
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths.at(0).path, QDir(drives->roots.at(1)).filePath("localRecordFile/"));
        QCOMPARE(paths.at(0).flag, 0);
        QCOMPARE(paths.at(0).usableMB, 0);
        QCOMPARE(paths.at(1).flag, 1);
        QCOMPARE(paths.at(1).usableMB, 1);
        // The folder for recordings is on disk by now, although the test never made it.
        QVERIFY(QFileInfo(paths.at(1).path).isDir());
        QCOMPARE(tree->currentSavePath(), paths.at(1).path);

        QTableWidget table;
        tree->fillDiskTable(&table);
        QCOMPARE(table.rowCount(), 2);
        // Sizes are shown in gigabytes of 1024 MB with two decimals: 3001 / 1024 is 2.93.
        QCOMPARE(table.item(1, 3)->text(), QString("2.93"));
        QCOMPARE(table.horizontalHeaderItem(1)->text(), getText(538));
        // Unmounted, the drive keeps its row but shows no sizes; mounted again, it does.
        drives->unmounted << drives->roots.at(2);
        tree->fillDiskTable(&table);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.item(1, 2)->text(), QString());
        QCOMPARE(table.item(1, 3)->text(), QString());
        // The other drive is still mounted and must keep its figures when one drive goes.
        QVERIFY(!table.item(0, 2)->text().isEmpty());
        drives->unmounted.clear();
        tree->fillDiskTable(&table);
        QCOMPARE(table.item(1, 3)->text(), QString("2.93"));
    }

    // Which file system a save folder lies on comes from the mount table: the kernel's lines
    // are read with their escapes and stacked mounts, and a drive that is not in the table is
    // not there, whatever its mount point holds.
    void mountTableDecidesWhereADriveIs()
    {
        // The third field is the device number and the fifth the mount point, where \040 is an
        // octal escape for a space. Two lines share one mount point and the later one, 8:33, hides
        // the earlier. The short line and the one with a device of x:y are passed over, which
        // leaves 2 entries.
        const QHash<QString, quint64> table = KVStorageDriveProvider::parseMountInfo(
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "40 22 8:17 / /media/usb\\040disk rw - vfat /dev/sdb1 rw\n"
            "41 40 8:33 / /media/usb\\040disk rw - ext4 /dev/sdc1 rw\n"
            "short line\n"
            "42 22 x:y / /bad rw - ext4 /dev/sdd1 rw\n");
        QCOMPARE(table.size(), 2);
        QCOMPARE(table.value("/"), quint64(makedev(8, 1)));
        QCOMPARE(table.value("/media/usb disk"), quint64(makedev(8, 33)));

        // The real provider is tried on the machine that runs the test, so only things true of any
        // such machine are asked: a root mount, and a home folder that lies on some mount.
        const KVStorageDriveProvider real;
        QVERIFY(real.mountTable().contains("/"));
        QVERIFY(real.isOnDrive(QDir::homePath(), real.mountRootOf(QDir::homePath())));

        FakeDrives drives;
        const QString d = drives.addDrive("d", 50000);
        // A folder that has not been made yet still belongs to the drive it would be made on, so a
        // save path can be judged before it is created.
        QVERIFY(drives.isOnDrive(d + "/localRecordFile/not/made/yet", d));
        QCOMPARE(drives.mountRootOf(d + "/localRecordFile"), d);
        // The fallback folder lies beside the simulated drive and not on it, so it resolves to the
        // root of the temporary folder.
        QCOMPARE(drives.mountRootOf(drives.fallbackFolder()), drives.dir.path());
        // Only the mount entry goes; the folder itself is still on disk. Neither the save path nor
        // the mount point may then count as being on the drive.
        drives.unmounted << d;
        QVERIFY(!drives.isOnDrive(d + "/localRecordFile/", d));
        QVERIFY(!drives.isOnDrive(d, d));
    }

    // When the system volume is the only root there is no drive to list, and the fallback folder
    // becomes the single save path.
    void oneDiskRecordsIntoTheDataFolder()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        drives->roots = {drives->system};
        // Free space is looked up by mount root, and the fallback folder's root is the temporary
        // folder, so the figure is entered under that path.
        drives->free.insert(drives->dir.path(), 20000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        QCOMPARE(tree->savePathCount(), 1);
        QCOMPARE(tree->currentSavePath(), drives->fallbackFolder());
        QVERIFY(QFileInfo(drives->fallbackFolder()).isDir());
        QVERIFY(!tree->noUsableSavePath());
    }

    // Flags and the current index must survive a new tree. Destroying the instance forces the next
    // one to read the saved settings instead of answering from memory.
    void savedChoicesRoundTrip()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive("d1", 50000);
        drives->addDrive("d2", 50000);
        drives->addDrive("d3", 50000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        QSignalSpy changed(tree, &KVTreeModel::curSavePathChangeReq);
        QCOMPARE(tree->currentSavePathIndex(), 0);
        // Unchecking the current path moves recording to the next drive, from index 0 to 1, and
        // announces it once.
        tree->setSavePathState(0, Qt::Unchecked);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tree->currentSavePathIndex(), 1);
        tree->saveSavePathSettings();
        KVTreeModel::destroyInstance();

        tree = KVTreeModel::instance();
        // Flag 2 marks a path the user has excluded, as distinct from 0 for one without room and 1
        // for one in use or ready.
        QCOMPARE(tree->savePathFlag(0), 2);
        QCOMPARE(tree->cachedSavePathIndex(), 1);
        KVTreeModel::destroyInstance();

        // An index as large as the list means none.
        {
            UserSettingsLocker locker;
            getUserSettings()->setValue("LocalRecordSaveMng/curSavePathInfoIndex", 3);
        }
        // Three drives have indexes 0 to 2, so a stored 3 points past the end and is read as -1.
        QCOMPARE(KVTreeModel::instance()->cachedSavePathIndex(), -1);
    }

    // With a second drive free, a full one leads to a move and not to a deletion.
    void fullPathMovesToTheNextDriveOnce()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        const QString d1 = drives->addDrive("d1", 50000);
        drives->addDrive("d2", 50000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
        QSignalSpy moved(policy, &KVLocalRecordFileMng::switchLocalRecordFilepath);
        policy->checkDisk(false);
        QCOMPARE(moved.count(), 0);
        // One megabyte below the reserve of 3000. The first check moves to the second drive; the
        // second check finds that drive with room and must not announce another move.
        drives->free[d1] = 2999;
        policy->checkDisk(false);
        policy->checkDisk(false);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(tree->currentSavePathIndex(), 1);
        QCOMPARE(tree->savePathFlag(0), 0);
    }

    void loopRecordingDeletesTheOldestDayOfFullDrives()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        const QString d1 = drives->addDrive("d1", 50000);
        const QString d2 = drives->addDrive("d2", 50000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        KVLocalRecordFileInfosMng index;
        const QString f1 = tree->savePaths().at(0).path;
        const QString f2 = tree->savePaths().at(1).path;
        KVLocalRecordFileInfo *old1 = recordOn(index, f1, QDate(2026, 1, 1), 1);
        // The path is copied because the record is deleted by the policy before the path is needed
        // again.
        const QString oldPath = old1->filePath;
        recordOn(index, f1, QDate(2026, 1, 2), 2);
        // The excluded drive holds the oldest day of all; it loses nothing.
        recordOn(index, f2, QDate(2025, 12, 31), 3);
        // With the second drive excluded there is nowhere to move to, so deleting is the only way
        // to gain room.
        tree->setSavePathState(1, Qt::Unchecked);
        tree->rebuild();
        QVERIFY(tree->hasRecordFiles(7));

        KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
        QSignalSpy full(policy, &KVLocalRecordFileMng::DirFullSignal);
        // The provider now reports 100 MB, far below the reserve, but the drive is also marked as
        // unmeasurable, so the first check must not act on it.
        drives->free[d1] = 100;
        // An unmeasured drive is not a full one.
        drives->unmeasurable.insert(d1);
        policy->checkDisk(false);
        QCOMPARE(index.count(), 3);
        QCOMPARE(tree->savePathFlag(0), 1);
        drives->unmeasurable.clear();

        // The measurement counts again, so 1 January goes: its file, its record, its row and, as
        // the day is now empty, its folder. Recording need not stop, hence no DirFullSignal.
        policy->checkDisk(false);
        QCOMPARE(full.count(), 0);
        QVERIFY(!QFile::exists(oldPath));
        QCOMPARE(index.count(), 2);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordFileInfo").toInt(), 2);
        QVERIFY(!QFileInfo::exists(f1 + "20260101"));
        // The tree lets go of the record through the event loop, so its count is waited for and
        // not read at once.
        QTRY_COMPARE(tree->recordFilesOf(7).size(), 2);
        // Still full after the day: the next tick takes the next day, never the excluded drive.
        policy->checkDisk(false);
        QCOMPARE(index.count(), 1);
        policy->checkDisk(false);
        QCOMPARE(index.count(), 1);
        // The one record left is older than both that were deleted. It survives because the choice
        // is limited to drives in use, not because of its age.
        QCOMPARE(index.records().at(0)->saveDay, QDate(2025, 12, 31));
        QTRY_COMPARE(tree->recordFilesOf(7).size(), 1);
    }

    // The policy deletes on the recorder's thread while the GUI thread reads the index and the
    // tree: a record is freed only after the tree let go of it.
    void deletionsWhileTheTreeReads()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        // With 100 MB the drive is below its reserve at every check, and deleting does not change
        // the simulated figure, so each tick finds something to do.
        const QString d1 = drives->addDrive("d1", 100);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        KVLocalRecordFileInfosMng index;
        const QString folder = tree->savePaths().at(0).path;
        // Forty days of five files make 200 records, numbered 0 to 199.
        for (int day = 0; day < 40; ++day)
            for (int n = 0; n < 5; ++n)
                recordOn(index, folder, QDate(2026, 1, 1).addDays(day), day * 5 + n);
        tree->rebuild();
        const QString dbPath = env.dbPath;
        QThread worker;
        QObject job;
        // The lambda below is connected with this object as its context, so moving the object
        // makes the lambda run on the worker thread.
        job.moveToThread(&worker);
        std::atomic<bool> done{false};
        QObject::connect(&worker, &QThread::started, &job, [&]() {
            // A Qt database connection may be used only on the thread that opened it, so the
            // worker opens its own and closes it before it reports that it is done.
            SqlConnection conn;
            conn.openFile(dbPath);
            // One closed recording goes a tick.
            for (int i = 0; i < 200; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            SqlConnection::closeThreadConnection();
            done = true;
        });
        worker.start();
        qint64 seen = 0;
        while (!done) {
            {
                // The worker removes entries from this list, so it is walked under the store's
                // mutex. The lock is dropped before events are processed below.
                QMutexLocker lock(&KVRecordStoreLock::mutex());
                for (const KVLocalRecordFileInfo *r : index.records())
                    seen += r->filePath.size();
            }
            // No lock is taken for the tree's records. They stay valid because the tree changes on
            // this thread only and a record is freed after the tree has let go of it.
            for (const KVLocalRecordFileInfo *r : tree->recordFilesOf(7))
                seen += r->ChannelId;
            // Gives the tree its chance to handle the removals; without this the loop would not
            // exercise records leaving the tree while it is being read.
            QCoreApplication::processEvents();
        }
        // The worker has to be finished before the index is read without the mutex below.
        worker.quit();
        worker.wait();
        // Shows that the loop did read records while the worker was deleting.
        QVERIFY(seen > 0);
        QTRY_COMPARE(tree->recordFilesOf(7).size(), index.count());
        QCOMPARE(index.count(), 0);
    }

    void loopRecordingOffStopsAndKeepsEverything()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        const QString d1 = drives->addDrive("d1", 2000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        KVLocalRecordFileInfosMng index;
        // The QPointer turns null when the record is deleted, so the test can watch for that
        // without touching freed memory.
        const QPointer<KVLocalRecordFileInfo> record =
            recordOn(index, tree->savePaths().at(0).path, QDate(2026, 1, 1), 1);
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(false);
        KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
        QSignalSpy full(policy, &KVLocalRecordFileMng::DirFullSignal);
        // 2000 MB is below the reserve and overwriting is off, so the policy can only say that
        // recording must stop: one signal carrying false, with the file kept.
        policy->checkDisk(false);
        QCOMPARE(full.count(), 1);
        QCOMPARE(full.at(0).at(0).toBool(), false);
        QCOMPARE(index.count(), 1);
        // Resting: nothing more until overwriting is allowed.
        policy->checkDisk(true);
        QCOMPARE(full.count(), 1);
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(true);
        policy->checkDisk(true);
        QCOMPARE(full.count(), 2);
        // The same signal with true tells that recording may go on.
        QCOMPARE(full.at(1).at(0).toBool(), true);
        // Overwriting allowed again: the oldest day goes, its record with it.
        QTRY_VERIFY(!record);
        QCOMPARE(index.count(), 0);
    }

    // Reports arrive in any order, but the rows follow the tree: by group, then by device, then by
    // channel.
    void stateTableKeepsTreeOrderAndLastKnownSchedule()
    {
        RegistryTestEnv env;
        KVDevicesModel devices;
        KVGroupsModel groups;
        const auto device = [&devices](const QString &name, const QString &address) {
            auto *d = new KVDevice;
            d->Name = name;
            d->Address = address;
            d->Port = 80;
            d->ChannelNum = 4;
            d->User = "admin";
            devices.addDevice(d, false);
            return d;
        };
        KVDevice *a = device("A", "10.0.0.1");
        KVDevice *b = device("B", "10.0.0.2");
        KVDevice *c = device("C", "10.0.0.3");
        groups.addGroup("G1");
        groups.addGroup("G2");
        groups.addDeviceAtIndex(a, groups.index(0, 0));
        groups.addDeviceAtIndex(b, groups.index(0, 0));
        groups.addDeviceAtIndex(c, groups.index(1, 0));
        // No adapter runs here: each added device said it could not connect.
        env.toasts.clear();
        // Picks a channel by the positions of its group, its device and itself, all counted from
        // 0.
        const auto ch = [&groups](int g, int d, int n) {
            return groups.groups().at(g)->groupDevices().at(d)->groupChannels().at(n);
        };
        KVLocalRecordRunningInfoModel *table = KVLocalRecordRunningInfoModel::instance();
        QSignalSpy inserted(table, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
        // The first five reports are deliberately out of tree order. Each belongs to a new
        // channel, so each inserts one row and none counts as a change.
        table->applyReport(ch(0, 0, 2), {0, 4});
        table->applyReport(ch(0, 0, 0), {0, 4});
        table->applyReport(ch(0, 1, 1), {-1, 2});
        table->applyReport(ch(1, 0, 0), {-2, 2});
        table->applyReport(ch(0, 0, 1), {0, 4});
        QCOMPARE(inserted.count(), 5);
        QCOMPARE(changed.count(), 0);
        const QList<KVGroupChannel *> order = {ch(0, 0, 0), ch(0, 0, 1), ch(0, 0, 2),
                                               ch(0, 1, 1), ch(1, 0, 0)};
        for (int row = 0; row < order.size(); ++row)
            QCOMPARE(table->channelAt(row), order.at(row));
        QCOMPARE(table->index(0, 5).data().toString(), QString("1"));
        QCOMPARE(table->index(0, 4).data().toString(), QString("10.0.0.1"));
        QCOMPARE(table->index(0, 1).data().toString(), QString("G1"));
        QCOMPARE(table->headerData(8, Qt::Horizontal).toString(), getText(501));

        // A report from outside the schedule keeps the state shown; the row stays where it is.
        table->applyReport(ch(0, 0, 1), {-1, 0});
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(table->index(1, 7).data().toString(), getText(506));
        QCOMPARE(table->index(1, 8).data().toString(), getText(509));
        QCOMPARE(table->index(4, 7).data().toString(), getText(508));

        // Start Record acts on ticked rows only, and asks for a tick first.
        table->startChecked();
        QCOMPARE(env.toasts, QStringList{getText(502)});
        // Row 3 is the second device's channel, ch(0, 1, 1); it is the only one ticked, so it
        // alone may be started.
        QVERIFY(table->setData(table->index(3, 0), true, Qt::CheckStateRole));
        table->setHeaderCheckState(table->checkedState());
        // One ticked row out of five is neither none nor all, and 2 stands for that mixed state.
        QCOMPARE(table->headerCheckState(), 2);
        // Some rows ticked: the filled square of the icon set, not its tick.
        const auto headerIcon = [table] {
            return table->headerData(0, Qt::Horizontal, Qt::DecorationRole)
                .value<QIcon>()
                .cacheKey();
        };
        QCOMPARE(headerIcon(), iconNamed(QStringLiteral("CheckBox_1")).cacheKey());
        table->setHeaderCheckState(1);
        QCOMPARE(headerIcon(), iconNamed(QStringLiteral("CheckBox_2")).cacheKey());
        // The state set by hand for the icon check is replaced by the one that the ticks give,
        // before the start is tried.
        table->setHeaderCheckState(table->checkedState());
        table->startChecked();
        QVERIFY(ch(0, 1, 1)->IsStart);
        QVERIFY(!ch(0, 0, 0)->IsStart);
        table->removeChannel(ch(0, 1, 1));
        QCOMPARE(table->rowCount(), 4);

        // Rows that go last and rows that go between keep the same order.
        table->applyReport(ch(1, 0, 3), {0, 4});
        table->applyReport(ch(1, 0, 2), {0, 4});
        table->applyReport(ch(0, 1, 0), {0, 4});
        table->applyReport(ch(0, 0, 3), {0, 4});
        const QList<KVGroupChannel *> grown = {ch(0, 0, 0), ch(0, 0, 1), ch(0, 0, 2),
                                               ch(0, 0, 3), ch(0, 1, 0), ch(1, 0, 0),
                                               ch(1, 0, 2), ch(1, 0, 3)};
        QCOMPARE(table->rowCount(), int(grown.size()));
        for (int row = 0; row < grown.size(); ++row)
            QCOMPARE(table->channelAt(row), grown.at(row));
    }

    // The two rows lie on either side of the 30-day limit set below: a file reaches it on the
    // thirtieth day, not the day after.
    void retentionAgeDecidesOverwriting_data()
    {
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("29 days") << 29 << false;
        QTest::newRow("30 days") << 30 << true;
    }

    void retentionAgeDecidesOverwriting()
    {
        QFETCH(int, ageDays);
        QFETCH(bool, allowed);
        RegistryTestEnv env;
        FakeClock clock;
        // A fixed clock keeps the ages exact whatever day the test runs: 29 days back is 1 June,
        // 30 days back is 31 May.
        clock.fixed = QDateTime(QDate(2026, 6, 30), QTime(12, 0));
        QTemporaryDir dir;
        KVLocalRecordFileInfosMng index;
        recordOn(index, dir.filePath("r/"), clock.fixed.date().addDays(-ageDays), 1);
        // With this switch off the age of the oldest file decides; with it on, overwriting would
        // be allowed regardless of age.
        KVConfig::instance()->m_localRecordAutoCover.setBool(false);
        KVConfig::instance()->m_localRecordDurationDays.setInt(30);
        QCOMPARE(KVLocalRecordFileMng::instance()->overwriteAllowed(), allowed);
    }
};

REGISTRY_TEST_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
