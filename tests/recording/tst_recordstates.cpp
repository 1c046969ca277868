/*
 * Takes a recorder with four channels through the states of recording and of waiting or being
 * stopped, and checks the words the state table shows for each channel. Every data row starts from
 * the same point, all four channels recording; one disturbance then follows, and the test ticks
 * until the recorder itself reports the new state. Only after one further tick is the table read,
 * so the words are compared with a state known to have been entered.
 */
#include "RecorderFixture.h"

#include "KVConfig.h"
#include "LanguageTable.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

// The state table's Status column says what the recorder does, in every state the recorder can
// be in, from the tick it enters it on.
class TestRecordStates : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    void statusFollowsTheRecorder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("text");
        QTest::newRow("recording") << "recording" << 509;
        // The drive filled below its reserve before any file was closed: loop overwrite on,
        // regardless of age, has nothing to delete and recording waits.
        QTest::newRow("waiting for room") << "full" << 515;
        QTest::newRow("waiting for a drive: taken away") << "away" << 4994;
        QTest::newRow("waiting for a drive: its folder takes no files") << "no files" << 4994;
        QTest::newRow("stopped by the schedule") << "schedule" << 512;
        QTest::newRow("stopped by the operator") << "operator" << 512;
        QTest::newRow("device away") << "device away" << 4995;
    }

    void statusFollowsTheRecorder()
    {
        QFETCH(QString, state);
        QFETCH(int, text);
        // A wait says the drive's own reason after its words.
        RegistryTestEnv env;
        RecorderFixture f(1, QStringLiteral("Shop"), 4, 4);
        KVConfig::instance()->m_localRecordSaveIsCover.setBool(true);
        KVConfig::instance()->m_localRecordAutoCover.setBool(true);
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        // True only when the test holds for all four channels; it stops at the first that fails.
        const auto all = [&](const std::function<bool(int)> &pred) {
            for (int i = 0; i < 4; ++i) {
                if (!pred(i))
                    return false;
            }
            return true;
        };
        // All channels must record first, or the waits below for a stopped stream would hold
        // before the disturbance had any effect.
        QVERIFY(f.tickUntil([&] {
            return all([&](int i) { return f.recorder->isRecording(f.channel(i)); });
        }));
        // Cleaning the path takes off a closing slash, so that the same string can serve as a
        // plain file's name further down.
        const QString folder = QDir::cleanPath(KVTreeModel::instance()->savePaths().at(0).path);
        const QString aside = f.drive + QStringLiteral("-aside");
        const auto streaming = [&](int i) { return f.recorder->isStreaming(f.channel(i)); };
        // The plain recording row has nothing more to wait for, so its condition holds at once.
        std::function<bool()> entered = [] { return true; };
        if (state == "full") {
            // One megabyte under the reserve is enough to count as full.
            f.drives->free[f.drive] = KVTreeModel::kReserveMB - 1;
            entered = [&] { return f.recorder->isResting() && !all(streaming); };
        } else if (state == "away") {
            // An empty folder is put back under the old name, as a mount point remains when its
            // drive is gone; the folder's existence alone must not pass for the drive.
            QVERIFY(QDir().rename(f.drive, aside));
            QVERIFY(QDir().mkpath(f.drive));
            f.drives->unmounted << f.drive;
            entered = [&] { return f.recorder->isResting(); };
        } else if (state == "no files") {
            // A plain file takes the folder's name, so anything created below it fails with
            // ENOTDIR, the reason expected in the status text. The file stays on disk when the
            // QFile object ends with this branch.
            QVERIFY(QDir().rename(folder, aside));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            entered = [&] { return f.recorder->isResting(); };
        } else if (state == "schedule") {
            QVERIFY(KVRecordScheModelManager::instance()->replaceStrategyTimes(f.strategy->ID,
                                                                               {}));
            // The first and the last channel are looked at here; the final loop checks the status
            // of all four.
            entered = [&] { return !streaming(0) && !streaming(3); };
        } else if (state == "operator") {
            for (int i = 0; i < 4; ++i)
                f.channel(i)->IsStart = false;
            entered = [&] { return !streaming(0) && !streaming(3); };
        } else if (state == "device away") {
            f.fleet->deviceDown(QStringLiteral("Shop"), 103);
            entered = [&] {
                return f.shop->status() != int(KVDevice::LoggedIn) && !streaming(0);
            };
        }
        QVERIFY(f.tickUntil(entered));
        // The tick after the one that entered the state (a device's loss comes between ticks).
        f.recorder->tick();
        // The waiting states wrap a reason into a second text: the free megabytes when full, the
        // system's own error words when the folder takes no files.
        QString words = getText(text);
        if (state == "full")
            words = getText(5511).arg(getText(5516).arg(KVTreeModel::kReserveMB - 1));
        else if (state == "away")
            words = getText(5510).arg(getText(5513));
        else if (state == "no files")
            words = getText(5510).arg(QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.status(i), words);
    }
};

REGISTRY_TEST_MAIN(TestRecordStates)
#include "tst_recordstates.moc"
