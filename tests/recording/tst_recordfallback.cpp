#include "RecorderFixture.h"
#include "ScratchMount.h"

#include "KVConfig.h"
#include "KVFileDoor.h"
#include "KVLog.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"

#include <QDirIterator>
#include <QTableWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Recording goes on whenever it can: when no save drive takes files, for whatever reason, the
// data folder takes the recordings, said on screen once with each drive's own reason; a drive
// that takes files again is taken again by itself; a first start takes only the drives that
// are there to stay.
namespace {

constexpr uid_t kFallbackOtherUser = 65534;

struct FallbackLogRows
{
    FallbackLogRows()
    {
        QObject::connect(KVLog::instance(), &KVLog::writeLog, &context,
                         [this](KVLogStruct *record) {
                             if (auto *row = qobject_cast<KVSystemLog *>(record))
                                 comments << row->m_strComment;
                         },
                         Qt::DirectConnection);
    }
    QObject context;
    QStringList comments;
};

int fallbackFilesUnder(const QString &folder)
{
    int n = 0;
    // The client's own hidden files (the drive's mark, probes) are no recordings.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

int fallbackNotices(const QStringList &toasts, const QStringList &parts)
{
    int n = 0;
    for (const QString &t : toasts) {
        bool all = true;
        for (const QString &p : parts)
            all = all && t.contains(p);
        n += all ? 1 : 0;
    }
    return n;
}

// As another local user on a shared drive: the save folder made 0777 with links at the names
// the client makes next (its mark, today's and tomorrow's day folders).
bool plantForeignSaveFolder(const QString &root, const QString &elsewhere)
{
    const QString folder = QDir(root).filePath(QStringLiteral("localRecordFile"));
    const QByteArray at = QFile::encodeName(folder);
    if (!QDir().mkpath(folder) || ::chmod(at.constData(), 0777) != 0
        || ::chown(at.constData(), kFallbackOtherUser, kFallbackOtherUser) != 0)
        return false;
    const QDate today = KVRecordClock::now().toUTC().date();
    const QStringList names = {KVSaveDriveIdentity::markFileName(),
                               today.toString(QStringLiteral("yyyyMMdd")),
                               today.addDays(1).toString(QStringLiteral("yyyyMMdd"))};
    for (const QString &name : names) {
        const QByteArray link = QFile::encodeName(QDir(folder).filePath(name));
        const QByteArray target = QFile::encodeName(QDir(elsewhere).filePath(name));
        if (::symlink(target.constData(), link.constData()) != 0
            || ::lchown(link.constData(), kFallbackOtherUser, kFallbackOtherUser) != 0)
            return false;
    }
    return true;
}

// Warnings the client logs (the system's journal keeps them) while it lives.
struct FallbackWarnings
{
    FallbackWarnings()
    {
        count = 0;
        previous = qInstallMessageHandler(&FallbackWarnings::handle);
    }
    ~FallbackWarnings() { qInstallMessageHandler(previous); }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg)
            ++count;
        if (previous)
            previous(type, context, text);
    }
    static inline int count = 0;
    static inline QtMessageHandler previous = nullptr;
};

// The next start of the local record tree (the saved choices as they are).
KVTreeModel *restartTree()
{
    {
        QMutexLocker lock(&KVTreeServices::scheduleMutex());
        KVTreeModel::destroyInstance();
    }
    return KVTreeModel::instance();
}

} // namespace

