#include "LazyUnmount.h"
#include "LoopDrives.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"
#include "SaveDriveChecks.h"

#include "KVFileSystemHint.h"
#include "KVLocalRecordFileMng.h"
#include "KVRegistryNotices.h"
#include "KVLog.h"
#include "KVSaveDriveIdentity.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Which drive a save folder is on, over the file systems this machine mounts and the ways a
// drive comes and goes at its mount point, with the real mount table and the real file systems.
namespace {
using namespace SaveDriveChecks;

constexpr int kRecordings = 42;

// The save drive (A) and another drive of the same kind (B) at one mount point, each put there
// through the test's loop device 0 or 1: images of a file system for ext4, XFS and btrfs;
// for tmpfs an instance mounted aside and bound there (B a new instance); for bind mounts two
// folders of one ext4 file system.
class Drives
{
public:
    Drives(LoopDrives &loops, const QString &kind, const QString &root, const QString &aside)
        : m_loops(loops), m_kind(kind), m_root(root), m_aside(aside)
    {
    }

    bool prepare()
    {
        if (m_kind == QLatin1String("tmpfs"))
            return m_loops.mountTmpfs(m_aside);
        if (m_kind == QLatin1String("bind"))
            return m_loops.makeImage(QStringLiteral("base"), QStringLiteral("ext4"));
        return m_loops.makeImage(QStringLiteral("a"), m_kind)
               && m_loops.makeImage(QStringLiteral("b"), m_kind);
    }
    // The save drive at the mount point, through the loop device `node`.
    bool mountA(int node) { return mount(QStringLiteral("a"), node); }
    // Another drive there, through the loop device `node`.
    bool mountB(int node) { return mount(QStringLiteral("b"), node); }
    bool unmount() { return m_loops.unmount(m_root); }

private:
    bool mount(const QString &drive, int node)
    {
        if (m_kind == QLatin1String("tmpfs"))
            return drive == QLatin1String("a") ? m_loops.bind(m_aside, m_root)
                                               : m_loops.mountTmpfs(m_root);
        if (m_kind != QLatin1String("bind"))
            return m_loops.mountImage(drive, node, m_root);
        if (m_baseNode != node) {
            if (m_baseNode >= 0 && !m_loops.unmount(m_aside))
                return false;
            if (!m_loops.mountImage(QStringLiteral("base"), node, m_aside))
                return false;
            m_baseNode = node;
        }
        const QString folder = QDir(m_aside).filePath(drive);
        return QDir().mkpath(folder) && m_loops.bind(folder, m_root);
    }

    LoopDrives &m_loops;
    QString m_kind;
    QString m_root;
    QString m_aside;
    int m_baseNode = -1;
};

// The rows of the index, by file.
QStringList indexedFiles()
{
    QStringList files;
    QSqlQuery q = ModelTestEnv::query(QStringLiteral("SELECT FilePath FROM TLocalRecordFileInfo"));
    while (q.next())
        files << q.value(0).toString();
    return files;
}

// Everything under a folder, hidden files too.
int entriesUnder(const QString &folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}
} // namespace

