#include "Ext4LoopImage.h"
#include "FileSizeLimit.h"
#include "RecorderFixture.h"
#include "ScratchMount.h"

#include "KVLocalRecordFileInfo.h"
#include "KVLog.h"
#include "KVRecordFile.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"

#include <QDirIterator>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

// A drive that refuses a recording's write (read-only after an error, full, a file size
// limit) ends each file being written whole with its row, is told once, and recording goes on
// on another drive or waits and resumes by itself once the drive takes files again.
namespace {

// System-log rows as they leave for the log writer.
struct SystemRows
{
    SystemRows()
    {
        QObject::connect(KVLog::instance(), &KVLog::writeLog, &context,
                         [this](KVLogStruct *record) {
                             if (auto *row = qobject_cast<KVSystemLog *>(record))
                                 codes << int(row->m_nLogType);
                         },
                         Qt::DirectConnection);
    }
    int count(int code) const { return int(codes.count(code)); }
    QObject context;
    QList<int> codes;
};

// The way the drive comes to refuse, on a file system mounted at the first drive's root.
struct Refusal
{
    virtual ~Refusal() = default;
    virtual QString why() const = 0;
    virtual bool ok() const = 0;
    virtual bool refuse() = 0;
    virtual bool takeAgain() = 0;
};

struct Ext4Error : Refusal
{
    explicit Ext4Error(const QString &at) : image(32 << 20, at) {}
    QString why() const override { return image.why(); }
    bool ok() const override { return image.ok(); }
    bool refuse() override { return image.triggerError(); }
    bool takeAgain() override { return image.repair(); }
    Ext4LoopImage image;
};

struct FullDisk : Refusal
{
    explicit FullDisk(const QString &at) : disk(16 << 20, at) {}
    QString why() const override { return disk.why(); }
    bool ok() const override { return disk.ok(); }
    bool refuse() override { return disk.fill(); }
    bool takeAgain() override
    {
        disk.unfill();
        return true;
    }
    ScratchMount disk;
};

// Files grow past the process's file size limit: the refusal without a mount of its own.
struct SizeLimit : Refusal
{
    explicit SizeLimit(qint64 bytes) : bytes(bytes) {}
    QString why() const override { return QString(); }
    bool ok() const override { return true; }
    bool refuse() override
    {
        limit = std::make_unique<FileSizeLimit>(rlim_t(bytes));
        return limit->ok();
    }
    bool takeAgain() override
    {
        limit.reset();
        return true;
    }
    qint64 bytes;
    std::unique_ptr<FileSizeLimit> limit;
};

QList<KVLocalRecordFileInfo *> openRecordings(KVLocalRecordFileInfosMng &index)
{
    QList<KVLocalRecordFileInfo *> open;
    for (KVLocalRecordFileInfo *r : index.records()) {
        if (r->writing)
            open << r;
    }
    return open;
}

} // namespace

