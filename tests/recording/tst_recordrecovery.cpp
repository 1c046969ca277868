#include "DatabaseFaults.h"
#include "RecorderFixture.h"
#include "RecordFileWriter.h"
#include "SaveDriveChecks.h"
#include "ScratchMount.h"

#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileMng.h"
#include "KVLocalRecordOperator.h"
#include "KVRecordFile.h"
#include "KVSaveDriveIdentity.h"
#include "LocalRecordName.h"
#include "MediaFileNames.h"
#include "RecordFileRecovery.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

// The record file index matches the record files after every start, whatever ended the last
// session: rows the database refused up to the exit come back from their files, rows of a drive
// that only looks like the save drive are kept (or come back with their files), and a file
// without a frame leaves with its row.
namespace {
using namespace SaveDriveChecks;

// The record files under a save folder, by the recorder's naming.
QStringList recordFilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        LocalRecordName name;
        if (LocalRecordName::parse(path, &name))
            files << QDir::cleanPath(path);
    }
    files.sort();
    return files;
}

// Every file has one row with its times, and no row lacks its file.
bool rowsMatchFiles(const QStringList &files, QString *why)
{
    if (RecorderFixture::rows() != files.size()) {
        *why = QStringLiteral("%1 rows for %2 files").arg(RecorderFixture::rows())
                   .arg(files.size());
        return false;
    }
    for (const QString &path : files) {
        const QString where = QStringLiteral(" WHERE FilePath = '%1' AND StartTime <> '' AND "
                                             "EndTime <> '' AND StartTime <= EndTime")
                                  .arg(path);
        if (RecorderFixture::rows(where) != 1) {
            *why = QStringLiteral("no row with times for ") + path;
            return false;
        }
    }
    return true;
}

// A record file as the recorder names and files it, of one second at `stamp` (UTC), without a
// row.
QString fileAt(const QString &saveFolder, const QDateTime &stamp, int channel = 7)
{
    const QDateTime utc = stamp.toUTC();
    const QString day = saveFolder + utc.date().toString(QStringLiteral("yyyyMMdd"));
    QDir().mkpath(day);
    const QString path = day + QStringLiteral("/Shop_CH1_131073_3_%1_%2.rf")
                                   .arg(channel)
                                   .arg(utc.toString(QStringLiteral("yyyyMMddhhmmss")));
    if (!writeRecord(path, MediaFileNames::instantToDeviceTime(utc), 1))
        return QString();
    return path;
}

// The same with its row in the index.
QString recordedAt(KVLocalRecordFileInfosMng &index, const QString &saveFolder,
                   const QDateTime &stamp, int channel = 7)
{
    const QDateTime utc = stamp.toUTC();
    const QString path = fileAt(saveFolder, stamp, channel);
    if (path.isEmpty())
        return QString();
    auto *r = new KVLocalRecordFileInfo;
    r->GroupDevId = 3;
    r->ChannelId = channel;
    r->filePath = path;
    r->setSaveTime(utc);
    r->StartTime = utc;
    r->EndTime = utc.addSecs(1);
    r->timesKnown = true;
    index.add(r);
    return path;
}

// The adapter's local player reads the files' times.
struct AdapterOn
{
    AdapterOn()
    {
        KVSimFleet::prepareDefaultMedia();
        QKVAdapterInit();
    }
    ~AdapterOn() { QKVAdapterRelease(); }
};

bool copyTree(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

// The part of recording every test here shares: both channels record, past one file switch.
bool recordAcrossASwitch(RecorderFixture &f, FakeClock &clock)
{
    if (!f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }, 30000))
        return false;
    if (!f.tickForFrames(0, 1500000))
        return false;
    f.strategy->SwitchFileTime = 1;
    clock.pass(61);
    return f.tickUntil([&] { return f.calls(QStringLiteral("SwitchRecordFile")) >= 2; }, 30000)
           && f.tickForFrames(0, 1500000) && f.tickForFrames(1, 1500000);
}
} // namespace

class TestRecordRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // The exit asks the start's recovery to stop: it ends between two files, every file it
    // reached has its row and no other, and the next start indexes the rest.
    void aStopRequestEndsTheRunBetweenFiles()
    {
        RegistryTestEnv env;
        AdapterOn adapter;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QDateTime base(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        QString folder;
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
        }
        for (int i = 0; i < 12; ++i)
            QVERIFY(!fileAt(folder, base.addSecs(60 * i)).isEmpty());
        const QStringList files = recordFilesUnder(folder);
        QCOMPARE(files.size(), 12);

        KVLocalRecordFileInfosMng index;
        int asked = 0;
        const RecordFileRecovery part =
            RecordFileRecovery::run(&index, {folder}, [&asked] { return ++asked > 8; });
        QVERIFY(part.stopped);
        QVERIFY2(part.indexed > 0 && part.indexed < files.size(),
                 qPrintable(QString::number(part.indexed)));
        QCOMPARE(RecorderFixture::rows(), part.indexed);
        QCOMPARE(index.count(), part.indexed);

        const RecordFileRecovery rest = RecordFileRecovery::run(&index, {folder});
        QVERIFY(!rest.stopped);
        QCOMPARE(part.indexed + rest.indexed, int(files.size()));
        QString why;
        QVERIFY2(rowsMatchFiles(files, &why), qPrintable(why));
    }

    // A file whose row the database holds, while the index at hand does not list it (it was
    // read before the row came, or was emptied by a teardown beside the recovery): the row is
    // kept and no second one is stored; the index lists the file once.
    void aRowTheIndexDoesNotListIsNotStoredTwice()
    {
        RegistryTestEnv env;
        AdapterOn adapter;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QDateTime base(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        ClientStart start;
        const QString folder = start.tree()->savePaths().at(0).path;
        const QString listed = recordedAt(*start.index, folder, base);
        const QString unlisted = fileAt(folder, base.addSecs(60));
        QVERIFY(!listed.isEmpty() && !unlisted.isEmpty());

        // Read before the second file's row was stored by the other index.
        KVLocalRecordFileInfosMng stale;
        auto *row = new KVLocalRecordFileInfo;
        row->GroupDevId = 3;
        row->ChannelId = 7;
        row->filePath = unlisted;
        row->setSaveTime(base.addSecs(60));
        QVERIFY(start.index->add(row));
        const qint64 storedId = row->ID;

        RecordFileRecovery::run(&stale, {folder});
        const QString where = QStringLiteral(" WHERE FilePath = '%1'");
        QCOMPARE(RecorderFixture::rows(where.arg(unlisted)), 1);
        QCOMPARE(RecorderFixture::rows(where.arg(listed)), 1);
        QCOMPARE(RecorderFixture::rows(), 2);
        QCOMPARE(stale.count(), 2);
        QList<qint64> ids;
        for (const KVLocalRecordFileInfo *r : stale.records()) {
            if (r->filePath == unlisted)
                ids << r->ID;
        }
        QCOMPARE(ids, QList<qint64>{storedId});
        // The stored row took the times only the file gave.
        QCOMPARE(RecorderFixture::rows(where.arg(unlisted) + " AND StartTime <> ''"), 1);
    }

    // A database of an older version holds a file more than once: the load folds the copies
    // into one row (the one with times, else the oldest), says so, keeps every other row, and
    // from then on the database refuses a second row for a path.
    void copiesOfAFileAreFoldedIntoOneRowAtLoad()
    {
        RegistryTestEnv env;
        QVERIFY(RegistryTestEnv::exec("DROP INDEX IF EXISTS UX_TLocalRecordFileInfo_filePath"));
        const QString insert = QStringLiteral(
            "INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, SaveTime, "
            "StartTime, EndTime, TimeBase) VALUES (3, 7, %1, '20261201 08:00:00', %2, %3, "
            "'UTC')");
        const QString twice =
            QStringLiteral("'/s/20261201/Shop_CH1_131073_3_7_20261201080000.rf'");
        const QString once = QStringLiteral("'/s/20261201/Shop_CH1_131073_3_7_20261201080100.rf'");
        const QString times[] = {QStringLiteral("'20261201 08:00:00'"),
                                 QStringLiteral("'20261201 08:00:59'")};
        QVERIFY(RegistryTestEnv::exec(insert.arg(twice, "''", "''")));
        QVERIFY(RegistryTestEnv::exec(insert.arg(twice, times[0], times[1])));
        QVERIFY(RegistryTestEnv::exec(insert.arg(twice, "''", "''")));
        QVERIFY(RegistryTestEnv::exec(insert.arg(once, times[0], times[1])));
        QVERIFY(RegistryTestEnv::exec(insert.arg("NULL", "''", "''")));
        QVERIFY(RegistryTestEnv::exec(insert.arg("NULL", "''", "''")));
        const qint64 kept = RegistryTestEnv::scalar(
            "SELECT ID FROM TLocalRecordFileInfo WHERE StartTime <> '' AND filePath = " + twice)
                                .toLongLong();

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("record file index: 1 files had more than one "
                                                "row; 2 copies folded"));
        {
            KVLocalRecordFileInfosMng index;
            QCOMPARE(index.count(), 4);
        }
        QCOMPARE(RecorderFixture::rows(), 4);
        QCOMPARE(RecorderFixture::rows(" WHERE filePath = " + twice), 1);
        QCOMPARE(RegistryTestEnv::scalar("SELECT ID FROM TLocalRecordFileInfo WHERE filePath = "
                                         + twice).toLongLong(), kept);
        QCOMPARE(RecorderFixture::rows(" WHERE filePath IS NULL"), 2);
        QVERIFY(!RegistryTestEnv::exec(insert.arg(once, "''", "''")));
        QCOMPARE(RecorderFixture::rows(), 4);
    }

    // Another program holds the database (its write lock) across a file switch and the exit:
    // the rows of the files begun or closed meanwhile are refused up to the end. The next start
    // indexes those files again from themselves.
    void rowsRefusedUpToTheExitComeBackAtTheNextStart()
    {
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        FakeClock clock;
        QString folder;
        int rowsAtExit = 0;
        {
            DatabaseLock other(env.dbPath, DatabaseLock::Hold::Write);
            {
                RecorderFixture f;
                QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
                QVERIFY(f.tickUntil([&] { return f.rows() == 2; }, 30000));
                QVERIFY2(other.take(2000), qPrintable(other.error()));
                QVERIFY(recordAcrossASwitch(f, clock));
                folder = KVTreeModel::instance()->savePaths().at(0).path;
            }
            rowsAtExit = RecorderFixture::rows();
        }
        const QStringList files = recordFilesUnder(folder);
        qInfo("at the exit: %d rows for %lld record files", rowsAtExit,
              qint64(files.size()));
        QVERIFY(files.size() >= 4);
        QVERIFY(rowsAtExit < files.size());

        AdapterOn adapter;
        KVLocalRecordFileInfosMng next;
        const RecordFileRecovery done = RecordFileRecovery::run(&next, {folder});
        qInfo("after the next start: %d rows for %lld files (%d indexed again, %d completed)",
              RecorderFixture::rows(), qint64(files.size()), done.indexed, done.timesRead);
        QString why;
        QVERIFY2(rowsMatchFiles(files, &why), qPrintable(why));
        QCOMPARE(next.count(), int(files.size()));
        // Indexed again only once: the start after finds nothing to add.
        QCOMPARE(RecordFileRecovery::run(&next, {folder}).indexed, 0);
        QCOMPARE(RecorderFixture::rows(), int(files.size()));
    }

    // The database's drive (a small ext4 file system of its own) fills while recording and is
    // still full at the exit; the next start, with room again, indexes every file.
    void rowsRefusedByAFullDatabaseDriveComeBack()
    {
        RegistryTestEnv env;
        FakeClock clock;
        QTemporaryDir dbDrive;
        ScratchMount disk(8 << 20, dbDrive.path(), ScratchMount::Ext4);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        const QString db = QDir(disk.path()).filePath(QStringLiteral("vexa.db"));
        QVERIFY(QFile::copy(env.dbPath, db));
        {
            SqlConnection conn;
            QVERIFY(conn.openFile(db));
        }
        QString folder;
        int rowsAtExit = 0;
        {
            RecorderFixture f;
            QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
            QVERIFY(f.tickUntil([&] { return f.rows() == 2; }, 30000));
            QVERIFY(disk.fill());
            QVERIFY(recordAcrossASwitch(f, clock));
            folder = KVTreeModel::instance()->savePaths().at(0).path;
        }
        rowsAtExit = RecorderFixture::rows();
        const QStringList files = recordFilesUnder(folder);
        qInfo("database drive full at the exit: %d rows for %lld record files", rowsAtExit,
              qint64(files.size()));
        QVERIFY(rowsAtExit < files.size());

        disk.unfill();
        AdapterOn adapter;
        KVLocalRecordFileInfosMng next;
        RecordFileRecovery::run(&next, {folder});
        QString why;
        QVERIFY2(rowsMatchFiles(files, &why), qPrintable(why));
    }

    // A byte-for-byte copy of the save drive, made before the last recordings, is mounted in
    // its place for a start: the rows of the recordings only on the first drive stay. Where
    // the client records on the copy meanwhile, their rows may go; once the first drive is
    // back a start brings every one back with its file.
    void aLookAlikeDriveCostsNoRow_data()
    {
        QTest::addColumn<bool>("recordOnCopy");
        QTest::newRow("the copy only mounted") << false;
        QTest::newRow("recorded on the copy") << true;
    }
    void aLookAlikeDriveCostsNoRow()
    {
        QFETCH(bool, recordOnCopy);
        RegistryTestEnv env;
        AdapterOn adapter;
        auto drives = std::make_shared<FakeDrives>();
        const QString root = drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QString copy = drives->dir.filePath(QStringLiteral("copy"));
        const QString away = drives->dir.filePath(QStringLiteral("first"));
        const QDateTime base(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        QString folder;
        QStringList onlyOnFirst;
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
            for (int i = 0; i < 10; ++i)
                QVERIFY(!recordedAt(*first.index, folder, base.addSecs(60 * i)).isEmpty());
            QVERIFY(copyTree(root, copy));
            for (int i = 10; i < 31; ++i)
                onlyOnFirst << recordedAt(*first.index, folder, base.addSecs(60 * i));
        }
        QCOMPARE(RecorderFixture::rows(), 31);
        QVERIFY(QDir().rename(root, away) && QDir().rename(copy, root));
        {
            ClientStart onCopy;
            if (recordOnCopy) {
                for (int i = 40; i < 45; ++i)
                    QVERIFY(!recordedAt(*onCopy.index, folder, base.addSecs(60 * i)).isEmpty());
            }
            for (int i = 0; i < 3; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            onCopy.index->refreshUnavailable();
            int kept = 0;
            for (const QString &path : std::as_const(onlyOnFirst))
                kept += RecorderFixture::rows(QStringLiteral(" WHERE FilePath = '%1'")
                                                  .arg(path));
            qInfo("rows of the recordings only on the first drive, the copy mounted: %d of %lld",
                  kept, qint64(onlyOnFirst.size()));
            if (!recordOnCopy)
                QCOMPARE(kept, int(onlyOnFirst.size()));
        }
        QVERIFY(QDir(root).removeRecursively());
        QVERIFY(QDir().rename(away, root));
        {
            ClientStart back;
            RecordFileRecovery::atStart(back.index);
            for (const QString &path : std::as_const(onlyOnFirst))
                QCOMPARE(RecorderFixture::rows(QStringLiteral(" WHERE FilePath = '%1'")
                                                   .arg(path)),
                         1);
            QCOMPARE(back.index->unavailableCount(), recordOnCopy ? 5 : 0);
        }
    }

    // A row of an older version carries no mark; its file lies on a drive that is away while
    // another row's file is in the same day folder on the drive mounted there: the row stays,
    // and its file counts again once its drive is back.
    void anUnmarkedRowWaitsForItsDrive()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        const QString root = drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QDateTime at(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        QString awayFile;
        QString folder;
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
            awayFile = recordedAt(*first.index, folder, at);
            QVERIFY(!recordedAt(*first.index, folder, at.addSecs(60)).isEmpty());
        }
        QVERIFY(RegistryTestEnv::exec(
            QStringLiteral("UPDATE TLocalRecordFileInfo SET DriveMark = ''")));
        const QString kept = awayFile + QStringLiteral(".elsewhere");
        QVERIFY(QFile::rename(awayFile, kept));
        {
            ClientStart start;
            for (int i = 0; i < 3; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            start.index->refreshUnavailable();
            qInfo("rows with one file on a drive that is away: %d of 2", RecorderFixture::rows());
            QCOMPARE(RecorderFixture::rows(), 2);
            QCOMPARE(start.index->unavailableCount(), 1);
            QVERIFY(QFile::rename(kept, awayFile));
            start.index->refreshUnavailable();
            QCOMPARE(start.index->unavailableCount(), 0);
        }
    }

    // A kill early in recording leaves files the writer had not yet put a frame in, their rows
    // without times; the next start removes them with their rows. Only the recorder's own files
    // go: a file with a frame, a file of other naming, a large file the player cannot read and
    // a file whose row names another channel stay.
    void aFileWithoutAFrameLeavesWithItsRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("header only, 642 bytes") << "header" << true;
        // Killed while the database refused its row: no row at all, at the next start.
        QTest::newRow("header only, its row refused") << "header, no row" << true;
        QTest::newRow("empty") << "empty" << true;
        QTest::newRow("a frame") << "frame" << false;
        QTest::newRow("another naming") << "named" << false;
        QTest::newRow("large, unreadable to the player") << "large" << false;
        QTest::newRow("row of another channel") << "channel" << false;
        QTest::newRow("a link named like it, to 642 bytes elsewhere") << "link" << false;
        QTest::newRow("642 bytes in a folder of another mark") << "mark" << false;
        QTest::newRow("642 bytes, the database refusing the delete") << "refused" << false;
    }
    void aFileWithoutAFrameLeavesWithItsRow()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        RegistryTestEnv env;
        AdapterOn adapter;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        QString path;
        QString folder;
        QString elsewhere;
        const QDateTime at(QDate(2026, 12, 3), QTime(9, 30), Qt::UTC);
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
            QString written = recordedAt(*first.index, folder, at);
            QVERIFY(!written.isEmpty());
            path = written;
            if (kind == "named") {
                path = QFileInfo(written).absolutePath() + QStringLiteral("/my copy.rf");
                QVERIFY(QFile::rename(written, path));
            }
            QFile f(path);
            if (kind == "link") {
                // The operator's: a link where the file was, to a header-sized file elsewhere.
                elsewhere = drives->dir.filePath(QStringLiteral("operator.rf"));
                QVERIFY(QFile::rename(written, elsewhere));
                QVERIFY(QFile::resize(elsewhere, 642));
                QVERIFY(QFile::link(elsewhere, path));
            } else if (kind == "mark" || kind == "refused") {
                QVERIFY(f.resize(642));
                if (kind == "mark")
                    QVERIFY(KVSaveDriveIdentity::leaveMark(folder,
                                                           KVSaveDriveIdentity::newMark()));
            } else if (kind.startsWith("header"))
                QVERIFY(f.resize(642));
            else if (kind == "empty")
                QVERIFY(f.resize(0));
            else if (kind == "large") {
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QVERIFY(f.write(QByteArray(RecordFileRecovery::kFramelessMaxBytes + 1, 'x'))
                        > 0);
                f.close();
            }
        }
        // As a kill leaves them: no times (or no row).
        if (kind == "header, no row")
            QVERIFY(RegistryTestEnv::exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo")));
        else
            QVERIFY(RegistryTestEnv::exec(
                QStringLiteral("UPDATE TLocalRecordFileInfo SET StartTime = '', EndTime = '', "
                               "FilePath = '%1'%2")
                    .arg(path, kind == "channel" ? QStringLiteral(", ChannelId = 8")
                                                 : QString())));
        {
            ShortBusyTime shortWait;
            KVLocalRecordFileInfosMng next;
            DatabaseLock other(env.dbPath, DatabaseLock::Hold::Write);
            if (kind == "refused")
                QVERIFY2(other.take(2000), qPrintable(other.error()));
            const RecordFileRecovery done = RecordFileRecovery::run(&next, {folder});
            QCOMPARE(done.frameless, removed ? 1 : 0);
            QCOMPARE(next.count(), removed ? 0 : 1);
        }
        if (!elsewhere.isEmpty())
            QCOMPARE(QFileInfo(elsewhere).size(), 642);
        qInfo("%s: file %s, %d rows", qPrintable(kind),
              QFileInfo::exists(path) ? "kept" : "removed", RecorderFixture::rows());
        QCOMPARE(QFileInfo::exists(path), !removed);
        QCOMPARE(RecorderFixture::rows(), removed ? 0 : 1);
    }

    // A marked save folder holding files of others without rows: a copy of a recording under
    // the operator's own name, a link named like a recording to one elsewhere, and a file of
    // the recorder's naming that is no recording. None is indexed, none is touched.
    void filesOfOthersAreNeverIndexed()
    {
        RegistryTestEnv env;
        AdapterOn adapter;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QDateTime at(QDate(2026, 12, 3), QTime(9, 30), Qt::UTC);
        QString folder;
        QString recorded;
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
            recorded = recordedAt(*first.index, folder, at);
            QVERIFY(!recorded.isEmpty());
        }
        QVERIFY(RegistryTestEnv::exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo")));
        const QString day = QFileInfo(recorded).absolutePath() + QLatin1Char('/');
        const QString elsewhere = drives->dir.filePath(QStringLiteral("kept.rf"));
        QVERIFY(QFile::rename(recorded, elsewhere));
        const QString copy = day + QStringLiteral("my copy.rf");
        const QString link = day + QStringLiteral("Shop_CH1_131073_3_7_20261203093100.rf");
        const QString text = day + QStringLiteral("Shop_CH1_131073_3_7_20261203093200.rf");
        QVERIFY(QFile::copy(elsewhere, copy));
        QVERIFY(QFile::link(elsewhere, link));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        QVERIFY(notes.write(QByteArray(642, 'n')) == 642);
        notes.close();
        {
            KVLocalRecordFileInfosMng next;
            QVERIFY(next.loaded());
            const RecordFileRecovery done = RecordFileRecovery::run(&next, {folder});
            QCOMPARE(done.indexed, 0);
            QCOMPARE(done.frameless, 0);
            QCOMPARE(next.count(), 0);
        }
        QCOMPARE(RecorderFixture::rows(), 0);
        for (const QString &p : {elsewhere, copy, link, text})
            QVERIFY2(QFileInfo(p).exists() || QFileInfo(p).isSymLink(), qPrintable(p));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // The start's recovery runs on the recorder's thread, as its work begins and before its
    // first pass: the window's thread goes on meanwhile, and the rows it made are there when
    // the recorder says it is done.
    void recoveryRunsOnTheRecordersThread()
    {
        RegistryTestEnv env;
        AdapterOn adapter;
        auto drives = std::make_shared<FakeDrives>();
        drives->addDrive(QStringLiteral("d1"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QDateTime at(QDate(2026, 12, 3), QTime(9, 30), Qt::UTC);
        QStringList folders;
        {
            ClientStart first;
            folders = RecordFileRecovery::startFolders();
            QCOMPARE(folders.size(), 1);
            QVERIFY(!recordedAt(*first.index, folders.at(0), at).isEmpty());
            QVERIFY(!recordedAt(*first.index, folders.at(0), at.addSecs(60)).isEmpty());
        }
        QVERIFY(RegistryTestEnv::exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo")));

        KVLocalRecordFileInfosMng next;
        QVERIFY(next.loaded());
        auto *recorder = new KVLocalRecordOperator;
        recorder->recoverAtStart(&next, folders);
        QVERIFY(recorder->recoveryPending());
        // No pass while it is pending: nothing is recorded before the rows match the files.
        recorder->tick();
        QCOMPARE(next.count(), 0);

        QThread thread;
        Qt::HANDLE ranOn = nullptr;
        int indexed = -1;
        QObject::connect(recorder, &KVLocalRecordOperator::startRecoveryDone, recorder,
                         [&](int, int, int added) {
                             ranOn = QThread::currentThreadId();
                             indexed = added;
                         }, Qt::DirectConnection);
        QSignalSpy done(recorder, &KVLocalRecordOperator::startRecoveryDone);
        // The thread's connection holds the test's database, as the client's holds its own.
        const QString db = env.dbPath;
        QObject::connect(&thread, &QThread::started, recorder, [db] {
            SqlConnection conn;
            conn.openFile(db);
        }, Qt::DirectConnection);
        QObject::connect(&thread, &QThread::started, recorder, &KVLocalRecordOperator::doWork,
                         Qt::DirectConnection);
        QObject::connect(&thread, &QThread::finished, recorder, &QObject::deleteLater);
        recorder->moveToThread(&thread);
        thread.start();
        QVERIFY(done.wait(kTestWaitMs));
        QVERIFY(ranOn != nullptr);
        QVERIFY(ranOn != QThread::currentThreadId());
        QCOMPARE(indexed, 2);
        QCOMPARE(next.count(), 2);
        QVERIFY(!recorder->recoveryPending());
        QVERIFY(QMetaObject::invokeMethod(recorder, "quitWork", Qt::BlockingQueuedConnection));
        QVERIFY(QMetaObject::invokeMethod(recorder, [] { SqlConnection::closeThreadConnection(); },
                                          Qt::BlockingQueuedConnection));
        thread.quit();
        QVERIFY(thread.wait(30000));
        QCOMPARE(RecorderFixture::rows(), 2);
    }

    // The names the index is built again from: the recorder's own, in the day folder of their
    // stamp, and nothing an operator keeps beside them.
    void theRecordersOwnNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ours");
        const QString day = QStringLiteral("/s/localRecordFile/20261203/");
        QTest::newRow("plain") << day + "Shop_CH1_131073_3_7_20261203093000.rf" << true;
        QTest::newRow("milliseconds") << day + "Shop_CH1_131073_3_7_20261203093000_042.avi"
                                      << true;
        QTest::newRow("factory type 1") << day + "Shop_CH1_131073_3_7_20261203093000.rm.rf"
                                        << true;
        QTest::newRow("device name with _") << day + "Back_door_CH2_131073_3_7_20261203093000.rf"
                                            << true;
        QTest::newRow("another day folder")
            << QStringLiteral("/s/localRecordFile/20261204/Shop_CH1_131073_3_7_20261203093000.rf")
            << false;
        QTest::newRow("another media type") << day + "Shop_CH1_5_3_7_20261203093000.rf" << false;
        QTest::newRow("an operator's copy") << day + "Shop_CH1_131073_3_7_20261203093000.rf.bak"
                                            << false;
        QTest::newRow("no extension") << day + "Shop_CH1_131073_3_7_20261203093000" << false;
        QTest::newRow("a bad stamp") << day + "Shop_CH1_131073_3_7_20261303093000.rf" << false;
        QTest::newRow("too few fields") << day + "131073_3_7_20261203093000.rf" << false;
    }
    void theRecordersOwnNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, ours);
        LocalRecordName name;
        QCOMPARE(LocalRecordName::parse(path, &name), ours);
        if (ours) {
            QCOMPARE(name.groupDeviceId, 3);
            QCOMPARE(name.groupChannelId, 7);
            QCOMPARE(name.stamp, QDateTime(QDate(2026, 12, 3), QTime(9, 30), Qt::UTC));
        }
    }
};

REGISTRY_TEST_MAIN(TestRecordRecovery)
#include "tst_recordrecovery.moc"
