// The record files of one channel across many file switches and drop-outs of its device: one
// after the other in time, never a second in two files, and a file begun after a device's
// return kept for the strategy's whole length.
#include "RecorderFixture.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVGroupChannel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVRecordFile.h"

#include <QtTest>

#include <algorithm>

namespace {
enum class Boundary { Length, DropOut, Midnight };

struct FileOfChannel
{
    KVLocalRecordFileInfo *record = nullptr;
    KVRecordFile content;
};

int filesOf(const RecorderFixture &f, qint64 channelId)
{
    int n = 0;
    for (const KVLocalRecordFileInfo *r : f.index.records())
        n += r->ChannelId == channelId ? 1 : 0;
    return n;
}
} // namespace

class TestRecordSequence : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    void filesFollowOneAnotherAcrossSwitchesAndDropOuts()
    {
        RegistryTestEnv env;
        FakeClock clock;
        // Noon, so that only the step meant to cross midnight does.
        const QDateTime now = QDateTime::currentDateTime();
        clock.offsetSecs = now.secsTo(QDateTime(now.date(), QTime(12, 0)));
        RecorderFixture f;
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        const int lengthMin = 5;
        f.strategy->SwitchFileTime = lengthMin;
        KVGroupChannel *channel = f.channel(0);
        const qint64 id = channel->ID;
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(channel); }));

        const QList<Boundary> steps = {Boundary::Length,  Boundary::DropOut,
                                       Boundary::Length,  Boundary::DropOut,
                                       Boundary::DropOut, Boundary::Length,
                                       Boundary::Midnight, Boundary::Length};
        for (const Boundary step : steps) {
            // More than a key-frame group (a second) of frames in each file, so that every
            // boundary falls inside a group.
            QVERIFY(f.tickForFrames(0, 1300000));
            const int before = filesOf(f, id);
            switch (step) {
            case Boundary::Length:
                clock.pass(lengthMin * 60 + 1);
                QVERIFY(f.tickUntil([&] { return filesOf(f, id) == before + 1; }));
                break;
            case Boundary::Midnight: {
                const QDateTime at = QDateTime::currentDateTime().addSecs(clock.offsetSecs);
                // A second after midnight, less than a file's length after its start.
                clock.offsetSecs += at.secsTo(QDateTime(at.date().addDays(1), QTime(0, 0, 1)));
                QVERIFY(f.tickUntil([&] { return filesOf(f, id) == before + 1; }));
                break;
            }
            case Boundary::DropOut:
                // Most of the file's length passes before the device drops.
                clock.pass((lengthMin - 2) * 60);
                f.fleet->deviceDown(f.shop->Name, 103);
                QTRY_VERIFY(!f.recorder->isStreaming(channel));
                f.fleet->deviceUp(f.shop->Name);
                QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(channel); }, 30000));
                QCOMPARE(filesOf(f, id), before + 1);
                // The file begun at the return is not cut where the one before the drop-out
                // would have been.
                clock.pass(3 * 60);
                QVERIFY(f.tickForFrames(0, 200000));
                QCOMPARE(filesOf(f, id), before + 1);
                break;
            }
        }
        QVERIFY(f.tickForFrames(0, 1300000));
        {
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            f.recorder->stopAll();
        }
        QCOMPARE(filesOf(f, id), int(steps.size()) + 1);

        QList<FileOfChannel> files;
        for (KVLocalRecordFileInfo *r : f.index.records()) {
            if (r->ChannelId != id)
                continue;
            FileOfChannel file{r, {}};
            QVERIFY2(r->timesKnown, qPrintable(r->filePath));
            QVERIFY2(KVRecordFile::probe(r->filePath, &file.content), qPrintable(r->filePath));
            files << file;
        }
        std::sort(files.begin(), files.end(), [](const FileOfChannel &a, const FileOfChannel &b) {
            return a.content.firstUs < b.content.firstUs;
        });
        const qint64 frameUs = 1000000 / f.fleet->device(f.shop->Name).mainFps;
        for (int i = 0; i + 1 < files.size(); ++i) {
            const FileOfChannel &a = files.at(i);
            const FileOfChannel &b = files.at(i + 1);
            const QString at = QStringLiteral("file %1 of %2 (%3 -> %4)")
                                   .arg(i + 1).arg(files.size())
                                   .arg(a.content.lastUs).arg(b.content.firstUs);
            // The index: each row ends before the next begins.
            QVERIFY2(a.record->EndTime <= b.record->StartTime, qPrintable(at));
            // The files: no frame time in two of them.
            QVERIFY2(a.content.lastUs < b.content.firstUs, qPrintable(at));
            // A switch of a running stream loses nothing either: the next file's first frame
            // is the one after the last of the file before.
            if (steps.at(i) != Boundary::DropOut)
                QVERIFY2(b.content.firstUs == a.content.lastUs + frameUs, qPrintable(at));
        }
    }
};

REGISTRY_TEST_MAIN(TestRecordSequence)
#include "tst_recordsequence.moc"
