#include "RecorderFixture.h"
#include "ScratchMount.h"

#include "KVFileDoor.h"
#include "KVLog.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"

#include <QStorageInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mount.h>
#include <unistd.h>

// Every state in which recording waits for its save drive says why, with the drive's own
// reason: on screen in the state table, once in a notice and in a system-log row, never with an
// empty reason; and the drive's figures are those of what is mounted there now.
namespace {

// System-log rows as they leave for the log writer: the kind and the comment.
struct SystemRows
{
    SystemRows()
    {
        QObject::connect(KVLog::instance(), &KVLog::writeLog, &context,
                         [this](KVLogStruct *record) {
                             if (auto *row = qobject_cast<KVSystemLog *>(record))
                                 comments << row->m_strComment;
                         },
                         Qt::DirectConnection);
    }
    int saying(const QString &where, const QString &reason) const
    {
        int n = 0;
        for (const QString &c : comments)
            n += c.contains(where) && c.contains(reason) ? 1 : 0;
        return n;
    }
    QObject context;
    QStringList comments;
};

int toastsSaying(const QStringList &toasts, const QString &where, const QString &reason)
{
    int n = 0;
    for (const QString &t : toasts)
        n += t.contains(where) && t.contains(reason) ? 1 : 0;
    return n;
}

// A bound folder made read-only on its own: the rest of its file system still takes files.
bool readOnlyBind(const QString &folder)
{
    const QByteArray at = QFile::encodeName(folder);
    return ::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) == 0
           && ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                      nullptr)
                  == 0;
}

} // namespace

class TestDriveWaits : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    // The save drive (a tmpfs of its own at the drive's root) before recording starts: its
    // save folder another user's, the drive remounted read-only, only today's day folder
    // read-only, another file system mounted over the save folder, the drive away.
    void eachWaitSaysItsReason_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("atStart");
        for (const bool atStart : {false, true}) {
            const char *when = atStart ? ", at the next start" : ", while running";
            QTest::addRow("save folder of another user%s", when)
                << "other user" << KVFileDoor::reasonText(KVFileDoor::FolderOfAnotherUser)
                << atStart;
            QTest::addRow("drive remounted read-only%s", when)
                << "read-only" << QString::fromLocal8Bit(std::strerror(EROFS)) << atStart;
            QTest::addRow("only the day folder read-only%s", when)
                << "day folder" << QString::fromLocal8Bit(std::strerror(EROFS)) << atStart;
            QTest::addRow("a file system mounted over the save folder%s", when)
                << "mounted over" << QString() << atStart;
        }
        // A drive away at a start is no candidate at all (the data folder is used): only while
        // running is it waited for. Not a refusal: the notice is the one that no drive can be
        // used.
        QTest::newRow("the drive away, while running") << "away" << QString() << false;
    }
    void eachWaitSaysItsReason()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QFETCH(bool, atStart);
        if (state == "mounted over")
            reason = getText(5514);
        else if (state == "away")
            reason = getText(5513);
        QVERIFY(!reason.isEmpty());
        RegistryTestEnv env;
        FakeClock clock;
        SystemRows systemRows;
        RecorderFixture f;
        // Above the reserve every save drive keeps free: a tmpfs takes no room until written.
        ScratchMount disk(qint64(6) << 30, f.drive);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        f.drives->real << f.drive;
        KVTreeModel *tree = KVTreeModel::instance();
        // A file system of its own at the drive's root: taken as the save drive.
        tree->setSavePathState(0, Qt::Unchecked);
        tree->setSavePathState(0, Qt::Checked);
        QVERIFY(tree->refreshOnline(0));
        const QString folder = tree->savePaths().at(0).path;
        const QString where = QDir::toNativeSeparators(folder);
        const QString day = folder + KVRecordClock::now().toUTC().date().toString("yyyyMMdd");
        std::unique_ptr<ScratchMount> over;
        if (state == "other user") {
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        } else if (state == "read-only") {
            QVERIFY(disk.setReadOnly(true));
        } else if (state == "day folder") {
            QVERIFY(QDir().mkpath(day));
            QVERIFY(readOnlyBind(day));
        } else if (state == "mounted over") {
            over = std::make_unique<ScratchMount>(4 << 20, folder);
            QVERIFY(over->ok());
        } else if (state == "away") {
            QVERIFY(::umount2(QFile::encodeName(f.drive).constData(), MNT_DETACH) == 0);
            f.drives->unmounted << f.drive;
        }
        if (atStart) {
            // The next start: the same drive, its mark and its folder there.
            {
                QMutexLocker lock(&KVTreeServices::scheduleMutex());
                KVTreeModel::destroyInstance();
            }
            tree = KVTreeModel::instance();
            QCOMPARE(tree->savePaths().at(0).path, folder);
        }
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        const QString waiting = getText(5510).arg(reason);
        // With a second path (the data folder, taken at a start when nothing else is) recording
        // goes on there, and the notice names it.
        const bool elsewhere = tree->savePathCount() > 1;
        const bool waits = f.tickUntil([&] {
            return elsewhere ? f.recorder->isRecording(f.channel(0))
                             : f.status(0) == waiting && f.status(1) == waiting;
        }, 30000);
        // Judged again over many ticks and probes: said once all the same.
        for (int i = 0; i < 3; ++i) {
            clock.pass(KVTreeModel::kProbeMs / 1000 + 1);
            for (int t = 0; t < 4; ++t)
                f.recorder->tick();
        }
        QCoreApplication::processEvents();
        const QList<SavePathInfo> paths = tree->savePaths();
        qint64 totalNow = -1;
        qint64 freeNow = -1;
        if (state != "away") {
            const QStorageInfo there(folder);
            totalNow = there.bytesTotal() >> 20;
            freeNow = there.bytesAvailable() >> 20;
        }
        qInfo("%s: shown \"%s\"; %d notices, %d log rows saying \"%s\"; figures %lld/%lld MB, "
              "mounted there %lld/%lld MB",
              qPrintable(state), qPrintable(f.status(0)),
              toastsSaying(env.toasts, where, reason), systemRows.saying(where, reason),
              qPrintable(reason), paths.at(0).totalMB, paths.at(0).freeMB, totalNow, freeNow);
        if (state == "day folder")
            ::umount2(QFile::encodeName(day).constData(), MNT_DETACH);
        QVERIFY2(waits, qPrintable(f.status(0)));
        if (!elsewhere)
            QVERIFY(!f.recorder->isRecording(f.channel(0)));
        const int notices = state == "away" ? env.toasts.count(getText(4800))
                                            : toastsSaying(env.toasts, where, reason);
        QVERIFY2(notices == 1, qPrintable(env.toasts.join(QLatin1Char('\n'))));
        QVERIFY2(systemRows.saying(where, reason) >= 1,
                 qPrintable(systemRows.comments.join(QLatin1Char('\n'))));
        if (state != "away") {
            QCOMPARE(paths.at(0).totalMB, totalNow);
            QVERIFY(qAbs(paths.at(0).freeMB - freeNow) <= 1);
        }
    }
};

REGISTRY_TEST_MAIN(TestDriveWaits)
#include "tst_drivewaits.moc"