class TestRecordFallback : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // The only save drive, a shared one (others may write at its root), takes no files: the
    // recordings go to the data folder within the ticks that follow, with their rows, and the
    // screen says why once, with the drive's own reason.
    void aRefusedDriveLeavesRecordingToTheDataFolder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("another user's 0777 save folder with links") << "other user";
        QTest::newRow("the drive read-only") << "read-only";
        QTest::newRow("the drive away while recording") << "away";
        QTest::newRow("the drive full, no loop overwrite") << "full";
    }
    void aRefusedDriveLeavesRecordingToTheDataFolder()
    {
        QFETCH(QString, state);
        RegistryTestEnv env;
        FakeClock clock;
        FallbackLogRows systemRows;
        RecorderFixture f;
        ScratchMount disk(qint64(6) << 30, f.drive);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        QVERIFY(::chmod(QFile::encodeName(f.drive).constData(), 01777) == 0);
        // A full drive's room is the test's: it moves while the recordings wait elsewhere.
        if (state != "full")
            f.drives->real << f.drive;
        // The data folder's drive has room.
        f.drives->free.insert(f.drives->dir.path(), 20000);
        const QString data = f.drives->fallbackFolder();
        const QString folder = QDir(f.drive).filePath(QStringLiteral("localRecordFile")) + '/';
        QString reason;
        if (state == "other user") {
            QTemporaryDir elsewhere;
            QVERIFY(plantForeignSaveFolder(f.drive, elsewhere.path()));
            reason = KVFileDoor::reasonText(KVFileDoor::FolderOfAnotherUser);
        } else if (state == "read-only") {
            QVERIFY(disk.setReadOnly(true));
            reason = QString::fromLocal8Bit(std::strerror(EROFS));
        } else if (state == "full") {
            KVConfig::instance()->m_localRecordSaveIsCover.setBool(false);
            f.drives->free[f.drive] = KVTreeModel::kReserveMB - 100;
            reason = getText(5516).arg(KVTreeModel::kReserveMB - 100);
        } else {
            reason = getText(5513);
        }
        // A start with nothing chosen yet: the drive found, the only one.
        KVTreeModel *tree = restartTree();
        QCOMPARE(QDir::cleanPath(tree->savePaths().at(0).path), QDir::cleanPath(folder));
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        if (state == "away") {
            QVERIFY(f.tickUntil([&] { return !openFileOf(f.index, folder).isEmpty(); },
                                60000));
            QVERIFY(::umount2(QFile::encodeName(f.drive).constData(), MNT_DETACH) == 0);
            f.drives->unmounted << f.drive;
        }
        const bool moved = f.tickUntil([&] {
            return !openFileOf(f.index, data).isEmpty() && fallbackFilesUnder(data) > 0;
        }, 60000);
        // Judged again over many ticks and probes: said once all the same, and nothing logged
        // again at every look.
        FallbackWarnings warnings;
        for (int i = 0; i < 3; ++i) {
            clock.pass(KVTreeModel::kProbeMs / 1000 + 1);
            if (state == "full")
                f.drives->free[f.drive] -= 10;
            for (int t = 0; t < 4; ++t)
                f.recorder->tick();
        }
        QCoreApplication::processEvents();
        const int warned = FallbackWarnings::count;
        const QString where = QDir::toNativeSeparators(folder);
        const QString rowsThere = QStringLiteral(" WHERE filePath LIKE '%1%'").arg(data);
        qInfo("%s: record files in the data folder %d, rows %d; %d notices naming the drive "
              "and \"%s\"; %d system-log rows",
              qPrintable(state), fallbackFilesUnder(data), f.rows(rowsThere),
              fallbackNotices(env.toasts, {where, reason}), qPrintable(reason),
              int(systemRows.comments.size()));
        QVERIFY2(moved, qPrintable(env.toasts.join('\n')));
        QVERIFY(f.rows(rowsThere) >= 1);
        QVERIFY(f.recorder->isRecording(f.channel(0)));
        // One notice names the drive and the data folder, and it says the drive's reason.
        QVERIFY2(fallbackNotices(env.toasts, {where, QDir::toNativeSeparators(data)}) == 1,
                 qPrintable(env.toasts.join('\n')));
        QCOMPARE(fallbackNotices(env.toasts, {where, reason, QDir::toNativeSeparators(data)}), 1);
        QVERIFY2(systemRows.comments.size() <= 4,
                 qPrintable(systemRows.comments.join('\n')));
        QVERIFY2(warned <= 2, qPrintable(QString::number(warned)));
        if (state == "away")
            return;
        QCOMPARE(fallbackFilesUnder(folder), 0);
        // The drive takes files again: recording goes back to it by itself, said once.
        if (state == "other user")
            QVERIFY(QDir(folder).removeRecursively());
        else if (state == "full")
            f.drives->free[f.drive] = 50000;
        else
            QVERIFY(disk.setReadOnly(false));
        QVERIFY(f.tickUntil([&] {
            clock.pass(1);
            return !openFileOf(f.index, folder).isEmpty();
        }, 60000));
        QVERIFY(openFileOf(f.index, data).isEmpty());
        QCOMPARE(fallbackNotices(env.toasts, {getText(5538).arg(where)}), 1);
    }

    // A first start takes only the drives the system mounts by itself: one plugged in before it
    // is offered in Record disks, unticked, beside the data folder, which records meanwhile.
    // Picked by the operator it is taken; gone again, recording goes on in the data folder.
    void aFirstStartTakesOnlyDrivesThereToStay()
    {
        RegistryTestEnv env;
        FakeClock clock;
        RecorderFixture f;
        f.drives->free.insert(f.drives->dir.path(), 20000);
        f.drives->passing << f.drive;
        const QString data = f.drives->fallbackFolder();
        const QString folder = QDir(f.drive).filePath(QStringLiteral("localRecordFile")) + '/';
        QVERIFY(QDir(folder).removeRecursively());
        KVTreeModel *tree = restartTree();
        QTableWidget disks;
        tree->fillDiskTable(&disks);
        QCOMPARE(disks.rowCount(), 2);
        QCOMPARE(disks.item(0, 1)->text(), folder);
        QCOMPARE(disks.item(0, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(disks.item(1, 1)->text(), data);
        QCOMPARE(disks.item(1, 0)->checkState(), Qt::Checked);
        // Looked at, never written to.
        QVERIFY(!QFileInfo::exists(folder));
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return !openFileOf(f.index, data).isEmpty(); }, 60000));

        tree->setSavePathState(0, Qt::Checked);
        QVERIFY(f.tickUntil([&] { return !openFileOf(f.index, folder).isEmpty(); }, 60000));

        f.drives->unmounted << f.drive;
        f.drives->roots.removeAll(f.drive);
        QVERIFY(f.tickUntil([&] {
            clock.pass(1);
            return !openFileOf(f.index, data).isEmpty();
        }, 60000));
        QVERIFY(f.recorder->isRecording(f.channel(0)));
        QCOMPARE(env.toasts.count(getText(4800)), 0);
        const QString where = QDir::toNativeSeparators(folder);
        QCOMPARE(fallbackNotices(env.toasts, {where, getText(5513),
                                              QDir::toNativeSeparators(data)}),
                 1);
    }

    // Drives mounted while the client runs are listed by themselves, after the rows there are:
    // one the system mounts is taken, one plugged in is offered and left untouched.
    void drivesMountedLaterAreListed()
    {
        RegistryTestEnv env;
        FakeClock clock;
        auto drives = std::make_shared<FakeDrives>();
        drives->free.insert(drives->dir.path(), 20000);
        KVTreeModel::setDriveProvider(drives);
        KVTreeModel *tree = KVTreeModel::instance();
        QCOMPARE(tree->savePathCount(), 1);
        QCOMPARE(tree->currentSavePath(), drives->fallbackFolder());
        const QString lasting = drives->addDrive(QStringLiteral("d1"), 50000);
        const QString plugged = drives->addDrive(QStringLiteral("d2"), 50000);
        drives->passing << plugged;
        clock.pass(KVTreeModel::kProbeMs / 1000 + 1);
        tree->remeasureAll();
        const QList<SavePathInfo> paths = tree->savePaths();
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths.at(0).path, drives->fallbackFolder());
        QCOMPARE(paths.at(1).drive, lasting);
        QVERIFY(paths.at(1).usable());
        QCOMPARE(paths.at(2).drive, plugged);
        QCOMPARE(paths.at(2).flag, 2);
        QVERIFY(!QFileInfo::exists(paths.at(2).path));
    }

    // The system's own table of what it mounts at boot: escapes read, swap, comments and
    // drives mounted only on demand left out.
    void fstabListsTheDrivesThereToStay()
    {
        const QByteArray fstab = "# /dev/sde1 /old ext4 defaults 0 0\n"
                                 "UUID=1 / ext4 errors=remount-ro 0 1\n"
                                 "/dev/sdb1 /srv/video ext4 defaults,nofail 0 2\n"
                                 "/dev/sdc1 /media/usb\\040disk vfat noauto,user 0 0\n"
                                 "/dev/sdd1 /mnt/back\\040up xfs defaults 0 0\n"
                                 "/swapfile none swap sw 0 0\n"
                                 "\t/dev/sdf1\t/data/\text4\tdefaults\n"
                                 "short\n\n";
        QCOMPARE(KVStorageDriveProvider::parseFstab(fstab),
                 QStringList({"/", "/srv/video", "/mnt/back up", "/data"}));
    }
};

REGISTRY_TEST_MAIN(TestRecordFallback)
#include "tst_recordfallback.moc"
