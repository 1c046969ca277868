// Local recording's one time base, run under the machine's zone and again under two zones away
// from UTC (CTest sets TZ): the index and the record file names hold UTC, the day lists and the
// screen local time, the adapter its devices' wall clock; rows of the old time base are
// converted once; and a recording restarted across a file switch plays its day in time order.
#include "PlayClockStep.h"
#include "RecorderFixture.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVAdapterRecords.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfoTable.h"
#include "KVRecordFile.h"
#include "MediaFileNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

using MediaFileNames::deviceTimeToInstant;
using MediaFileNames::instantToDeviceTime;

namespace {
const QDate kRecordDay(2026, 1, 5);

// What a device's clock says at that local wall time.
qint64 deviceUsAt(const QDateTime &local)
{
    return qint64(MediaFileNames::dateTimeToMicroseconds(local));
}

QStringList texts(const QString &sql)
{
    QStringList out;
    QSqlQuery q = ModelTestEnv::query(sql);
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString()
                   + QLatin1Char('|') + q.value(2).toString() + QLatin1Char('|')
                   + q.value(3).toString();
    return out;
}

// The stream's played time the recorder had read when it asked for the file at `path` (the
// fleet's journal of the request), 0 when it never asked.
qint64 playedWhenAsked(const RecorderFixture &f, const QString &path)
{
    static const QRegularExpression request(
        QStringLiteral(" path (.*) picture .* played (\\d+)$"));
    const auto requests = f.fleet->calls(QStringLiteral("StartlocalrecordEx"));
    for (const KVSimFleet::JournalEntry &e : requests) {
        const QRegularExpressionMatch m = request.match(e.arguments);
        if (m.hasMatch() && m.captured(1) == path)
            return m.captured(2).toLongLong();
    }
    return 0;
}

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}
} // namespace

