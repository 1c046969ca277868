/*
 * Tests the play list side of the channel tree: which recorded days a channel has, which files
 * make up a day's list, and how windows are bound to the slots that hold those lists. Each test
 * starts by filling the tree's index with files and checking channels, then builds day lists and
 * reads the spans back by window number. The tree is one shared instance, so init() and cleanup()
 * reset it around each test. Playback calls go to a simulated fleet whose journal lets the tests
 * count how often a file was opened.
 */
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVAdapterRecords.h"
#include "KVGroupChannel.h"
#include "KVRecordSpan.h"
#include "KVLocalRecordFileInfo.h"
#include "RecordFileTimes.h"
#include "RecordFileWriter.h"
#include "KVSimFleet.h"
#include "MediaFileNames.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {
// The one day the tests build lists for; neighbouring days are reached with addDays().
const QDate kDay(2026, 3, 9);

// A moment of the test day on the local wall clock, as the day lists and the ruler show it;
// the index holds it in UTC and a record file as the device's wall clock.
QDateTime at(int h, int m, int s = 0)
{
    // The result is UTC, but QDateTime compares instants, so it can be checked against a local
    // time for the same moment.
    return QDateTime(kDay, QTime(h, m, s), Qt::LocalTime).toUTC();
}

// Reads eight little-endian bytes at any offset, aligned or not. Nothing checks the bounds, so the
// caller compares the buffer's size first.
qint64 readInt64(const QByteArray &buffer, int offset)
{
    return qFromLittleEndian<qint64>(buffer.constData() + offset);
}
} // namespace

class TestLocalPlayLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared with the tree through setDriveProvider(), and replaced by a fresh one for each test.
    std::shared_ptr<FakeDrives> m_drives;
    KVTreeModel *m_tree = nullptr;
    // Owned by the test, while the tree is handed the same raw pointers. Whatever is created with
    // new has to be appended here or to m_channels to be deleted in cleanup().
    QList<KVLocalRecordFileInfo *> m_files;
    QList<KVGroupChannel *> m_channels;

    // A file of channel 70 on disk whose times the index knows.
    KVLocalRecordFileInfo *knownFile(const QString &name, const QDateTime &start,
                                     const QDateTime &end, qint64 channel = 70)
    {
        // The directory outlives a single test, so a name such as a.rf is reused by several;
        // opening with WriteOnly truncates the earlier content.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // One byte is no readable record. It is enough because timesKnown is set below, so the
        // lists take the times from the row and only need the file to exist.
        f.write("x");
        auto *file = new KVLocalRecordFileInfo;
        file->ChannelId = channel;
        file->filePath = path;
        file->StartTime = start;
        file->EndTime = end;
        file->timesKnown = true;
        m_files << file;
        m_tree->indexRecordFile(int(channel), file);
        return file;
    }
    // Checks a new channel in the tree. Slots follow the order of these calls: the first channel
    // gets slot 0, the second slot 1.
    KVGroupChannel *checked(qint64 id)
    {
        auto *channel = new KVGroupChannel(QStringLiteral("C%1").arg(id), id, nullptr);
        m_channels << channel;
        m_tree->addCheckedChannel(channel);
        return channel;
    }

