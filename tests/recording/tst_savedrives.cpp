#include "BindMount.h"
#include "DatabaseFaults.h"
#include "RecorderFixture.h"
#include "SaveDriveChecks.h"
#include "ScratchMount.h"

#include "KVConfig.h"
#include "KVFileSystemHint.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileMng.h"
#include "KVOverwritePolicy.h"
#include "KVRecordStoreLock.h"
#include "KVRegistryNotices.h"
#include "KVSaveDriveIdentity.h"
#include "LanguageTable.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

// The recordings' rows belong to the drive they were written on; loop overwrite never parts a
// recording from its row.
namespace {
using namespace SaveDriveChecks;

constexpr int kDriveRecordings = 42;

// A registry of the test's own and one save drive with room to spare, which can be taken from
// its mount point and brought back.
struct OneDrive
{
    OneDrive() : root(drives->addDrive(QStringLiteral("d1"), 50000))
    {
        KVTreeModel::setDriveProvider(drives);
    }

    // A first start of the client that records on the drive, over ten days; its save folder.
    QString firstStartWithRecordings() const
    {
        ClientStart first;
        const QString folder = first.tree()->savePaths().at(0).path;
        for (int i = 0; i < kDriveRecordings; ++i)
            recordOn(*first.index, folder, QDate(2026, 12, 1 + i % 10), i, DriveMark::None, i);
        return folder;
    }
    // The drive goes from its mount point, an empty folder left there; with a file system
    // given, another drive of that file system takes its place.
    bool takeAway(const QString &fileSystem = QString())
    {
        away = drives->dir.filePath(QStringLiteral("first-drive"));
        if (!QDir().rename(root, away) || !QDir().mkpath(root))
            return false;
        if (!fileSystem.isEmpty())
            drives->fileSystems.insert(root, fileSystem);
        return true;
    }
    // The first drive back at its mount point, in place of whatever was there.
    bool bringBack()
    {
        drives->unmounted.clear();
        drives->fileSystems.clear();
        return QDir(root).removeRecursively() && QDir().rename(away, root);
    }

    RegistryTestEnv env;
    std::shared_ptr<FakeDrives> drives = std::make_shared<FakeDrives>();
    QString root;
    QString away;
};

// A start of the client while the drive is not at its mount point: the rows all stay, none
// usable, and nothing is recorded or made there.
void startWhileAway(const QString &root, const QString &folder)
{
    ClientStart start;
    QCOMPARE(start.index->count(), kDriveRecordings);
    QCOMPARE(start.index->unavailableCount(), kDriveRecordings);
    KVLocalRecordFileMng::instance()->checkDisk(false);
    QVERIFY(!usableUnder(root));
    QVERIFY(!start.tree()->recordingSavePath().startsWith(root));
    QVERIFY(!QFileInfo::exists(folder));
}
} // namespace