class TestRecordTimes : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // A zone named in TZ must be the one in force, or the runs away from UTC prove nothing.
    void theZoneAskedForIsInForce()
    {
        const QByteArray zone = qgetenv("TZ");
        if (zone.isEmpty() || zone.contains("UTC"))
            QSKIP("the machine's own zone");
        QVERIFY(QDateTime(kRecordDay, QTime(12, 0)).offsetFromUtc() != 0);
    }

    // The adapter's edge: a device time stands for the local wall time it shows.
    void deviceTimesAreLocalWallClock()
    {
        const QDateTime local(kRecordDay, QTime(9, 30, 15), Qt::LocalTime);
        const QDateTime instant = deviceTimeToInstant(deviceUsAt(local));
        QCOMPARE(instant.timeSpec(), Qt::UTC);
        QCOMPARE(instant, local);
        QCOMPARE(instant.toLocalTime().time(), QTime(9, 30, 15));
        QCOMPARE(instantToDeviceTime(instant), deviceUsAt(local));
        QCOMPARE(instantToDeviceTime(local), deviceUsAt(local));
        QCOMPARE(instantToDeviceTime(QDateTime()), qint64(0));
    }

    // Stored and read back, a record keeps its instants; the table holds their UTC text.
    void theIndexStoresUtc()
    {
        RegistryTestEnv env;
        const QDateTime start(kRecordDay, QTime(23, 50), Qt::LocalTime);
        KVLocalRecordFileInfo record;
        record.ChannelId = 7;
        record.filePath = QStringLiteral("/nowhere/a.rf");
        record.setSaveTime(start);
        record.StartTime = start.toUTC();
        record.EndTime = start.addSecs(1200).toUTC();
        QVERIFY(KVLocalRecordFileInfoTable::insert(&record));
        const QString utcText = start.toUTC().toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
        QCOMPARE(texts("SELECT SaveTime, StartTime, EndTime, TimeBase FROM TLocalRecordFileInfo"),
                 QStringList{utcText + QLatin1Char('|') + utcText + QLatin1Char('|')
                             + start.addSecs(1200).toUTC().toString("yyyyMMdd hh:mm:ss")
                             + QStringLiteral("|UTC")});
        const QList<KVLocalRecordFileInfo *> loaded = KVLocalRecordFileInfoTable::loadAll().take();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.at(0)->SaveTime, start);
        QCOMPARE(loaded.at(0)->saveDay, kRecordDay);
        QCOMPARE(loaded.at(0)->StartTime, start);
        QCOMPARE(loaded.at(0)->EndTime, start.addSecs(1200));
        qDeleteAll(loaded);
    }

    // Rows of the old time base held local wall-clock times: read as such, written back in
    // UTC once, and not converted a second time.
    void oldRowsAreConvertedOnce()
    {
        RegistryTestEnv env;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.rf"));
        touch(path);
        QVERIFY(RegistryTestEnv::exec(QStringLiteral(
            "INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, SaveTime, "
            "StartTime, EndTime, TimeBase) VALUES (1, 7, '%1', '20260105 09:00:00', "
            "'20260105 09:00:01', '20260105 09:30:00', '')").arg(path)));
        const QDateTime nine(kRecordDay, QTime(9, 0), Qt::LocalTime);
        for (int load = 0; load < 2; ++load) {
            KVLocalRecordFileInfosMng index;
            QCOMPARE(index.count(), 1);
            const KVLocalRecordFileInfo *r = index.records().at(0);
            QCOMPARE(r->SaveTime, nine);
            QCOMPARE(r->StartTime, nine.addSecs(1));
            QCOMPARE(r->EndTime, nine.addSecs(1800));
            QVERIFY(r->timesKnown);
            QCOMPARE(texts("SELECT SaveTime, StartTime, EndTime, TimeBase "
                           "FROM TLocalRecordFileInfo"),
                     QStringList{nine.toUTC().toString("yyyyMMdd hh:mm:ss") + QLatin1Char('|')
                                 + nine.addSecs(1).toUTC().toString("yyyyMMdd hh:mm:ss")
                                 + QLatin1Char('|')
                                 + nine.addSecs(1800).toUTC().toString("yyyyMMdd hh:mm:ss")
                                 + QStringLiteral("|UTC")});
        }
    }

    // A file of the index before a restart and one recorded after it list in time order, with
    // local times on the ruler and device times for the adapter.
    void aDayListsInOrderAcrossARestart()
    {
        RegistryTestEnv env;
        auto drives = std::make_shared<FakeDrives>();
        const QString root = drives->addDrive(QStringLiteral("d"), 100000);
        KVTreeModel::setDriveProvider(drives);
        const QString before = root + QStringLiteral("/before.rf");
        const QString after = root + QStringLiteral("/after.rf");
        touch(before);
        touch(after);
        const QDateTime nine(kRecordDay, QTime(9, 0), Qt::LocalTime);
        const QDateTime ten(kRecordDay, QTime(10, 0), Qt::LocalTime);
        {
            KVLocalRecordFileInfo old;
            old.ChannelId = 7;
            old.filePath = before;
            old.setSaveTime(nine);
            old.StartTime = deviceTimeToInstant(deviceUsAt(nine));
            old.EndTime = deviceTimeToInstant(deviceUsAt(nine.addSecs(1800)));
            QVERIFY(KVLocalRecordFileInfoTable::insert(&old));
        }
        KVLocalRecordFileInfosMng index;  // the restart reads the earlier file back
        KVGroupChannel channel(QStringLiteral("C7"), 7, nullptr);
        auto *fresh = new KVLocalRecordFileInfo;
        fresh->ChannelId = 7;
        fresh->filePath = after;
        fresh->setSaveTime(ten);
        QVERIFY(index.add(fresh));
        index.setTimes(fresh, deviceUsAt(ten), deviceUsAt(ten.addSecs(600)));

        KVTreeModel *tree = KVTreeModel::instance();
        tree->rebuild();
        QVERIFY(tree->addCheckedChannel(&channel));
        QCOMPARE(tree->recordDaysOfChannel(&channel), QList<QDate>{kRecordDay});
        tree->buildAllDayFileLists(kRecordDay);
        const QList<LocalFileSpan *> *spans = tree->fileSpansOfWindow(0);
        QVERIFY(spans);
        QCOMPARE(spans->size(), 2);
        QCOMPARE(spans->at(0)->path, before);
        QCOMPARE(spans->at(1)->path, after);
        QCOMPARE(spans->at(0)->start.time(), QTime(9, 0));
        QCOMPARE(spans->at(1)->start.time(), QTime(10, 0));
        tree->refreshPlaySpan();
        QCOMPARE(tree->spanStart(), QTime(9, 0));
        QCOMPARE(tree->spanEnd(), QTime(10, 10));
        int count = 0;
        const QByteArray records =
            tree->buildFileListRecords(tree->slotOfChannel(&channel), &count);
        QCOMPARE(count, 2);
        QCOMPARE(qFromLittleEndian<qint64>(records.constData() + offsetof(FileListEntry, start)),
                 deviceUsAt(nine));
        QCOMPARE(qFromLittleEndian<qint64>(records.constData() + 296
                                           + offsetof(FileListEntry, start)),
                 deviceUsAt(ten));
        tree->clearFileLists();
    }

    // End to end on the simulated fleet: a recording, a restart of the client, then a file
    // switch; the day's list holds the three files in the order they were recorded, each named
    // and placed by its UTC stamp, and the adapter plays them back in time order.
    void aRestartedRecordingPlaysItsDayInOrder()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        const qint64 channelId = f.channel(0)->ID;
        // Two seconds of frames a file, so that every file has a length of its own.
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        QVERIFY(f.tickForFrames(0, 2100000));

        // The client closes and starts again: a new recorder, the index and the tree read back
        // from the database.
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            f.recorder->stopAll();
        }
        delete f.recorder;
        KVTreeModel::destroyInstance();
        KVLocalRecordFileInfosMng index;
        QCOMPARE(index.count(), 2);
        KVTreeModel::instance()->rebuild();
        f.recorder = new KVLocalRecordOperator;
        KVTreeServices::setRecorder(f.recorder);
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        QVERIFY(f.tickForFrames(0, 2100000));
        // The device asks for a new file.
        const int started = f.calls("StartlocalrecordEx");
        f.fleet->forceNewRecordFile(f.streamOf(0));
        QVERIFY(f.tickUntil([&] { return f.calls("StartlocalrecordEx") > started; }));
        QVERIFY(f.tickForFrames(0, 2100000));
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            f.recorder->stopAll();
        }
        QCoreApplication::processEvents();

        QList<KVLocalRecordFileInfo *> mine;
        for (KVLocalRecordFileInfo *r : index.records()) {
            if (r->ChannelId == channelId)
                mine << r;
        }
        QCOMPARE(mine.size(), 3);
        QStringList paths;
        for (const KVLocalRecordFileInfo *r : std::as_const(mine)) {
            QVERIFY(r->timesKnown);
            KVRecordFile info;
            QVERIFY(KVRecordFile::probe(r->filePath, &info, false));
            // The index holds the instant the file's first frame stands for.
            QVERIFY(qAbs(r->StartTime.secsTo(deviceTimeToInstant(info.firstUs))) <= 1);
            // Its name and day folder carry in UTC the stream's played time the recorder read
            // when it asked for the file (on a loaded machine the stream's decoding, and so
            // that time, can lag the frames the file begins with by seconds).
            const QDateTime stamp = MediaFileNames::stampOf(r->filePath);
            const QDateTime named(stamp.date(), stamp.time(), Qt::UTC);
            const QDateTime asked = deviceTimeToInstant(playedWhenAsked(f, r->filePath));
            QVERIFY2(qAbs(named.msecsTo(asked)) < 1000,
                     qPrintable(r->filePath + QLatin1Char(' ')
                                + asked.toString(Qt::ISODateWithMs)));
            QCOMPARE(QFileInfo(r->filePath).absoluteDir().dirName(),
                     named.toString(QStringLiteral("yyyyMMdd")));
            paths << r->filePath;
        }

        // The day the operator searches is the local one.
        KVTreeModel *tree = KVTreeModel::instance();
        KVGroupChannel channel(QStringLiteral("C"), channelId, nullptr);
        QVERIFY(tree->addCheckedChannel(&channel));
        // The channel is the group model's; the tree only needs it ticked.
        const QDate day = mine.at(0)->StartTime.toLocalTime().date();
        tree->buildAllDayFileLists(day);
        const QList<LocalFileSpan *> *spans = tree->fileSpansOfWindow(0);
        QVERIFY(spans);
        QStringList listed;
        for (const LocalFileSpan *s : *spans)
            listed << s->path;
        QStringList byStart = paths;
        std::sort(byStart.begin(), byStart.end(), [&mine](const QString &a, const QString &b) {
            auto startOf = [&mine](const QString &p) {
                for (const KVLocalRecordFileInfo *r : std::as_const(mine)) {
                    if (r->filePath == p)
                        return r->StartTime;
                }
                return QDateTime();
            };
            return startOf(a) < startOf(b);
        });
        QCOMPARE(listed, byStart);
        // Recorded in that order too: by save time.
        QStringList bySave;
        for (const KVLocalRecordFileInfo *r : std::as_const(mine))
            bySave << r->filePath;
        QCOMPARE(listed, bySave);
        for (int i = 1; i < spans->size(); ++i)
            QVERIFY(spans->at(i - 1)->start <= spans->at(i)->start);
        // Shown in local time: the spans fall within the local day of the recording.
        for (const LocalFileSpan *s : *spans)
            QCOMPARE(s->start.toLocalTime().date(), day);

        // The adapter plays the list from the first file to the last, never back in time.
        int count = 0;
        const QByteArray entries =
            tree->buildFileListRecords(tree->slotOfChannel(&channel), &count);
        QCOMPARE(count, 3);
        KVSimFleet *fleet = KVSimFleet::instance();
        fleet->setManualPlayClock(true);
        PlayWindowRecord window;
        window.option = 64;
        LocalFileListRecord list;
        list.entries = reinterpret_cast<const FileListEntry *>(entries.constData());
        list.count = quint32(count);
        QPlayHandle handle = QKVAdapterStartLocalFileListPlay(0, &window, &list);
        QVERIFY(handle);
        KVRecordFile firstFile;
        KVRecordFile lastFile;
        QVERIFY(KVRecordFile::probe(byStart.first(), &firstFile, false));
        QVERIFY(KVRecordFile::probe(byStart.last(), &lastFile, false));
        qint64 first = 0;
        qint64 last = 0;
        QStringList backwards;
        // The play's own thread moves on each step of the manual clock; each step is read once
        // the play has shown what is due by it, to the end of the list.
        for (int step = 0; step < 600 && !fleet->play(list.playId).atEnd; ++step) {
            QVERIFY(stepPlayClock(100));
            const qint64 t = QKVAdapterGetCurPlayedTime(handle, list.playId, 0, nullptr);
            if (first == 0)
                first = t;
            if (t != 0 && t < last)
                backwards << QStringLiteral("%1 after %2").arg(t).arg(last);
            last = qMax(last, t);
        }
        QVERIFY(fleet->play(list.playId).atEnd);
        QCOMPARE(backwards, QStringList());
        // It began in the first file of the day and got into the last.
        QVERIFY2(first >= firstFile.firstUs && first <= firstFile.lastUs,
                 qPrintable(QString::number(first)));
        QVERIFY(last >= lastFile.firstUs);
        QKVAdapterStopLocalPlayHandle(handle);
        fleet->setManualPlayClock(false);
        tree->clearFileLists();
    }
};

REGISTRY_TEST_MAIN(TestRecordTimes)
#include "tst_recordtimes.moc"