class TestSaveDriveFs : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { resetLocalRecording(); }

    // The mount that holds a folder, from the kernel's table: a mount point with a space, a
    // mount on top of another at the same point, a bound folder, optional fields, and a prefix
    // that is not a whole folder name.
    void mountOfAFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("source");
        QTest::newRow("space in the mount point")
            << "/media/op/My Drive/localRecordFile" << "/media/op/My Drive" << "/"
            << "/dev/loop200";
        QTest::newRow("mount on top") << "/mnt/rec/localRecordFile" << "/mnt/rec" << "/"
                                      << "tmpfs";
        QTest::newRow("not a whole name") << "/mnt/records/x" << "/" << "/" << "/dev/vda";
        QTest::newRow("optional fields") << "/data/x" << "/data" << "/@data" << "/dev/sdb2";
        QTest::newRow("the root") << "/" << "/" << "/" << "/dev/vda";
    }
    void mountOfAFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, mountPoint);
        QFETCH(QString, root);
        QFETCH(QString, source);
        const QByteArray table =
            "22 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
            "40 22 7:200 / /media/op/My\\040Drive rw - xfs /dev/loop200 rw\n"
            "41 22 254:16 /srv/a /mnt/rec rw - ext4 /dev/vdb rw\n"
            "42 41 0:60 / /mnt/rec rw - tmpfs tmpfs rw,size=8192k\n"
            "43 22 0:61 /@data /data rw,relatime shared:5 master:1 - btrfs /dev/sdb2 rw\n"
            "garbage line\n";
        const QList<KVFileSystemHint::Mount> mounts = KVFileSystemHint::parseMountInfo(table);
        QCOMPARE(mounts.size(), 5);
        KVFileSystemHint::Mount m;
        QVERIFY(KVFileSystemHint::mountOf(mounts, path, &m));
        QCOMPARE(m.mountPoint, mountPoint);
        QCOMPARE(m.root, root);
        QCOMPARE(m.source, source);
    }

    // A save drive with 42 recordings, then one of: the same drive through another device
    // node, another drive through the same node (bare, with a save folder of its own the
    // client never marked, or while the client runs), the save folder cleared or only its mark
    // deleted (then through another node), or nothing at the mount point; a start (or the
    // running client) and five recorder ticks, and for what replaced the drive its return.
    // The oracle: no row whose file is on its drive is deleted; another drive gets nothing made
    // and one notice, the known drive none and is recorded on again.
    void driveAtItsMountPoint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("rowsKept");
        QTest::addColumn<int>("notices");
        const QStringList kinds = {QStringLiteral("ext4"), QStringLiteral("xfs"),
                                   QStringLiteral("btrfs"), QStringLiteral("tmpfs"),
                                   QStringLiteral("bind")};
        for (const QString &kind : kinds) {
            const auto row = [&](const char *change, bool taken, int rows, int notices) {
                QTest::addRow("%s, %s", qPrintable(kind), change)
                    << kind << QString::fromLatin1(change) << taken << rows << notices;
            };
            row("same drive, another node", true, kRecordings, 0);
            row("another drive, same node", false, kRecordings, 1);
            row("another drive, same node, while running", false, kRecordings, 1);
            row("another drive with an unmarked save folder", false, kRecordings, 1);
            // The files are gone from the drive, and nothing there is later than them: a copy
            // of the drive made before they were written would look the same, so their rows
            // wait (unavailable, never reclaimed). A tmpfs tells no UUID: its cleared folder
            // cannot be told from another drive's.
            if (kind == QLatin1String("tmpfs"))
                row("folder cleared, another node", false, kRecordings, 1);
            else
                row("folder cleared, another node", true, kRecordings, 0);
            row("mark deleted, another node", true, kRecordings, 0);
            row("empty mount point", false, kRecordings, 0);
        }
    }
    void driveAtItsMountPoint()
    {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        QFETCH(bool, taken);
        QFETCH(int, rowsKept);
        QFETCH(int, notices);
        RegistryTestEnv env;
        auto stand = std::make_shared<FakeDrives>();
        const QString root = stand->addDrive(QStringLiteral("d1"), 50000);
        const QString aside = stand->dir.filePath(QStringLiteral("aside"));
        QVERIFY(QDir().mkpath(aside));
        stand->systemMounts << root;
        KVTreeModel::setDriveProvider(stand);
        LoopDrives loops;
        if (!loops.ok())
            QSKIP(qPrintable(loops.why()));
        Drives drives(loops, kind, root, aside);
        if (!drives.prepare())
            QSKIP(qPrintable(loops.why()));
        // The kernel may lack the file system.
        if (!drives.mountA(0))
            QSKIP(qPrintable(loops.why()));

        // The first start records; it goes on running through the change when the row says.
        auto first = std::make_unique<ClientStart>();
        QVERIFY(usableUnder(root));
        const QString folder = first->tree()->savePaths().at(0).path;
        for (int i = 0; i < kRecordings; ++i)
            recordOn(*first->index, folder, QDate(2026, 12, 1 + i % 10), i, DriveMark::None, i);
        if (!change.endsWith(QLatin1String("while running")))
            first.reset();
        const QStringList written = indexedFiles();
        QCOMPARE(written.size(), kRecordings);
        const QString mark = KVSaveDriveIdentity::readMark(folder);
        QVERIFY(!mark.isEmpty());

        const bool other = change.startsWith(QLatin1String("another drive"));
        const bool empty = change == QLatin1String("empty mount point");
        if (change.startsWith(QLatin1String("folder cleared")))
            QVERIFY(QDir(folder).removeRecursively());
        if (change.startsWith(QLatin1String("mark deleted")))
            QVERIFY(QFile::remove(QDir(folder).filePath(KVSaveDriveIdentity::markFileName())));
        QVERIFY(drives.unmount());
        if (other) {
            QVERIFY2(drives.mountB(0), qPrintable(loops.why()));
            if (change.contains(QLatin1String("unmarked")))
                QVERIFY(QDir().mkpath(folder));
        } else if (!empty) {
            QVERIFY2(drives.mountA(1), qPrintable(loops.why()));
        }
        const int entriesBefore = entriesUnder(root);

        QSignalSpy shown(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        bool wasTaken = false;
        {
            auto start = first ? std::move(first) : std::make_unique<ClientStart>();
            for (int i = 0; i < 5; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            const QString recordingTo = start->tree()->recordingSavePath();
            wasTaken = usableUnder(root) && recordingTo == folder;
            if (!taken)
                QVERIFY2(!recordingTo.startsWith(root + u'/'), qPrintable(recordingTo));
        }
        const int kept = int(indexedFiles().size());
        const int told = noticesOfFolder(shown, folder);
        const int madeThere = (other || empty) ? entriesUnder(root) - entriesBefore : 0;
        qInfo("%s, %s: rows kept %d of %d, notices %d, taken %d, made there %d",
              qPrintable(kind), qPrintable(change), kept, kRecordings, told, int(wasTaken),
              madeThere);
        QCOMPARE(wasTaken, taken);
        QCOMPARE(kept, rowsKept);
        QCOMPARE(told, notices);
        QCOMPARE(madeThere, 0);
        if (taken)
            QCOMPARE(KVSaveDriveIdentity::readMark(folder), mark);

        if (other || empty) {
            // The drive back through its first node: every row and file, and recorded on.
            if (other)
                QVERIFY(drives.unmount());
            QVERIFY2(drives.mountA(0), qPrintable(loops.why()));
            {
                ClientStart back;
                KVLocalRecordFileMng::instance()->checkDisk(false);
                QCOMPARE(back.index->unavailableCount(), 0);
                QVERIFY(usableUnder(root));
                QCOMPARE(back.tree()->recordingSavePath(), folder);
            }
            QCOMPARE(indexedFiles().size(), kRecordings);
            QCOMPARE(recordingFilesUnder(folder), kRecordings);
            QCOMPARE(noticesOfFolder(shown, folder), notices);
        }
        // The oracle over every row the first start wrote, with the save drive mounted.
        const QStringList left = indexedFiles();
        for (const QString &file : written)
            QVERIFY2(left.contains(file) || !QFile::exists(file), qPrintable(file));
    }

    // A byte-for-byte copy of the save drive (its UUID, its mark and all) made before the
    // drive's later recordings, put in the drive's place: it is not taken for the drive. It is
    // said (a notice, a log row, the reason on screen), nothing is recorded or made on it, and
    // the later recordings' rows wait for the drive, which is taken again when it is back.
    void anOlderCopyInTheDrivesPlace()
    {
        constexpr int before = 5;
        constexpr int later = 21;
        RegistryTestEnv env;
        auto stand = std::make_shared<FakeDrives>();
        const QString root = stand->addDrive(QStringLiteral("d1"), 50000);
        stand->systemMounts << root;
        KVTreeModel::setDriveProvider(stand);
        LoopDrives loops;
        if (!loops.ok())
            QSKIP(qPrintable(loops.why()));
        if (!loops.makeImage(QStringLiteral("a"), QStringLiteral("ext4"))
            || !loops.mountImage(QStringLiteral("a"), 0, root))
            QSKIP(qPrintable(loops.why()));
        QStringList comments;
        QObject context;
        QObject::connect(KVLog::instance(), &KVLog::writeLog, &context,
                         [&comments](KVLogStruct *record) {
                             if (auto *row = qobject_cast<KVSystemLog *>(record))
                                 comments << row->m_strComment;
                         },
                         Qt::DirectConnection);
        QString folder;
        // Files started on the drive as the recorder starts them: each counted on the drive.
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
            QVERIFY(usableUnder(root));
            folder = first.tree()->savePaths().at(0).path;
            record(first, 0, before);
        }
        QVERIFY(loops.unmount(root));
        QVERIFY(loops.copyImage(QStringLiteral("a"), QStringLiteral("copy")));
        QVERIFY2(loops.mountImage(QStringLiteral("a"), 0, root), qPrintable(loops.why()));
        {
            ClientStart second;
            QVERIFY(usableUnder(root));
            record(second, before, later);
        }
        QCOMPARE(indexedFiles().size(), before + later);
        QVERIFY(loops.unmount(root));
        QVERIFY2(loops.mountImage(QStringLiteral("copy"), 1, root), qPrintable(loops.why()));
        const int entriesBefore = entriesUnder(root);
        QSignalSpy shown(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        const QString reason = getText(5519);
        {
            ClientStart start;
            for (int i = 0; i < 5; ++i)
                KVLocalRecordFileMng::instance()->checkDisk(false);
            start.index->refreshUnavailable();
            const QList<SavePathInfo> paths = start.tree()->savePaths();
            qInfo("an older copy in the drive's place: taken %d, %d of %d rows unavailable, "
                  "%d notices, reason \"%s\"",
                  int(usableUnder(root)), start.index->unavailableCount(), before + later,
                  noticesOfFolder(shown, folder),
                  qPrintable(KVTreeModel::waitReason(paths.at(0))));
            QVERIFY(!usableUnder(root));
            QVERIFY(!start.tree()->recordingSavePath().startsWith(root + u'/'));
            QCOMPARE(KVTreeModel::waitReason(paths.at(0)), reason);
            // The later recordings' rows wait for the drive itself.
            QCOMPARE(start.index->unavailableCount(), later);
        }
        QCOMPARE(noticesOfFolder(shown, folder), 1);
        QVERIFY(std::any_of(comments.cbegin(), comments.cend(), [&](const QString &c) {
            return c.contains(QDir::toNativeSeparators(folder)) && c.contains(reason);
        }));
        QCOMPARE(entriesUnder(root), entriesBefore);
        QCOMPARE(indexedFiles().size(), before + later);
        // The drive itself back: every row there, and recorded on.
        QVERIFY(loops.unmount(root));
        QVERIFY2(loops.mountImage(QStringLiteral("a"), 0, root), qPrintable(loops.why()));
        {
            ClientStart back;
            KVLocalRecordFileMng::instance()->checkDisk(false);
            back.index->refreshUnavailable();
            QCOMPARE(back.index->unavailableCount(), 0);
            QVERIFY(usableUnder(root));
            QCOMPARE(back.tree()->recordingSavePath(), folder);
        }
        QCOMPARE(indexedFiles().size(), before + later);
        QCOMPARE(noticesOfFolder(shown, folder), 1);
    }

    // The fixture itself: a drive taken away while a file on it is held (as a recorder's file
    // is while its thread ends) lives on after its lazy unmount; mounted again at once, XFS
    // refuses the same file system twice and ext4 runs two of it on one image. The next mount
    // of that image comes once the holder has let go, whatever the machine's load.
    void aHeldDriveMountsAgainOnlyWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ext4") << QStringLiteral("ext4");
        QTest::newRow("xfs") << QStringLiteral("xfs");
    }
    void aHeldDriveMountsAgainOnlyWhole()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("drive"));
        QVERIFY(QDir().mkpath(root));
        LoopDrives loops;
        if (!loops.ok())
            QSKIP(qPrintable(loops.why()));
        if (!loops.makeImage(QStringLiteral("a"), kind)
            || !loops.mountImage(QStringLiteral("a"), 0, root))
            QSKIP(qPrintable(loops.why()));
        const QString image = loops.imagePath(QStringLiteral("a"));
        const QString first = QFileInfo(loops.node(0)).fileName();
        auto held = std::make_unique<QFile>(root + QStringLiteral("/held"));
        QVERIFY(held->open(QIODevice::WriteOnly));
        QVERIFY(loops.unmount(root));
        QVERIFY(loopHolds(first, image));
        // The holder lets go later, from the event loop, as a worker that ends.
        QTimer::singleShot(200, this, [&held] { held.reset(); });
        QVERIFY2(loops.mountImage(QStringLiteral("a"), 1, root), qPrintable(loops.why()));
        QVERIFY(!loopHolds(first, image));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/held")));
        QVERIFY(loops.unmount(root));
    }
};

REGISTRY_TEST_MAIN(TestSaveDriveFs)
#include "tst_savedrivefs.moc"