class TestDriveRefusal : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // Every cause of a refused write, with one save drive (recording waits, then resumes by
    // itself) and with a second one (recording goes on there). A size limit leaves the drive
    // taking new files: recording goes on there, in new files.
    void aRefusedWriteEndsTheFileAndIsToldOnce_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("drives");
        QTest::addColumn<int>("error");
        for (int drives = 1; drives <= 2; ++drives) {
            const QString n = drives == 1 ? QStringLiteral(", one drive")
                                          : QStringLiteral(", two drives");
            QTest::newRow(qPrintable("read-only after an ext4 error" + n))
                << "ext4 error" << drives << int(EROFS);
            QTest::newRow(qPrintable("full (a small tmpfs)" + n)) << "full" << drives << ENOSPC;
            QTest::newRow(qPrintable("an I/O error" + n)) << "io" << drives << int(EIO);
        }
        QTest::newRow("a file size limit") << "size limit" << 1 << int(EFBIG);
    }

    void aRefusedWriteEndsTheFileAndIsToldOnce()
    {
        QFETCH(QString, cause);
        QFETCH(int, drives);
        QFETCH(int, error);
        if (cause == "io")
            QSKIP("no way to make a drive answer EIO here: the kernel has no device-mapper "
                  "error target");
        RegistryTestEnv env;
        FakeClock clock;
        SystemRows systemRows;
        RecorderFixture f(drives);
        std::unique_ptr<Refusal> refusal;
        if (cause == "ext4 error")
            refusal = std::make_unique<Ext4Error>(f.drive);
        else if (cause == "full")
            refusal = std::make_unique<FullDisk>(f.drive);
        else
            refusal = std::make_unique<SizeLimit>(
                largestFileUnder(QFileInfo(env.dbPath).absolutePath()) + (1 << 20));
        if (!refusal->ok())
            QSKIP(qPrintable(refusal->why()));
        KVTreeModel *tree = KVTreeModel::instance();
        if (cause != "size limit") {
            // A file system of its own at the drive's root: taken as the save drive.
            tree->setSavePathState(0, Qt::Unchecked);
            tree->setSavePathState(0, Qt::Checked);
            QVERIFY(tree->refreshOnline(0));
        }
        const QString folder = tree->savePaths().at(0).path;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QVERIFY(f.tickForFrames(0, 2000000));
        const QList<KVLocalRecordFileInfo *> refused = openRecordings(f.index);
        QCOMPARE(refused.size(), 2);
        for (const KVLocalRecordFileInfo *r : refused)
            QVERIFY2(r->filePath.startsWith(folder), qPrintable(r->filePath));

        QVERIFY(refusal->refuse());
        const auto ended = [&] {
            return std::all_of(refused.cbegin(), refused.cend(),
                               [](const KVLocalRecordFileInfo *r) { return !r->writing; });
        };
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        const QString where = QDir::toNativeSeparators(folder);
        QString told;
        if (cause == "size limit") {
            // The drive takes new files: they go on there, each ended at the limit.
            QVERIFY(f.tickUntil(ended, 60000));
            QVERIFY(f.tickUntil([&] {
                return f.index.count() >= 4 && !openFileOf(f.index, folder).isEmpty();
            }, 60000));
            told = getText(4992).arg(where, reason);
        } else if (drives == 2) {
            const QString second = tree->savePaths().at(1).path;
            QVERIFY(f.tickUntil([&] {
                return ended() && f.recorder->isRecording(f.channel(0))
                       && f.recorder->isRecording(f.channel(1))
                       && !openFileOf(f.index, second).isEmpty();
            }, 60000));
            told = getText(4990).arg(where, reason, QDir::toNativeSeparators(second));
        } else {
            // Waiting, with the drive's own reason.
            const QString waiting = getText(5510).arg(reason);
            QVERIFY(f.tickUntil([&] {
                return ended() && f.recorder->isResting() && f.status(0) == waiting
                       && f.status(1) == waiting;
            }, 60000));
            told = getText(4991).arg(where, reason);
        }
        // The drive is judged again over many ticks and probes: told once all the same.
        for (int i = 0; i < 3; ++i) {
            clock.pass(KVTreeModel::kProbeMs / 1000 + 1);
            for (int t = 0; t < 4; ++t)
                f.recorder->tick();
        }
        QCoreApplication::processEvents();
        // Each file ended whole with its row: its times stored, and it plays to its end.
        for (const KVLocalRecordFileInfo *r : refused) {
            QVERIFY2(r->timesKnown && r->EndTime > r->StartTime, qPrintable(r->filePath));
            QCOMPARE(f.rows(QStringLiteral(" WHERE FilePath = '%1'").arg(r->filePath)), 1);
            KVRecordFile played;
            QVERIFY2(KVRecordFile::probe(r->filePath, &played), qPrintable(r->filePath));
            QVERIFY(played.frames > 0);
        }
        QVERIFY2(env.toasts.count(told) == 1, qPrintable(env.toasts.join(QLatin1Char('\n'))));
        QCOMPARE(systemRows.count(KVSystemLog::SaveDriveRefused), 1);
        // Said once: not again as "no drive can be used".
        QCOMPARE(env.toasts.count(getText(4800)), 0);
        if (cause == "size limit" || drives == 2)
            return;

        // The drive takes files again: recording resumes there by itself, and says so.
        const int rowsBefore = f.rows();
        QVERIFY(refusal->takeAgain());
        clock.pass(KVTreeModel::kProbeMs / 1000 + 1);
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1))
                   && f.status(0) == getText(509);
        }, 60000));
        QVERIFY(!openFileOf(f.index, folder).isEmpty());
        QVERIFY(f.tickForFrames(0, 500000));
        QCOMPARE(f.rows(), rowsBefore + 2);
        QCOMPARE(env.toasts.count(getText(4801)), 1);
        QCOMPARE(env.toasts.count(told), 1);
    }

    // A client started on a drive the kernel made read-only records nothing there without a
    // word: the drive is judged by a real write at start and told once.
    void aDriveReadOnlySinceBeforeTheStartIsTold()
    {
        RegistryTestEnv env;
        SystemRows systemRows;
        RecorderFixture f;
        Ext4LoopImage image(32 << 20, f.drive);
        if (!image.ok())
            QSKIP(qPrintable(image.why()));
        KVTreeModel *tree = KVTreeModel::instance();
        tree->setSavePathState(0, Qt::Unchecked);
        tree->setSavePathState(0, Qt::Checked);
        QVERIFY(tree->refreshOnline(0));
        const QString folder = tree->savePaths().at(0).path;
        QVERIFY(image.triggerError());
        // The next start: the same drive, its mark and its folder there.
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            KVTreeModel::destroyInstance();
        }
        tree = KVTreeModel::instance();
        QCOMPARE(tree->savePaths().at(0).path, folder);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.status(0) == getText(5510).arg(QString::fromLocal8Bit(std::strerror(EROFS)));
        }));
        for (int i = 0; i < 10; ++i)
            f.recorder->tick();
        QCoreApplication::processEvents();
        QVERIFY(!f.recorder->isRecording(f.channel(0)));
        QCOMPARE(f.index.count(), 0);
        const QString told = getText(4991).arg(QDir::toNativeSeparators(folder),
                                               QString::fromLocal8Bit(std::strerror(EROFS)));
        QVERIFY2(env.toasts.count(told) == 1, qPrintable(env.toasts.join(QLatin1Char('\n'))));
        QCOMPARE(systemRows.count(KVSystemLog::SaveDriveRefused), 1);
    }
};

REGISTRY_TEST_MAIN(TestDriveRefusal)
#include "tst_driverefusal.moc"