private slots:
    // Qt Test runs this before each test slot, and cleanup() after each.
    void init()
    {
        resetLocalRecording();
        KVSimFleet::instance()->resetControls();
        m_drives = std::make_shared<FakeDrives>();
        m_drives->addDrive(QStringLiteral("d"), 100000);
        KVTreeModel::setDriveProvider(m_drives);
        m_tree = KVTreeModel::instance();
    }
    void cleanup()
    {
        // The reset comes before the deletes, while the files and channels the tree was given are
        // still alive.
        resetLocalRecording();
        qDeleteAll(m_files);
        m_files.clear();
        qDeleteAll(m_channels);
        m_channels.clear();
    }

    void probeReadsTheRangeAndAlwaysStops()
    {
        const QString path = m_dir.filePath(QStringLiteral("probe.rf"));
        const qint64 from = MediaFileNames::instantToDeviceTime(at(9, 30));
        QVERIFY(writeRecord(path, from, 2));
        KVSimFleet *fleet = KVSimFleet::instance();
        // Cleared after the record is written, so the counts below cover the probe alone.
        fleet->clearJournal();
        qint64 startUs = 0;
        qint64 endUs = 0;
        QVERIFY(readRecordFileTimes(path, &startUs, &endUs));
        QCOMPARE(startUs, from);
        QVERIFY(endUs > startUs);
        const auto starts = fleet->calls(QStringLiteral("StartLocalPlayHandle"));
        QCOMPARE(starts.size(), 1);
        QVERIFY(starts[0].arguments.contains(QStringLiteral("kind 0 option 192 path ") + path));
        const QString port = QString::number(starts[0].result);
        const auto ranges = fleet->calls(QStringLiteral("GetPlayTimeRange"));
        QCOMPARE(ranges.size(), 1);
        // The trailing space ends the number, so port 1 does not match a call made on port 12.
        QVERIFY(ranges[0].arguments.startsWith(QStringLiteral("port ") + port + ' '));
        QCOMPARE(fleet->calls(QStringLiteral("StopLocalPlayHandle")).size(), 1);

        // An unreadable file gives no range; nothing is left open.
        QVERIFY(!readRecordFileTimes(m_dir.filePath(QStringLiteral("missing.rf")), &startUs,
                                     &endUs));
    }

    // The days and lists read no file: the times a row lacks are read first, off the
    // window's thread, and handed back; a file left off is read once.
    void daysAndListsTakeTheTimesReadForThem()
    {
        const QString path = m_dir.filePath(QStringLiteral("day.rf"));
        QVERIFY(writeRecord(path, MediaFileNames::instantToDeviceTime(at(11, 0)), 2));
        auto *file = new KVLocalRecordFileInfo;
        file->ChannelId = 70;
        file->filePath = path;
        // Only the start is filled in and timesKnown stays unset, so the row still lacks its
        // times.
        file->StartTime = at(11, 0);
        m_files << file;
        m_tree->indexRecordFile(70, file);
        // A row with known times whose file is then removed: it must add neither a day nor a span,
        // nor be listed for reading.
        knownFile(QStringLiteral("gone.rf"), at(8, 0), at(8, 5));
        QFile::remove(m_dir.filePath(QStringLiteral("gone.rf")));
        KVGroupChannel *channel = checked(70);

        KVSimFleet::instance()->clearJournal();
        // Empty for two reasons: day.rf has no times yet, and gone.rf is no longer on disk.
        QVERIFY(m_tree->recordDaysOfChannel(channel).isEmpty());
        QCOMPARE(KVSimFleet::instance()->calls(QStringLiteral("StartLocalPlayHandle")).size(), 0);
        QCOMPARE(m_tree->filesWithoutTimes({channel}), QStringList{path});
        const KVRecordSpan::Span span = KVRecordSpan::read(path);
        QVERIFY(span.ok);
        m_tree->setFileTimes(path, span.firstUs, span.lastUs);
        QVERIFY(m_tree->filesWithoutTimes({channel}).isEmpty());
        // The times handed back serve the lists without marking the row itself as known.
        QVERIFY(!file->timesKnown);
        // The recorder still writing it, it grows: read again each time.
        file->writing = true;
        QCOMPARE(m_tree->filesWithoutTimes({channel}), QStringList{path});
        // With writing off, the times set earlier serve again; no second setFileTimes() is needed.
        file->writing = false;

        QCOMPARE(m_tree->recordDaysOfChannel(channel), QList<QDate>{kDay});
        m_tree->buildDayFileList(channel, kDay, 0);
        QList<LocalFileSpan *> *spans = m_tree->fileSpansOfWindow(0);
        QVERIFY(spans);
        QCOMPARE(spans->size(), 1);
        QCOMPARE(spans->at(0)->path, path);
        QCOMPARE(spans->at(0)->start, at(11, 0));
        QCOMPARE(spans->at(0)->end, MediaFileNames::deviceTimeToInstant(span.lastUs));
    }

    void spansSortAndRefuseContainedOnes()
    {
        KVGroupChannel *channel = checked(70);
        knownFile(QStringLiteral("b.rf"), at(10, 0), at(11, 0));
        knownFile(QStringLiteral("a.rf"), at(8, 0), at(9, 0));
        // Lies wholly within b.rf, 10:10 to 10:20 inside 10:00 to 11:00, so it gets no span. With
        // the next day's file left out too, two of the four files remain.
        knownFile(QStringLiteral("inner.rf"), at(10, 10), at(10, 20));
        knownFile(QStringLiteral("other-day.rf"), at(7, 0).addDays(1), at(8, 0).addDays(1));
        m_tree->buildAllDayFileLists(kDay);
        QList<LocalFileSpan *> *spans = m_tree->fileSpansOfWindow(0);
        QVERIFY(spans);
        QCOMPARE(spans->size(), 2);
        QCOMPARE(spans->at(0)->start, at(8, 0));
        QCOMPARE(spans->at(1)->start, at(10, 0));

        // The play span runs from the earliest start to the latest end, 8:00 to 11:00 here, in
        // local wall clock time.
        m_tree->refreshPlaySpan();
        QCOMPARE(m_tree->spanStart(), QTime(8, 0));
        QCOMPARE(m_tree->spanEnd(), QTime(11, 0));

        int count = -1;
        const QByteArray records = m_tree->buildFileListRecords(m_tree->slotOfChannel(channel),
                                                                &count);
        QCOMPARE(count, 2);
        QCOMPARE(records.size(), 2 * 296);
        // Each record takes 296 bytes and begins with the NUL-terminated path, so the second path
        // starts at 296. Its start time is at 296 + 280 = 576 and its end time at 296 + 288 = 584.
        QCOMPARE(QByteArray(records.constData() + 296),
                 m_dir.filePath(QStringLiteral("b.rf")).toUtf8());
        // The adapter is given device times.
        QCOMPARE(readInt64(records, 576), MediaFileNames::instantToDeviceTime(at(10, 0)));
        QCOMPARE(readInt64(records, 584), MediaFileNames::instantToDeviceTime(at(11, 0)));
        QCOMPARE(m_tree->countFilesInLists({m_dir.filePath(QStringLiteral("a.rf")),
                                            m_dir.filePath(QStringLiteral("inner.rf"))}),
                 1);

        // Another day frees the lists and the bindings first.
        QSignalSpy freed(m_tree, &KVTreeModel::fileListsFreed);
        m_tree->buildDayFileList(channel, kDay.addDays(1), 3);
        QVERIFY(freed.count() >= 1);
        QVERIFY(!m_tree->fileSpansOfWindow(0));
        QCOMPARE(m_tree->fileSpansOfWindow(3)->size(), 1);
    }

    void noSpansAndNoList()
    {
        m_tree->refreshPlaySpan();
        // With no spans the start is later than the end, which tells an empty range from a real
        // one.
        QCOMPARE(m_tree->spanStart(), QTime(23, 59, 59));
        QCOMPARE(m_tree->spanEnd(), QTime(0, 0, 0));
        // Starts at -1 so that the 0 checked below must have been written by the call.
        int count = -1;
        QVERIFY(m_tree->buildFileListRecords(m_tree->fileSlot(0), &count).isEmpty());
        QCOMPARE(count, 0);
        QVERIFY(m_tree->buildFileListRecords(nullptr, &count).isEmpty());
    }

    void windowBindings()
    {
        KVGroupChannel *first = checked(70);
        KVGroupChannel *second = checked(71);
        knownFile(QStringLiteral("a.rf"), at(8, 0), at(9, 0), 70);
        knownFile(QStringLiteral("b.rf"), at(8, 0), at(9, 0), 71);
        m_tree->buildAllDayFileLists(kDay);

        // Window and slot numbers end at 31.
        m_tree->setWindowSlot(32, 0);
        m_tree->setWindowSlot(0, 32);
        QCOMPARE(m_tree->slotIndexOfWindow(32), -1);
        // The refused call leaves the earlier binding of window 0 in place.
        QCOMPARE(m_tree->slotIndexOfWindow(0), 0);
        QVERIFY(!m_tree->fileSpansOfWindow(32));
        QVERIFY(!m_tree->fileSpansOfWindow(-1));

        // Two windows on one slot: releasing one of them keeps the list.
        m_tree->setWindowSlot(5, 0);
        bool shared = false;
        QCOMPARE(m_tree->slotIndexOfWindow(5, &shared), 0);
        QVERIFY(shared);
        QVERIFY(!m_tree->releaseWindowFiles(5));
        QVERIFY(m_tree->fileSpansOfWindow(0));

        // With window 5 unbound, window 0 is the last on slot 0, so this release does free the
        // list. The binding itself survives it.
        m_tree->unbindWindow(5, -1);
        QVERIFY(m_tree->releaseWindowFiles(0));
        QVERIFY(!m_tree->fileSpansOfWindow(0));
        QCOMPARE(m_tree->slotIndexOfWindow(0), 0);

        m_tree->rebindWindow(second, 0);
        QCOMPARE(m_tree->slotIndexOfWindow(0), 1);
        QSignalSpy changed(m_tree, &KVTreeModel::LocalRecordChannleCheckBoxChange);
        // Unchecking drops the window's binding and the channel together and signals once; a
        // repeat finds nothing to uncheck and returns false.
        QVERIFY(m_tree->uncheckChannelOfWindow(1, second));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_tree->slotIndexOfWindow(1), -1);
        QCOMPARE(m_tree->checkedChannels(), QList<KVGroupChannel *>{first});
        QVERIFY(!m_tree->uncheckChannelOfWindow(1, second));
    }

    void atMost32CheckedChannels()
    {
        for (int i = 0; i < 32; ++i)
            QVERIFY(checked(100 + i));
        // Built by hand rather than through checked(), because the return value of
        // addCheckedChannel() is what is tested.
        auto *extra = new KVGroupChannel(QStringLiteral("x"), 200, nullptr);
        m_channels << extra;
        QVERIFY(!m_tree->addCheckedChannel(extra));
        QCOMPARE(m_tree->checkedChannels().size(), 32);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included here,
// after the class.
REGISTRY_TEST_MAIN(TestLocalPlayLists)
#include "tst_localplaylists.moc"
