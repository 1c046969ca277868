#include "FileSizeLimit.h"
#include "RecorderFixture.h"
#include "ScratchMount.h"

#include "KVLocalRecordFileInfo.h"
#include "KVMediaLoop.h"
#include "KVRecordFile.h"
#include "KVRecordWriter.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

// A drive that refuses the end of a record file (its last group of frames, its trailer) refuses
// a write like any other: the close says so with the drive's reason, the times given for the file
// are those it holds, and the recorder tells the operator as it tells every refused write.

class TestRecordClose : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // Three seconds handed to the writer, the last of them still held when the drive stops
    // taking bytes: a size limit (EFBIG, SIGXFSZ ignored as the client does) or a full file
    // system (ENOSPC), in both containers.
    void aRefusedCloseIsAFailureWithTheFilesOwnTimes_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("error");
        for (const char *suffix : {".rf", ".avi"}) {
            QTest::addRow("size limit, %s", suffix) << "size" << suffix << int(EFBIG);
            QTest::addRow("full drive, %s", suffix) << "full" << suffix << int(ENOSPC);
        }
    }
    void aRefusedCloseIsAFailureWithTheFilesOwnTimes()
    {
        QFETCH(QString, cause);
        QFETCH(QString, suffix);
        QFETCH(int, error);
        const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
        QVERIFY(loop);
        QTemporaryDir dir;
        std::unique_ptr<ScratchMount> disk;
        QString folder = dir.path();
        if (cause == "full") {
            disk = std::make_unique<ScratchMount>(4 << 20);
            if (!disk->ok())
                QSKIP(qPrintable(disk->why()));
            folder = disk->path();
        }
        const QString path = folder + QStringLiteral("/record") + suffix;
        KVRecordWriter writer;
        QVERIFY(writer.open(path, {loop->extradata, loop->width, loop->height, loop->fps}));
        const qint64 firstUs = 1765000000000000;
        const qint64 frameUs = 1000000 / loop->fps;
        qint64 handedUs = 0;
        for (int k = 0; k < 3 * loop->fps; ++k) {
            const KVMediaLoop::Packet &p = loop->packets[k % loop->packets.size()];
            KVMediaPacket packet;
            packet.data = p.data;
            packet.key = p.key;
            packet.deviceUs = firstUs + k * frameUs;
            QVERIFY(writer.write(packet));
            handedUs = packet.deviceUs;
        }
        QVERIFY(!writer.failed());
        bool closed = true;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (cause == "size") {
                limit = std::make_unique<FileSizeLimit>(rlim_t(QFileInfo(path).size() + 16));
                QVERIFY(limit->ok());
            } else {
                QVERIFY(disk->fill());
            }
            closed = writer.close();
        }
        KVRecordFile held;
        const bool playable = KVRecordFile::probe(path, &held);
        qInfo("%s: close %s, error %d; the writer tells %lld ms, the file holds %lld ms "
              "(%lld frames)", qPrintable(cause), closed ? "succeeded" : "failed",
              writer.error(), (writer.lastUs() - firstUs) / 1000,
              playable ? (held.lastUs - firstUs) / 1000 : -1, held.frames);
        QVERIFY(!closed);
        QCOMPARE(writer.error(), error);
        QVERIFY(writer.lastUs() < handedUs);
        if (playable && held.frames > 0) {
            QCOMPARE(writer.lastUs(), held.lastUs);
            QVERIFY(writer.frames() > 0);
        } else {
            QCOMPARE(writer.frames(), 0);
        }
    }

    // The device asks for the next file while the drive takes no more bytes of the recorder's
    // file: the file ends at the next key frame with the group before it still to be written,
    // and that end is refused. Its row carries the times the file holds, and the refusal is
    // told once, as a refused write is.
    void aRefusedEndOfARecordingIsToldAndItsRowMatchesTheFile()
    {
        RegistryTestEnv env;
        RecorderFixture f(1, QStringLiteral("Shop"), 4, 1);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        const QString path = openFileOf(f.index);
        QVERIFY(!path.isEmpty());
        // Larger than every file of the database's folder: the limit refuses only it.
        const qint64 floor = largestFileUnder(QFileInfo(env.dbPath).absolutePath()) + (64 << 10);
        QVERIFY(f.tickUntil([&] { return QFileInfo(path).size() > floor; }, 120000));
        KVLocalRecordFileInfo *record = nullptr;
        for (KVLocalRecordFileInfo *r : f.index.records()) {
            if (r->filePath == path)
                record = r;
        }
        QVERIFY(record);
        const QString folder = KVTreeModel::instance()->savePaths().at(0).path;
        const QString told = getText(4992).arg(QDir::toNativeSeparators(folder),
                                               QString::fromLocal8Bit(std::strerror(EFBIG)));
        {
            // Between key frames nothing of the file is written: whatever comes next is refused.
            FileSizeLimit limit(rlim_t(QFileInfo(path).size() + 16));
            QVERIFY(limit.ok());
            f.fleet->forceNewRecordFile(f.streamOf(0));
            QVERIFY(f.tickUntil([&] { return !record->writing; }, 30000));
            QVERIFY(f.tickUntil([&] { return env.toasts.contains(told); }, 30000));
        }
        KVRecordFile held;
        QVERIFY(KVRecordFile::probe(path, &held));
        const QDateTime fileEnd = MediaFileNames::deviceTimeToInstant(held.lastUs);
        qInfo("row ends %s, the file %s", qPrintable(record->EndTime.toString(Qt::ISODateWithMs)),
              qPrintable(fileEnd.toString(Qt::ISODateWithMs)));
        QVERIFY(record->timesKnown);
        QCOMPARE(record->EndTime, fileEnd);
        QCOMPARE(env.toasts.count(told), 1);
    }

    // The stream itself closes while the drive takes no more of the file (the channel is
    // stopped, the client ends): the refused end is told as every refused write is (the log
    // with the drive's reason; the notice while the recorder goes on), and the row carries the
    // times the file holds.
    void aRefusedEndAsTheStreamClosesIsTold_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::addRow("channel stopped") << false;
        QTest::addRow("client ending") << true;
    }
    void aRefusedEndAsTheStreamClosesIsTold()
    {
        QFETCH(bool, ending);
        RegistryTestEnv env;
        RecorderFixture f(1, QStringLiteral("Shop"), 4, 1);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        const QString path = openFileOf(f.index);
        QVERIFY(!path.isEmpty());
        const qint64 floor = largestFileUnder(QFileInfo(env.dbPath).absolutePath()) + (64 << 10);
        QVERIFY(f.tickUntil([&] { return QFileInfo(path).size() > floor; }, 120000));
        KVLocalRecordFileInfo *record = nullptr;
        for (KVLocalRecordFileInfo *r : f.index.records()) {
            if (r->filePath == path)
                record = r;
        }
        QVERIFY(record);
        const QString folder = KVTreeModel::instance()->savePaths().at(0).path;
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        const QString told = getText(4992).arg(QDir::toNativeSeparators(folder), reason);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("refused a write of .*%1.*%2")
                                                    .arg(QRegularExpression::escape(
                                                             QFileInfo(path).fileName()),
                                                         QRegularExpression::escape(reason))));
        {
            FileSizeLimit limit(rlim_t(QFileInfo(path).size() + 16));
            QVERIFY(limit.ok());
            if (ending)
                f.recorder->stopAll();
            else
                f.recorder->stopChannel(f.channel(0));
            QVERIFY(!record->writing);
        }
        KVRecordFile held;
        QVERIFY(KVRecordFile::probe(path, &held));
        QVERIFY(record->timesKnown);
        QCOMPARE(record->EndTime, MediaFileNames::deviceTimeToInstant(held.lastUs));
        if (!ending) {
            QVERIFY(f.tickUntil([&] { return env.toasts.contains(told); }, 30000));
            QCOMPARE(env.toasts.count(told), 1);
        }
    }

    // The window closes while the recorder's pass waits in a device call (a stream's start
    // that takes its time): the close returns while the call still waits, the pass makes no
    // further call, and the stream it got closes on the recorder's thread once the call is
    // over.
    void closingDoesNotWaitForADeviceCall()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTRY_COMPARE_WITH_TIMEOUT(f.shop->status(), int(KVDevice::LoggedIn), kTestWaitMs);
        QThread passes;
        QThread *window = QThread::currentThread();
        f.recorder->moveToThread(&passes);
        passes.start();
        f.fleet->holdOperation(QStringLiteral("StartPreview"));
        QMetaObject::invokeMethod(f.recorder, [&f] { f.recorder->tick(); },
                                  Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(f.fleet->heldCalls(), 1, kTestWaitMs);

        // A close that waited for the call would wait for ever: the call goes on by itself
        // after a minute, and the close is then seen to have come back only after it.
        QSemaphore closed;
        std::unique_ptr<QThread> watchdog(QThread::create([&] {
            if (!closed.tryAcquire(1, 60000))
                f.fleet->releaseHeld();
        }));
        watchdog->start();
        f.recorder->stopAll();
        const int heldAtReturn = f.fleet->heldCalls();
        closed.release();
        watchdog->wait();
        QCOMPARE(heldAtReturn, 1);

        f.fleet->releaseHeld();
        const auto streaming = [&f] {
            bool any = false;
            QMetaObject::invokeMethod(f.recorder, [&] {
                any = f.recorder->isStreaming(f.channel(0))
                      || f.recorder->isStreaming(f.channel(1));
            }, Qt::BlockingQueuedConnection);
            return any;
        };
        QTRY_VERIFY_WITH_TIMEOUT(f.calls(QStringLiteral("StopPreview")) == 1 && !streaming(),
                                 kTestWaitMs);
        QCOMPARE(f.calls(QStringLiteral("StartPreview")), 1);
        QCOMPARE(f.calls(QStringLiteral("StartlocalrecordEx")), 0);
        QMetaObject::invokeMethod(f.recorder, [&f, window] { f.recorder->moveToThread(window); },
                                  Qt::BlockingQueuedConnection);
        passes.quit();
        QVERIFY(passes.wait(30000));
    }
};

REGISTRY_TEST_MAIN(TestRecordClose)
#include "tst_recordclose.moc"
