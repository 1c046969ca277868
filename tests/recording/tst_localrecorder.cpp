#include "DatabaseFaults.h"
#include "LogCapture.h"
#include "RecorderFixture.h"
#include "ScratchMount.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "KVLog.h"
#include "KVSystemLog.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordOperator.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVRecordFile.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "KVWindowThread.h"
#include "MediaFileNames.h"
#include "RecordFileRecovery.h"
#include "SqlConnection.h"
#include "QKVAdapter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

namespace {
// Nobody but the owner may read, write or enter it.
bool ownerOnly(const QString &path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFileInfo::exists(path) && !(QFile::permissions(path) & others);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// What the recorder says while a test runs: toasts of one text and system-log rows of one
// code, as they leave for the screen and the log writer, and the recorder's own debug lines.
struct RecorderNotices
{
    RecorderNotices()
    {
        QObject::connect(KVLog::instance(), &KVLog::writeLog, &context,
                         [this](KVLogStruct *record) {
                             if (auto *row = qobject_cast<KVSystemLog *>(record))
                                 systemRows << int(row->m_nLogType);
                         },
                         Qt::DirectConnection);
    }
    int rows(KVSystemLog::Code code) const { return int(systemRows.count(int(code))); }
    int linesWith(const QString &text) const
    {
        return int(std::count_if(lines.cbegin(), lines.cend(),
                                 [&](const QString &l) { return l.contains(text); }));
    }

    QObject context;
    QList<int> systemRows;
    QStringList lines;
    LogCapture capture{QByteArrayLiteral("vexa.recording"), &lines};
};

// A closed recording of an earlier day on the drive, of `bytes` bytes, in the index.
QString oldRecording(KVLocalRecordFileInfosMng &index, const QString &folder, int daysAgo,
                     qint64 bytes)
{
    const QDate day = QDate::currentDate().addDays(-daysAgo);
    const QString dayFolder = folder + day.toString(QStringLiteral("yyyyMMdd"));
    QDir().mkpath(dayFolder);
    const QString path = dayFolder + QStringLiteral("/old%1.rf").arg(daysAgo);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(QByteArray(int(bytes), 'x'));
    f.close();
    auto *r = new KVLocalRecordFileInfo;
    r->ChannelId = 7;
    r->filePath = path;
    r->setSaveTime(QDateTime(day, QTime(10, 0)));
    index.add(r);
    return path;
}

// Three closed recordings of earlier days on the first save path, then both channels recording
// over them: the old files (oldest first) in `old`, the files being written returned.
QStringList recordOverOldDays(RecorderFixture &f, QStringList *old)
{
    const QString folder = KVTreeModel::instance()->savePaths().at(0).path;
    for (int days = 3; days >= 1; --days)
        *old << oldRecording(f.index, folder, days, 2 << 20);
    QStringList open;
    if (!QTest::qWaitFor([&] { return f.shop->status() == int(KVDevice::LoggedIn); }, kTestWaitMs)
        || !f.tickUntil([&] {
               return f.recorder->isRecording(f.channel(0))
                      && f.recorder->isRecording(f.channel(1));
           }))
        return open;
    for (const KVLocalRecordFileInfo *r : f.index.records()) {
        if (r->writing)
            open << r->filePath;
    }
    return open;
}
} // namespace

class TestLocalRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // A device lost, or refused at its login, while its channels record: their files end and
    // their rows get their times on the recorder's thread, not on the window's thread where the
    // device tells it (it would wait there for the drive, the index's database, or a pass).
    void aDevicesFilesCloseOnTheRecordersThread_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("connection lost") << true;
        QTest::newRow("login refused") << false;
    }
    void aDevicesFilesCloseOnTheRecordersThread()
    {
        QFETCH(bool, lost);
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QCOMPARE(f.rows(" WHERE EndTime <> ''"), 0);
        // The recorder on a thread of its own, as the main window runs it, on the test's file.
        QThread worker;
        worker.start();
        QObject onWorker;
        onWorker.moveToThread(&worker);
        bool opened = false;
        QMetaObject::invokeMethod(
            &onWorker, [&] { opened = SqlConnection().openFile(env.dbPath); },
            Qt::BlockingQueuedConnection);
        QVERIFY(opened);
        QThread *home = QThread::currentThread();
        f.recorder->moveToThread(&worker);
        const auto comeHome = qScopeGuard([&] {
            QMetaObject::invokeMethod(
                f.recorder,
                [&] {
                    f.recorder->moveToThread(home);
                    SqlConnection::closeThreadConnection();
                },
                Qt::BlockingQueuedConnection);
            worker.quit();
            worker.wait();
        });
        KVWindowThread::takeBreaches();

        if (lost) {
            f.fleet->deviceDown(f.shop->Name, 103);
            QTRY_VERIFY(f.shop->status() != KVDevice::LoggedIn);
        } else {
            // As the device tells its refused login (KVDevice::onLoginFailed).
            KVTreeServices::stopDeviceLoginFailed(f.shop);
        }
        // Whatever the loss handed the recorder's thread has run once this returns.
        QMetaObject::invokeMethod(f.recorder, [] {}, Qt::BlockingQueuedConnection);
        QCOMPARE(f.rows(" WHERE EndTime <> ''"), 2);
        const QStringList breaches = KVWindowThread::takeBreaches();
        QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join(QStringLiteral(", "))));
        QVERIFY(!f.recorder->isRecording(f.channel(0)));
        QVERIFY(!f.recorder->isRecording(f.channel(1)));
    }

    void recordsScheduledChannelsIntoDayFolders()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        f.fleet->setFirstFrameDelay(2000);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        f.fleet->clearJournal();

        // No frames yet: the stream is open, the table says so, then the file starts.
        QVERIFY(f.tickUntil([&] { return f.recorder->isStreaming(f.channel(0)); }));
        QCOMPARE(f.status(0), getText(514));
        QCOMPARE(f.schedule(0), getText(506));
        const QString preview = f.fleet->calls("StartPreview").at(0).arguments;
        QVERIFY2(preview.contains("channel 0 stream 0 mode 3 window 0x0"), qPrintable(preview));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QCOMPARE(f.status(0), getText(509));
        QCOMPARE(f.calls("StartlocalrecordEx"), 2);
        QVERIFY(!f.recorder->isStreaming(f.channel(2)));

        const QList<KVLocalRecordFileInfo *> files = f.index.records();
        QCOMPARE(files.size(), 2);
        const QString path = files.at(0)->filePath;
        const QString folder = QFileInfo(path).absolutePath();
        const QDate day = QDate::fromString(QFileInfo(folder).fileName(), "yyyyMMdd");
        QVERIFY(day.isValid());
        QCOMPARE(QFileInfo(folder).absolutePath() + "/", f.drive + "/localRecordFile/");
        QVERIFY(qAbs(day.daysTo(QDate::currentDate())) <= 1);
        QCOMPARE(f.rows(), 2);
        QTRY_VERIFY(KVTreeModel::instance()->hasRecordFiles(int(f.channel(0)->ID)));

        // Switched off: stopped, and the file's stream times are stored.
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            f.channel(0)->IsStart = false;
        }
        QVERIFY(f.tickUntil([&] { return !f.recorder->isStreaming(f.channel(0)); }));
        QCOMPARE(f.status(0), getText(512));
        QCOMPARE(f.rows(QString(" WHERE ChannelId = %1 AND StartTime <> '' AND EndTime <> ''")
                            .arg(f.channel(0)->ID)),
                 1);
        KVRecordFile info;
        QVERIFY(KVRecordFile::probe(path, &info));
        QVERIFY(info.frames > 0);
        QVERIFY(files.at(0)->timesKnown);
        // The recording and the folders made for it are the owner's alone.
        QVERIFY(ownerOnly(path));
        QVERIFY(ownerOnly(folder));
        QVERIFY(ownerOnly(f.drive + "/localRecordFile"));
    }

    // A device name far past the file system's limits: every channel still gets a file of its
    // own, with its IDs, its stamp and its extension, within the limits of a name and a path.
    void longNamesKeepEveryChannelApart()
    {
        RegistryTestEnv env;
        const QString name = QString(200, QLatin1Char('N')) + QString(100, QChar(0x5F71));
        RecorderFixture f(1, name, 16, 12);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            for (int i = 0; i < 12; ++i) {
                if (!f.recorder->isRecording(f.channel(i)))
                    return false;
            }
            return true;
        }, 20000));
        const QList<KVLocalRecordFileInfo *> files = f.index.records();
        QCOMPARE(files.size(), 12);
        QSet<QString> paths;
        QSet<qint64> channels;
        for (const KVLocalRecordFileInfo *file : files) {
            const QString path = file->filePath;
            paths << path;
            channels << file->ChannelId;
            QVERIFY2(path.toUtf8().size() <= MediaFileNames::kMaxPathBytes, qPrintable(path));
            const QString fileName = QFileInfo(path).fileName();
            QVERIFY(fileName.toUtf8().size() <= MediaFileNames::kMaxNameBytes);
            QVERIFY2(fileName.endsWith(QStringLiteral(".rf")), qPrintable(fileName));
            QVERIFY(fileName.contains(QStringLiteral("_%1_").arg(file->ChannelId)));
            QVERIFY(MediaFileNames::stampOf(path).isValid());
            QVERIFY(fileName.startsWith(QStringLiteral("NNNN")));
            QVERIFY(QFileInfo::exists(path));
        }
        QCOMPARE(paths.size(), 12);
        QCOMPARE(channels.size(), 12);
    }

    // With loop recording off, a drive ticked again after every one was excluded brings
    // recording back within one pass; meanwhile the recorder said once that no save path could
    // be used.
    void recordingResumesOnceADriveIsUsableAgain()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(false);
        QSignalSpy refused(f.recorder, &KVLocalRecordOperator::addLocalRecordSavepath);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        QCOMPARE(refused.count(), 0);

        KVTreeModel *tree = KVTreeModel::instance();
        tree->setSavePathState(0, Qt::Unchecked);
        for (int i = 0; i < 5; ++i)
            f.recorder->tick();
        QVERIFY(f.recorder->isResting());
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));
        QCOMPARE(refused.count(), 1);

        tree->setSavePathState(0, Qt::Checked);
        f.recorder->tick();
        QVERIFY(!f.recorder->isResting());
        QVERIFY(f.recorder->isStreaming(f.channel(0)));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        QCOMPARE(refused.count(), 1);
    }

    // A drive taken away leaves its mount point empty on the disk below: nothing is measured or
    // written there, recording moves on (or rests, saying so once) and the drive's recordings stay
    // in the index; mounted again, it is used again.
    void anUnmountedDriveIsNeverWrittenThrough()
    {
        RegistryTestEnv env;
        RecorderFixture f(2);
        QSignalSpy refused(f.recorder, &KVLocalRecordOperator::addLocalRecordSavepath);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        const auto filesOn = [&f](const QString &drive) {
            int n = 0;
            for (const KVLocalRecordFileInfo *file : f.index.records())
                n += file->filePath.startsWith(drive + "/") ? 1 : 0;
            return n;
        };
        const int onFirst = filesOn(f.drive);
        QVERIFY(onFirst > 0);

        const QString away = f.drive + "-away";
        QVERIFY(QDir().rename(f.drive, away));
        QVERIFY(QDir().mkpath(f.drive));
        f.drives->unmounted << f.drive;
        QVERIFY(f.tickUntil([&] {
            return filesOn(f.drive2) > 0 && f.recorder->isRecording(f.channel(0));
        }));
        for (int i = 0; i < 5; ++i)
            f.recorder->tick();
        QCOMPARE(entriesOf(f.drive), QStringList());
        QCOMPARE(filesOn(f.drive), onFirst);

        KVTreeModel *tree = KVTreeModel::instance();
        tree->setSavePathState(1, Qt::Unchecked);
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isResting() && !f.recorder->isStreaming(f.channel(0));
        }));
        // The drive that is away comes back by itself: the operator is told once that recording
        // waits, not asked to choose a save path.
        QCOMPARE(refused.count(), 0);
        QCOMPARE(env.toasts.count(getText(4800)), 1);
        QCOMPARE(entriesOf(f.drive), QStringList());
        QCOMPARE(filesOn(f.drive), onFirst);

        QVERIFY(QDir().rmdir(f.drive));
        QVERIFY(QDir().rename(away, f.drive));
        f.drives->unmounted.remove(f.drive);
        QVERIFY(f.tickUntil([&] {
            return filesOn(f.drive) > onFirst && f.recorder->isRecording(f.channel(0));
        }));
    }

    void newFilesByLengthMidnightAndRequest()
    {
        RegistryTestEnv env;
        FakeClock clock;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        f.strategy->SwitchFileTime = 5;
        // A file's length and midnight go on in the next file at once (a switch); a file the
        // adapter ends is followed by a new one.
        const auto files = [&] {
            return f.calls("StartlocalrecordEx") + f.calls("SwitchRecordFile");
        };
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        int started = files();
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(1)); }));
        started = files();

        // Five minutes after the files began.
        clock.pass(5 * 60 + 1);
        QVERIFY(f.tickUntil([&] { return f.calls("SwitchRecordFile") >= 2; }));
        QCOMPARE(files(), started + 2);
        started = files();

        // The adapter asks for a new file on channel 0's stream.
        f.fleet->forceNewRecordFile(f.streamOf(0));
        QVERIFY(f.tickUntil([&] { return files() == started + 1; }));
        started = files();

        // Local midnight closes every file; the streams stay.
        const int previews = f.calls("StartPreview");
        // The next midnight after the clock's time, whatever the hour the test runs at.
        const QDateTime now = QDateTime::currentDateTime().addSecs(clock.offsetSecs);
        clock.pass(now.secsTo(QDateTime(now.date().addDays(1), QTime(0, 0, 1))));
        QVERIFY(f.tickUntil([&] { return files() >= started + 2; }));
        QCOMPARE(f.calls("StartPreview"), previews);
        QVERIFY(f.rows(" WHERE StartTime <> ''") >= 4);
    }

    void lengthsGoByTheMonotonicClock()
    {
        RegistryTestEnv env;
        FakeClock clock;
        // Set so that neither moving the wall clock back an hour nor the five minutes after it
        // cross a local midnight, which closes files by itself.
        const QDateTime now = QDateTime::currentDateTime();
        clock.offsetSecs = now.secsTo(QDateTime(now.date(), QTime(12, 0)));
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        f.strategy->SwitchFileTime = 5;
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        // The files go on in the next ones by switches.
        const auto files = [&] {
            return f.calls("StartlocalrecordEx") + f.calls("SwitchRecordFile");
        };
        int started = files();

        // The wall clock is set back an hour, then five minutes pass: the files switch now,
        // not an hour and five minutes later.
        clock.offsetSecs -= 3600;
        for (int i = 0; i < 3; ++i)
            f.recorder->tick();
        QCOMPARE(files(), started);
        clock.pass(5 * 60 + 1);
        QVERIFY(f.tickUntil([&] { return files() >= started + 2; }));
        started = files();

        // Set an hour ahead, the clock cuts no file short; and a refused file is tried again
        // after its ten seconds, not after the hour the wall clock moved.
        clock.offsetSecs += 2 * 3600;
        for (int i = 0; i < 3; ++i)
            f.recorder->tick();
        QCOMPARE(files(), started);
        f.fleet->failOperation("StartlocalrecordEx", 1, QString(), 0);
        f.fleet->forceNewRecordFile(f.streamOf(0));
        QVERIFY(f.tickUntil([&] { return f.status(0) == getText(516); }));
        f.fleet->clearFaults();
        clock.offsetSecs -= 2 * 3600;
        clock.pass(11);
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
    }

    void filesLeftOpenByAKillAreClosedAtTheNextStart()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickForFrames(0, 2000000));
        QVERIFY(f.tickForFrames(1, 2000000));
        f.recorder->stopAll();
        QCOMPARE(f.rows(), 2);
        // As a kill leaves them: the rows of the files being written have no times.
        QVERIFY(RegistryTestEnv::exec(
            "UPDATE TLocalRecordFileInfo SET StartTime = '', EndTime = ''"));

        // The next start's index finds them open and completes them from their files.
        KVLocalRecordFileInfosMng restarted;
        QCOMPARE(RecordFileRecovery::run(&restarted, {}).timesRead, 2);
        QCOMPARE(f.rows(" WHERE StartTime = '' OR EndTime = ''"), 0);
        for (const KVLocalRecordFileInfo *r : restarted.records()) {
            QVERIFY(r->timesKnown);
            QVERIFY(r->StartTime < r->EndTime);
        }
        // Nothing left to complete at the start after.
        QCOMPARE(RecordFileRecovery::run(&restarted, {}).timesRead, 0);
    }

    void deviceEventsStopAndResume()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));

        // Lost connection: the files close; the login that follows brings them back.
        f.fleet->deviceDown("Shop", 103);
        QTRY_VERIFY(!f.recorder->isStreaming(f.channel(0)));
        f.fleet->deviceUp("Shop");
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }, 15000));

        // A refused login: stopped and reported as such, inside the schedule.
        f.fleet->postConnectionEvent("Shop", 2);
        QTRY_COMPARE(f.status(0), getText(513));
        QCOMPARE(f.schedule(0), getText(506));
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));
    }

    void refusedFileIsRetriedLater()
    {
        RegistryTestEnv env;
        FakeClock clock;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        f.fleet->failOperation("StartlocalrecordEx", 1, QString(), 0);
        QVERIFY(f.tickUntil([&] { return f.status(0) == getText(516); }));
        QVERIFY(!f.recorder->isRecording(f.channel(0)));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(1)); }));
        const int tries = f.calls("StartlocalrecordEx");
        for (int i = 0; i < 5; ++i)
            f.recorder->tick();
        QCOMPARE(f.calls("StartlocalrecordEx"), tries);
        f.fleet->clearFaults();
        clock.pass(11);
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        QCOMPARE(f.status(0), getText(509));
    }

    void closingStoresEveryTimeAndStartsNothing()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QTest::qWait(300);
        f.recorder->stopAll();
        QCOMPARE(f.rows(" WHERE StartTime = '' OR EndTime = ''"), 0);
        QCOMPARE(f.rows(), 2);
        const int previews = f.calls("StartPreview");
        f.recorder->tick();
        QMetaObject::invokeMethod(f.recorder, "startWork");
        f.recorder->DirFullShowMsg(true);
        f.recorder->tick();
        QCOMPARE(f.calls("StartPreview"), previews);
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));
    }

    // The recorder's reports cross threads queued: one for a channel that is gone by the time
    // it arrives is dropped, never read.
    void reportsOfARemovedChannelAreDropped()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QObject::disconnect(f.recorder, nullptr, f.table, nullptr);
        QObject::connect(f.recorder, &KVLocalRecordOperator::localRecordStatusChanegeReq, f.table,
                         &KVLocalRecordRunningInfoModel::localRecordStatusChanegeRes,
                         Qt::QueuedConnection);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        const qint64 id = f.channel(0)->ID;
        for (int i = 0; i < 5; ++i)
            f.recorder->tick();
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            f.recorder->reportStatus(f.channel(0), 4);
            f.groups.removeDeviceNodes(f.shop);
        }
        QCoreApplication::processEvents();
        for (int row = 0; row < f.table->rowCount(); ++row)
            QVERIFY(f.table->channelAt(row)->ID != id);
        QCOMPARE(f.table->rowCount(), 0);
        for (int i = 0; i < 3; ++i)
            f.recorder->tick();
    }

    // Another program fills the drive while two channels record, then lets go of its room:
    // recording resumes by itself with one notice, and said once that it could not go on.
    // With loop overwrite off nothing recorded is deleted; with it on, what is deleted goes
    // one closed recording at a time, never a file being written or its row, and deleting
    // stops once the room it frees is taken by the other program.
    void aDriveThatFillsAndEmptiesWhileRecording_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("loop overwrite off") << false;
        QTest::newRow("loop overwrite on") << true;
    }

    void aDriveThatFillsAndEmptiesWhileRecording()
    {
        QFETCH(bool, overwrite);
        RegistryTestEnv env;
        RecorderFixture f;
        RecorderNotices notices;
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(overwrite);
        KVConfig::instance()->m_localRecordAutoCover.setBool(true);
        const qint64 reserve = KVTreeModel::kReserveMB;
        f.drives->setCapacity(f.drive, (reserve + 400) << 20);
        QStringList old;
        const QStringList open = recordOverOldDays(f, &old);
        QCOMPARE(open.size(), 2);

        // The other program writes into every byte that comes free.
        f.drives->fillTo(f.drive, reserve - 10);
        f.drives->greedy.insert(f.drive, (reserve - 10) << 20);
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isResting() && !f.recorder->isStreaming(f.channel(0))
                   && !f.recorder->isStreaming(f.channel(1));
        }));
        for (int i = 0; i < 20; ++i)
            f.recorder->tick();
        QCoreApplication::processEvents();
        const int rowsWhileFull = f.rows();
        const auto kept = [&](const QString &path) {
            return QFile::exists(path)
                   && f.rows(QStringLiteral(" WHERE FilePath = '%1'").arg(path)) == 1;
        };
        for (const QString &path : std::as_const(open))
            QVERIFY2(kept(path), qPrintable(path));
        QVERIFY(QFileInfo::exists(QFileInfo(open.at(0)).absolutePath()));
        int oldLeft = 0;
        for (const QString &path : std::as_const(old))
            oldLeft += kept(path) ? 1 : 0;
        // Off: all kept. On: the oldest went, gave nothing back, and overwrite stopped there.
        QCOMPARE(oldLeft, overwrite ? 2 : 3);
        QVERIFY(!overwrite || !QFile::exists(old.at(0)));
        QCOMPARE(rowsWhileFull, 2 + oldLeft);
        const int refusals = int(env.toasts.count(getText(overwrite ? 4802 : 4800)));
        QCOMPARE(refusals, 1);
        QCOMPARE(notices.rows(KVSystemLog::DiskSpaceLow), 1);
        QCOMPARE(notices.linesWith(QStringLiteral("nextIndex is not valid")), overwrite ? 1 : 0);

        // The other program deletes its file: recording comes back within a few ticks.
        f.drives->emptyOther(f.drive);
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QVERIFY(f.tickForFrames(0, 500000));
        for (int i = 0; i < 5; ++i)
            f.recorder->tick();
        QCOMPARE(f.rows(), rowsWhileFull + 2);
        for (const QString &path : std::as_const(open))
            QVERIFY2(kept(path), qPrintable(path));
        QCOMPARE(env.toasts.count(getText(4801)), 1);
        QCOMPARE(notices.rows(KVSystemLog::LocalRecordingResumed), 1);
        QCOMPARE(env.toasts.count(getText(overwrite ? 4802 : 4800)), 1);
        QCOMPARE(notices.rows(KVSystemLog::DiskSpaceLow), 1);
    }

    // Another program holds the database while the schedule is read at start: nothing records,
    // the read is tried again on the recorder's tick, and once the lock goes the scheduled
    // channels record as they would have from the start.
    void aScheduleReadUnderALockStartsRecordingOnceTheLockGoes()
    {
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        FakeClock clock;
        RecorderFixture f(1, QStringLiteral("Shop"), 4, 0);
        for (int i = 0; i < 2; ++i)
            QVERIFY(RegistryTestEnv::exec(
                QStringLiteral("INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, "
                               "IsChecked, IsStart) VALUES (%1, %2, 1, 1)")
                    .arg(f.channel(i)->ID)
                    .arg(f.strategy->ID)));
        // The session starts again from here, with the database held by another program.
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            KVLocalRecordRunningInfoModel::destroyInstance();
            KVRecordScheModelManager::destroyInstance();
        }
        f.strategy = nullptr;
        DatabaseLock other(env.dbPath);
        QVERIFY2(other.take(), qPrintable(other.error()));
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        QVERIFY(!manager->scheduleRead());
        f.table = KVLocalRecordRunningInfoModel::instance();
        QObject::connect(f.recorder, &KVLocalRecordOperator::localRecordStatusChanegeReq, f.table,
                         &KVLocalRecordRunningInfoModel::localRecordStatusChanegeRes);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        for (int round = 0; round < 2; ++round) {
            clock.pass(KVLocalRecordOperator::kReadRetryMs / 1000 + 1);
            for (int i = 0; i < 3; ++i) {
                f.recorder->tick();
                QCoreApplication::processEvents();
            }
        }
        QVERIFY(!manager->scheduleRead());
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));

        other.release();
        clock.pass(KVLocalRecordOperator::kReadRetryMs / 1000 + 1);
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QVERIFY(manager->scheduleRead());
        QVERIFY(!f.recorder->isStreaming(f.channel(2)));
        QCOMPARE(f.schedule(0), getText(506));
        QCOMPARE(f.status(1), getText(509));
        QCOMPARE(env.toasts.count(getText(4804)), 1);
        QListWidget list;
        QVERIFY(manager->newStrategy(&list));
    }

    // The same on a real file system (a scratch tmpfs mounted on the drive) that another
    // program fills and empties: with loop overwrite off recording rests, keeps every row and
    // resumes; with it on the oldest closed recordings make the room while recording goes on
    // into the reserve, the files being written untouched.
    void aScratchFileSystemThatFillsAndEmpties_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("loop overwrite off") << false;
        QTest::newRow("loop overwrite on") << true;
    }

    void aScratchFileSystemThatFillsAndEmpties()
    {
        QFETCH(bool, overwrite);
        RegistryTestEnv env;
        RecorderFixture f;
        const qint64 reserve = KVTreeModel::kReserveMB << 20;
        ScratchMount disk(reserve + (24 << 20), f.drive);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        f.drives->real << f.drive;
        // The scratch file system is another drive than the folder the fixture's client found
        // there, but no recording depends on that folder: it is taken as the save drive.
        KVTreeModel *tree = KVTreeModel::instance();
        QVERIFY(tree->refreshOnline(0));
        QVERIFY(!tree->savePaths().at(0).otherDrive);
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(overwrite);
        KVConfig::instance()->m_localRecordAutoCover.setBool(true);
        QStringList old;
        const QStringList open = recordOverOldDays(f, &old);
        QCOMPARE(open.size(), 2);
        const auto kept = [&](const QString &path) {
            return QFile::exists(path)
                   && f.rows(QStringLiteral(" WHERE FilePath = '%1'").arg(path)) == 1;
        };
        // 3 MB short of the reserve: two old recordings give it back.
        QVERIFY(disk.fillLeaving(reserve - (3 << 20)));
        if (overwrite) {
            QVERIFY(f.tickUntil([&] { return !QFile::exists(old.at(1)); }));
            for (int i = 0; i < 10; ++i)
                f.recorder->tick();
            QVERIFY(f.recorder->isRecording(f.channel(0)));
            QVERIFY(f.recorder->isRecording(f.channel(1)));
            QVERIFY(!f.recorder->isResting());
            QVERIFY(!QFile::exists(old.at(0)));
            QVERIFY(kept(old.at(2)));
            for (const QString &path : std::as_const(open))
                QVERIFY2(kept(path), qPrintable(path));
            QCOMPARE(env.toasts.count(getText(4800)), 0);
            return;
        }
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isResting() && !f.recorder->isStreaming(f.channel(0));
        }));
        for (int i = 0; i < 10; ++i)
            f.recorder->tick();
        for (const QString &path : std::as_const(old) + open)
            QVERIFY2(kept(path), qPrintable(path));
        QCOMPARE(env.toasts.count(getText(4800)), 1);
        disk.unfill();
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        QCOMPARE(f.rows(), 3 + 2 + 2);
        QCOMPARE(env.toasts.count(getText(4801)), 1);
    }

    // Every way a save drive stops taking recordings passes, and recording comes back by
    // itself: full (loop overwrite off, or on with nothing closed to delete), taken away, and a
    // folder that takes no files. Nothing recorded is lost meanwhile, and the operator is told
    // once each way.
    void everyWayADriveStopsBeingUsableComesBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("full, loop overwrite off") << "full" << false;
        QTest::newRow("full, nothing closed to overwrite") << "full" << true;
        QTest::newRow("taken away") << "away" << true;
        QTest::newRow("folder takes no files") << "not writable" << true;
    }

    void everyWayADriveStopsBeingUsableComesBack()
    {
        QFETCH(QString, way);
        QFETCH(bool, overwrite);
        RegistryTestEnv env;
        RecorderFixture f;
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(overwrite);
        KVConfig::instance()->m_localRecordAutoCover.setBool(true);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        const QString folder = QDir::cleanPath(KVTreeModel::instance()->savePaths().at(0).path);
        const QString aside = f.drive + QStringLiteral("-aside");
        if (way == "full") {
            f.drives->free[f.drive] = KVTreeModel::kReserveMB - 1;
        } else if (way == "away") {
            QVERIFY(QDir().rename(f.drive, aside));
            QVERIFY(QDir().mkpath(f.drive));
            f.drives->unmounted << f.drive;
        } else {
            QVERIFY(QDir().rename(folder, aside));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isResting() && !f.recorder->isStreaming(f.channel(0))
                   && !f.recorder->isStreaming(f.channel(1));
        }));
        for (int i = 0; i < 20; ++i)
            f.recorder->tick();
        QCoreApplication::processEvents();
        QStringList files;
        for (const KVLocalRecordFileInfo *r : f.index.records())
            files << r->filePath;
        QCOMPARE(files.size(), 2);
        QCOMPARE(f.rows(), 2);
        // A folder that takes no files is the drive's refusal, told with its reason and the
        // wait at once (not again as "no drive can be used").
        const QString notADir = QString::fromLocal8Bit(std::strerror(ENOTDIR));
        const QString told =
            way == "not writable"
                ? getText(4991).arg(QDir::toNativeSeparators(folder + u'/'), notADir)
                : getText(4800);
        QVERIFY2(env.toasts.count(told) == 1, qPrintable(env.toasts.join(u" | ")));

        if (way == "full") {
            f.drives->free[f.drive] = 50000;
        } else if (way == "away") {
            QVERIFY(QDir().rmdir(f.drive));
            QVERIFY(QDir().rename(aside, f.drive));
            f.drives->unmounted.remove(f.drive);
        } else {
            QVERIFY(QFile::remove(folder));
            QVERIFY(QDir().rename(aside, folder));
        }
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        for (int i = 0; i < 5; ++i)
            f.recorder->tick();
        QCOMPARE(f.rows(), 4);
        for (const QString &path : std::as_const(files))
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(env.toasts.count(getText(4801)), 1);
        QCOMPARE(env.toasts.count(told), 1);
    }

    void fullDrivesWithoutLoopStopEverything()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        const int files = f.index.count();
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(false);
        f.drives->free[f.drive] = 100;
        f.recorder->tick();
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));
        QVERIFY(f.recorder->isResting());
        QCOMPARE(f.status(0), getText(5511).arg(getText(5516).arg(100)));
        QCOMPARE(f.index.count(), files);
    }
};

REGISTRY_TEST_MAIN(TestLocalRecorder)
#include "tst_localrecorder.moc"