class TestSaveDrives : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { resetLocalRecording(); }

    // The save drive's mount point holds another drive (without a save folder, or with one of
    // its own the client marked) or nothing at all, for a start and a while, then the first
    // drive comes back: every row is kept throughout, nothing is made or recorded on what
    // took its place, the operator is told, and the first drive is used again.
    void replacedDriveKeepsItsRows_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("another drive") << "bare";
        QTest::newRow("another drive with a save folder") << "marked";
        QTest::newRow("empty mount point") << "empty";
    }
    void replacedDriveKeepsItsRows()
    {
        QFETCH(QString, replacement);
        OneDrive drive;
        const QString &root = drive.root;
        const QString folder = drive.firstStartWithRecordings();
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings);
        if (replacement == "empty") {
            QVERIFY(drive.takeAway());
            drive.drives->unmounted << root;
        } else {
            QVERIFY(drive.takeAway(QStringLiteral("another")));
            if (replacement == "marked") {
                QVERIFY(QDir().mkpath(folder));
                QVERIFY(KVSaveDriveIdentity::leaveMark(folder, KVSaveDriveIdentity::newMark()));
            }
        }
        QSignalSpy notices(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        {
            ClientStart second;
            QCOMPARE(second.index->count(), kDriveRecordings);
            QCOMPARE(second.index->unavailableCount(), kDriveRecordings);
            QVERIFY(!usableUnder(root));
            // Ticks of the recorder for a while: still nothing recorded there or deleted (the
            // data folder takes the recordings, as while a drive is away).
            for (int i = 0; i < 5; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            QVERIFY(!usableUnder(root));
            QVERIFY(!second.tree()->recordingSavePath().startsWith(root));
            QCOMPARE(second.index->count(), kDriveRecordings);
        }
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings);
        QCOMPARE(QFileInfo::exists(folder), replacement == "marked");
        QCOMPARE(noticesOfFolder(notices, folder), replacement == "empty" ? 0 : 1);

        QVERIFY(drive.bringBack());
        {
            ClientStart back;
            QCOMPARE(back.index->count(), kDriveRecordings);
            QCOMPARE(back.index->unavailableCount(), 0);
            QVERIFY(back.tree()->savePaths().at(0).usable());
            QCOMPARE(back.tree()->recordingSavePath(), folder);
        }
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings);
        QCOMPARE(recordingFilesUnder(folder), kDriveRecordings);
    }

    // The same during a session, and a file deleted on the first drive meanwhile: its row goes
    // once that drive is back (later recordings of its drive show the drive there), the others
    // stay.
    void driveSwappedDuringASession()
    {
        OneDrive drive;
        ClientStart session;
        const QString folder = session.tree()->savePaths().at(0).path;
        QString deleted;
        for (int i = 0; i < kDriveRecordings; ++i) {
            const QString path =
                recordOn(*session.index, folder, QDate(2026, 12, 1), i, DriveMark::None, i)
                    ->filePath;
            if (i == 0)
                deleted = path;
        }
        QSignalSpy notices(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        QVERIFY(drive.takeAway(QStringLiteral("another")));
        KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
        for (int i = 0; i < 5; ++i)
            policy->checkDisk(false);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(session.tree()->noUsableSavePath());
        QCOMPARE(noticesOfFolder(notices, folder), 1);
        QVERIFY(drive.bringBack());
        QVERIFY(QFile::remove(deleted));
        policy->checkDisk(false);
        QVERIFY(!session.tree()->noUsableSavePath());
        QCOMPARE(session.index->count(), kDriveRecordings);
        // A missing file on its own drive is gone once the index reads it again.
        {
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            for (KVLocalRecordFileInfo *r : session.index->records())
                r->available = QFileInfo::exists(r->filePath);
        }
        session.index->refreshUnavailable();
        QCOMPARE(session.index->count(), kDriveRecordings - 1);
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings - 1);
    }

    // Real file systems mounted at the save drive's mount point (CI runs as root): a second
    // tmpfs over the first, then the bare folder below bound over it (an empty mount point),
    // each for a start; the first drive back keeps every row and file.
    void realFileSystemsAtTheMountPoint()
    {
        OneDrive drive;
        const QString &root = drive.root;
        ScratchMount first(4 << 20, root);
        if (!first.ok())
            QSKIP(qPrintable(first.why()));
        drive.drives->real << root;
        const QString folder = drive.firstStartWithRecordings();
        QSignalSpy notices(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        {
            ScratchMount other(4 << 20, root);
            QVERIFY(other.ok());
            startWhileAway(root, folder);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings);
        {
            QTemporaryDir below;
            BindMount empty(below.path(), root);
            QVERIFY(empty.ok());
            startWhileAway(root, folder);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(empty.unmount());
        }
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings);
        QCOMPARE(noticesOfFolder(notices, folder), 2);
        {
            ClientStart start;
            QCOMPARE(start.index->unavailableCount(), 0);
            QCOMPARE(start.tree()->recordingSavePath(), folder);
        }
        QCOMPARE(RecorderFixture::rows(), kDriveRecordings);
        QCOMPARE(recordingFilesUnder(folder), kDriveRecordings);
    }

    // Rows of an older version carry no mark. Those whose files are there learn the mark of
    // their drive; one whose file is missing stays, unavailable, also when its save folder is
    // marked (or the mark was deleted and the client marks the folder again) and files of other
    // rows are in its day folder: nothing shows that its file lay on the drive mounted there.
    void olderRowsWithoutAMark_data()
    {
        QTest::addColumn<bool>("markDeleted");
        QTest::newRow("marked folder") << false;
        QTest::newRow("mark deleted") << true;
    }
    void olderRowsWithoutAMark()
    {
        QFETCH(bool, markDeleted);
        OneDrive drive;
        QString folder;
        QStringList day1;
        QStringList day2;
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
            for (int i = 0; i < 10; ++i)
                day1 << recordOn(*first.index, folder, QDate(2026, 12, 1), i, DriveMark::None, i)
                            ->filePath;
            for (int i = 0; i < 3; ++i)
                day2 << recordOn(*first.index, folder, QDate(2026, 12, 2), 10 + i,
                                 DriveMark::None, i)
                            ->filePath;
        }
        // As an older version left them.
        QVERIFY(RegistryTestEnv::exec(
            QStringLiteral("UPDATE TLocalRecordFileInfo SET DriveMark = ''")));
        QVERIFY(QFile::remove(day1.at(4)));
        QVERIFY(QDir(QFileInfo(day2.at(0)).absolutePath()).removeRecursively());
        if (markDeleted)
            QVERIFY(QFile::remove(QDir(folder).filePath(KVSaveDriveIdentity::markFileName())));
        {
            ClientStart start;
            for (int i = 0; i < 3; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            qInfo("rows left %d of 13, of them away %d", start.index->count(),
                  start.index->unavailableCount());
            QCOMPARE(start.index->count(), 13);
            QCOMPARE(start.index->unavailableCount(), 4);
            QVERIFY(usableUnder(drive.root));
        }
        QCOMPARE(RecorderFixture::rows(), 13);
        QCOMPARE(RecorderFixture::rows(
                     QStringLiteral(" WHERE FilePath = '%1'").arg(day1.at(4))), 1);
        // The rows of files that are there learn their drive's mark (a deleted mark is left
        // again after the index is read: they learn it at the next start).
        if (!markDeleted)
            QCOMPARE(RecorderFixture::rows(QStringLiteral(" WHERE DriveMark = ''")), 4);
    }

    // Identities stored by older versions carry the kernel's file system id: they still load
    // (the marked drive is the known one, nothing said) and are stored again without it: with
    // the file system's hint once the drive is seen, at once for a drive that is away.
    void storedFileSystemIdsAreMigrated()
    {
        OneDrive drive;
        const QString away = drive.drives->addDrive(QStringLiteral("d2"), 50000);
        drive.drives->unmounted << away;
        const QString folder = drive.root + QStringLiteral("/localRecordFile/");
        QVERIFY(QDir().mkpath(folder));
        const QString mark = KVSaveDriveIdentity::newMark();
        QVERIFY(KVSaveDriveIdentity::leaveMark(folder, mark));
        const QString awayMark = KVSaveDriveIdentity::newMark();
        const auto stored = [](const QString &root) {
            UserSettingsLocker locker;
            return getUserSettings()
                ->value(QStringLiteral("LocalRecordDrives"))
                .toMap()
                .value(root)
                .toStringList();
        };
        {
            UserSettingsLocker locker;
            QVariantMap known;
            known.insert(drive.root, QStringList{mark, QStringLiteral("0000fd01:00000000")});
            known.insert(away, QStringList{awayMark, QStringLiteral("00000007:0000002a")});
            getUserSettings()->setValue(QStringLiteral("LocalRecordDrives"), known);
        }
        QSignalSpy notices(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        {
            ClientStart start;
            QVERIFY(usableUnder(drive.root));
        }
        QCOMPARE(noticesOfFolder(notices, folder), 0);
        QCOMPARE(KVSaveDriveIdentity::readMark(folder), mark);
        const QStringList seen = stored(drive.root);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), mark);
        QVERIFY2(KVFileSystemHint::isHint(seen.at(1)), qPrintable(seen.at(1)));
        QCOMPARE(stored(away), (QStringList{awayMark, QString()}));
    }

    // The count of files started on a drive, which a worker keeps with every file, goes with
    // the settings' next write: it posts none, which the window's thread would run (waiting for
    // the drive), while the count given with a sync is written at once.
    void startedFilesCountWaitsForTheNextWrite()
    {
        const auto fileText = [] {
            UserSettingsLocker locker;
            QFile file(getUserSettings()->fileName());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        {
            UserSettingsLocker locker;
            getUserSettings()->setValue(QStringLiteral("churn-probe"), 1);
            QVERIFY(syncUserSettings());
        }
        // The write the probe posted, with nothing left to write.
        QCoreApplication::sendPostedEvents();
        const QByteArray before = fileText();
        KVSaveDriveIdentity identity;
        identity.mark = KVSaveDriveIdentity::newMark();
        identity.generation = 41;
        const QString drive = QStringLiteral("/media/counted");
        QVERIFY(KVSaveDriveIdentity::storeKnown(drive, identity, nullptr, false));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(fileText(), before);
        QCOMPARE(KVSaveDriveIdentity::loadKnown().value(drive).generation, qint64(41));
        {
            UserSettingsLocker locker;
            QVERIFY(getUserSettings()->pending());
        }
        identity.generation = 42;
        QVERIFY(KVSaveDriveIdentity::storeKnown(drive, identity, nullptr, true));
        QVERIFY(fileText() != before);
        UserSettingsLocker locker;
        QVERIFY(!getUserSettings()->pending());
    }

    // A copy of the save drive made before its later recordings, put in its place after the
    // client was killed: the settings knew each file started on the drive as it started, so
    // the copy is told from the drive, said on screen, and the later recordings' rows wait for
    // the drive itself.
    void aCopyOfTheDriveIsToldAfterAKill()
    {
        constexpr int before = 5;
        constexpr int later = 21;
        OneDrive d;
        QString folder;
        const auto record = [&](ClientStart &start, int from, int count) {
            for (int i = from; i < from + count; ++i) {
                KVLocalRecordFileInfo *r = recordOn(*start.index, folder,
                                                    QDate(2026, 12, 1 + i), i, DriveMark::None);
                start.tree()->recordFileStarted(r->filePath);
                KVLocalRecordFileMng::instance()->checkDisk(false);
            }
        };
        {
            ClientStart first;
            folder = first.tree()->savePaths().at(0).path;
            record(first, 0, before);
        }
        const QString copy = d.drives->dir.filePath(QStringLiteral("copy"));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                                   {QStringLiteral("-a"), QDir::cleanPath(folder), copy}),
                 0);
        const QString settingsFile = userSettingsFileName();
        QByteArray written;
        {
            ClientStart second;
            record(second, before, later);
            // Killed here: the settings file holds what was written by now, nothing more.
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            written = file.readAll();
        }
        // The next start reads the file as the kill left it.
        resetUserSettings();
        {
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(written), qint64(written.size()));
        }
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                                   {QStringLiteral("-a"), copy, QDir::cleanPath(folder)}),
                 0);
        QSignalSpy shown(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        {
            ClientStart start;
            KVLocalRecordFileMng::instance()->checkDisk(false);
            start.index->refreshUnavailable();
            QVERIFY(!usableUnder(d.root));
            QCOMPARE(KVTreeModel::waitReason(start.tree()->savePaths().at(0)), getText(5519));
            QCOMPARE(start.index->unavailableCount(), later);
        }
        QCOMPARE(noticesOfFolder(shown, folder), 1);
    }

    // Drives the operator excluded are looked at and never written to: the first scan of a start
    // and the measures after it make no save folder there, leave no mark and write no probe
    // file (a folder already there keeps its time of last change). Ticked again, the drive is
    // marked and used.
    void excludedDrivesAreNotWrittenTo()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        const QString used = drives->addDrive(QStringLiteral("d1"), 50000);
        const QString bare = drives->addDrive(QStringLiteral("d2"), 50000);
        const QString withFolder = drives->addDrive(QStringLiteral("d3"), 50000);
        KVTreeModel::setDriveProvider(drives);
        const QString folder = withFolder + QStringLiteral("/localRecordFile");
        QVERIFY(QDir().mkpath(folder));
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), old, 0), 0);
        const QDateTime before = QFileInfo(folder).lastModified();
        {
            UserSettingsLocker locker;
            SettingsFile *s = getUserSettings();
            s->beginWriteArray(QStringLiteral("LocalRecordSaveMng"), 3);
            const QList<QPair<QString, int>> choices{{used, 1}, {bare, 2}, {withFolder, 2}};
            for (int i = 0; i < choices.size(); ++i) {
                s->setArrayIndex(i);
                s->setValue(QStringLiteral("Filepath"), choices.at(i).first);
                s->setValue(QStringLiteral("flag"), choices.at(i).second);
            }
            s->endArray();
        }
        ClientStart start;
        for (int i = 0; i < 3; ++i) {
            start.tree()->remeasureAll();
            KVLocalRecordFileMng::instance()->checkDisk(false);
        }
        qInfo("excluded drive without a folder: %s; with one: mark '%s', changed %s",
              QFileInfo::exists(bare + QStringLiteral("/localRecordFile")) ? "folder made"
                                                                           : "untouched",
              qPrintable(KVSaveDriveIdentity::readMark(folder)),
              QFileInfo(folder).lastModified() == before ? "no" : "yes");
        QVERIFY(!QFileInfo::exists(bare + QStringLiteral("/localRecordFile")));
        QVERIFY(KVSaveDriveIdentity::readMark(folder).isEmpty());
        QCOMPARE(QFileInfo(folder).lastModified(), before);
        const QList<SavePathInfo> paths = start.tree()->savePaths();
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths.at(1).flag, 2);
        QCOMPARE(paths.at(2).flag, 2);
        QVERIFY(usableUnder(used));

        start.tree()->setSavePathState(2, Qt::Checked);
        QVERIFY(start.tree()->refreshOnline(2));
        QVERIFY(!KVSaveDriveIdentity::readMark(folder).isEmpty());
    }

    // An operator who put a new drive in for good untick and ticks it again: it is recorded on
    // from then on, and the old drive's rows still wait for it.
    void replacementTakenWhenTickedAgain()
    {
        OneDrive drive;
        const QString &root = drive.root;
        QString folder;
        {
            ClientStart start;
            folder = start.tree()->savePaths().at(0).path;
            recordOn(*start.index, folder, QDate(2026, 12, 1), 1, DriveMark::None, 1);
        }
        QVERIFY(drive.takeAway(QStringLiteral("new")));
        ClientStart start;
        QVERIFY(!usableUnder(root));
        start.tree()->setSavePathState(0, Qt::Checked);
        QVERIFY(!usableUnder(root));
        start.tree()->setSavePathState(0, Qt::Unchecked);
        start.tree()->setSavePathState(0, Qt::Checked);
        QVERIFY(usableUnder(root));
        QVERIFY(!KVSaveDriveIdentity::readMark(folder).isEmpty());
        QCOMPARE(start.index->unavailableCount(), 1);
        QCOMPARE(RecorderFixture::rows(), 1);
    }

    // Loop overwrite while the database refuses deletions: no recording loses its row or its
    // file, each tick goes on with the next recording rather than the same one, and once the
    // database takes deletions again rows and files go together, oldest first.
    void overwriteUnderRefusedDeletes()
    {
        OneDrive drive;
        FakeClock clock;
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(true);
        KVConfig::instance()->m_localRecordAutoCover.setBool(true);
        KVTreeModel *tree = KVTreeModel::instance();
        KVLocalRecordFileInfosMng index;
        const QString folder = tree->savePaths().at(0).path;
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files << recordOn(index, folder, QDate(2026, 12, 1 + i), i, DriveMark::None, i)
                         ->filePath;
        drive.drives->free[drive.root] = 100;
        KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
        QVERIFY(setReadOnly(true));
        for (int i = 0; i < 10; ++i)
            policy->checkDisk(false);
        QCOMPARE(recordingFilesUnder(folder), 5);
        QCOMPARE(RecorderFixture::rows(), 5);
        QCOMPARE(index.count(), 5);
        QVERIFY(setReadOnly(false));
        clock.pass(KVOverwritePolicy::kRowRetryMs / 1000 + 1);
        for (int left = 4; left >= 0; --left) {
            policy->checkDisk(false);
            QCOMPARE(recordingFilesUnder(folder), left);
            QCOMPARE(RecorderFixture::rows(), left);
            QCOMPARE(index.count(), left);
            QVERIFY(!QFileInfo::exists(files.at(4 - left)));
        }
    }

    // A file that will not go (here a folder with something in it took its name, which no
    // one, root included, deletes as a file) keeps its row, written again, and the next
    // recording goes.
    void undeletableFileKeepsItsRow()
    {
        OneDrive drive;
        KVTreeModel *tree = KVTreeModel::instance();
        KVLocalRecordFileInfosMng index;
        const QString folder = tree->savePaths().at(0).path;
        const QString stuck =
            recordOn(index, folder, QDate(2026, 12, 1), 1, DriveMark::None, 1)->filePath;
        recordOn(index, folder, QDate(2026, 12, 2), 2, DriveMark::None, 2);
        QVERIFY(QFile::remove(stuck));
        QVERIFY(QDir().mkpath(stuck + QStringLiteral("/inside")));
        drive.drives->free[drive.root] = 100;
        KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
        policy->checkDisk(false);
        QVERIFY(QFileInfo(stuck).isDir());
        QCOMPARE(RecorderFixture::rows(), 2);
        QCOMPARE(index.count(), 2);
        policy->checkDisk(false);
        QCOMPARE(recordingFilesUnder(folder), 0);
        QCOMPARE(RecorderFixture::rows(), 1);
        QCOMPARE(index.records().at(0)->filePath, stuck);
        QCOMPARE(RegistryTestEnv::scalar("SELECT filePath FROM TLocalRecordFileInfo").toString(),
                 stuck);
    }

    // Which recording overwrite takes, without a disk: the oldest closed one that is there, on
    // a full path it may still free.
    void overwriteChoosesWithoutDisks_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("oldestChosen");
        QTest::newRow("full drive") << 0 << true << 0 << false << true << true;
        QTest::newRow("drive with room") << 1 << true << 0 << false << true << false;
        QTest::newRow("excluded drive") << 2 << true << 0 << false << true << false;
        QTest::newRow("drive away") << 0 << false << 0 << false << true << false;
        QTest::newRow("nothing to delete") << 0 << true << 1 << false << true << false;
        QTest::newRow("taken by another") << 0 << true << 2 << false << true << false;
        QTest::newRow("being written") << 0 << true << 0 << true << true << false;
        QTest::newRow("its drive away") << 0 << true << 0 << false << false << false;
    }
    void overwriteChoosesWithoutDisks()
    {
        QFETCH(int, flag);
        QFETCH(bool, online);
        QFETCH(int, stop);
        QFETCH(bool, writing);
        QFETCH(bool, available);
        QFETCH(bool, oldestChosen);
        SavePathInfo a;
        a.path = QStringLiteral("/a/localRecordFile/");
        a.flag = flag;
        a.online = online;
        a.reclaimStop = SavePathInfo::ReclaimStop(stop);
        SavePathInfo b;
        b.path = QStringLiteral("/b/localRecordFile/");
        b.flag = 0;
        KVLocalRecordFileInfo oldest;
        oldest.filePath = a.path + QStringLiteral("20261201/1.rf");
        oldest.setSaveTime(QDateTime(QDate(2026, 12, 1), QTime(1, 0), Qt::UTC));
        oldest.writing = writing;
        oldest.available = available;
        KVLocalRecordFileInfo newer;
        newer.filePath = b.path + QStringLiteral("20261202/2.rf");
        newer.setSaveTime(QDateTime(QDate(2026, 12, 2), QTime(1, 0), Qt::UTC));
        KVLocalRecordFileInfo elsewhere;
        elsewhere.filePath = QStringLiteral("/c/20261101/3.rf");
        elsewhere.setSaveTime(QDateTime(QDate(2026, 11, 1), QTime(1, 0), Qt::UTC));
        const KVOverwritePolicy policy;
        const KVOverwritePolicy::Choice choice =
            policy.choose({&newer, &elsewhere, &oldest}, {a, b}, 0);
        QCOMPARE(choice.record, oldestChosen ? &oldest : &newer);
        QCOMPARE(choice.row, oldestChosen ? 0 : 1);
        QVERIFY(!choice.waiting);
        QVERIFY(!policy.choose({&elsewhere}, {a, b}, 0).record);
    }

    // What the room that came back says, over the deletions since the path last had room:
    // less than half of at least 1 MB deleted stops overwrite; an unmeasured volume and a
    // volume that shrank (the recorder wrote meanwhile) stop nothing.
    void overwriteJudgesTheRoomThatCameBack_data()
    {
        QTest::addColumn<qint64>("deletedBefore");
        QTest::addColumn<qint64>("cameBackBefore");
        QTest::addColumn<qint64>("deleted");
        QTest::addColumn<qint64>("cameBack");
        QTest::addColumn<bool>("measured");
        QTest::addColumn<bool>("taken");
        const qint64 mb = qint64(1) << 20;
        QTest::newRow("all came back") << qint64(0) << qint64(0) << 4 * mb << 4 * mb << true
                                       << false;
        QTest::newRow("half came back") << qint64(0) << qint64(0) << 4 * mb << 2 * mb << true
                                        << false;
        QTest::newRow("less than half") << qint64(0) << qint64(0) << 4 * mb << 2 * mb - 1
                                        << true << true;
        QTest::newRow("too little deleted to judge") << qint64(0) << qint64(0) << mb - 1
                                                     << qint64(0) << true << false;
        QTest::newRow("unmeasured") << qint64(0) << qint64(0) << 4 * mb << qint64(0) << false
                                    << false;
        QTest::newRow("volume shrank") << qint64(0) << qint64(0) << qint64(100) << -mb << true
                                       << false;
        QTest::newRow("judged over the run") << 3 * mb << qint64(0) << mb << mb << true << true;
    }
    void overwriteJudgesTheRoomThatCameBack()
    {
        QFETCH(qint64, deletedBefore);
        QFETCH(qint64, cameBackBefore);
        QFETCH(qint64, deleted);
        QFETCH(qint64, cameBack);
        QFETCH(bool, measured);
        QFETCH(bool, taken);
        SavePathInfo path;
        path.flag = 0;
        path.reclaimedBytes = deletedBefore;
        path.regainedBytes = cameBackBefore;
        const SavePathReclaim state =
            KVOverwritePolicy::afterDeletion(path, deleted, measured, cameBack);
        QCOMPARE(state.reclaimedBytes, deletedBefore + deleted);
        QCOMPARE(state.regainedBytes, cameBackBefore + qMax<qint64>(0, cameBack));
        QCOMPARE(state.reclaiming, !taken);
        QCOMPARE(state.stop, taken ? SavePathInfo::TakenByAnother : SavePathInfo::NotStopped);
        const SavePathReclaim stop =
            KVOverwritePolicy::stopped(path, SavePathInfo::NothingToDelete);
        QCOMPARE(stop.reclaimedBytes, deletedBefore);
        QVERIFY(!stop.reclaiming);
        QCOMPARE(stop.stop, SavePathInfo::NothingToDelete);
    }
};

REGISTRY_TEST_MAIN(TestSaveDrives)
#include "tst_savedrives.moc"
