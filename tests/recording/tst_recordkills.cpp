// A recorder killed (SIGKILL) at record-file switches, or ended by its own end that stopped
// waiting for a stuck worker, each end followed by a start that is ended while its recovery of
// the files without rows runs, and by a start that ends whole: the index holds one row per
// record file, as many rows as files, and every row stored before the end is still there. The
// recorder runs in a child process of this program (the kill takes it whole), the starts too, on
// one database and one save drive under the test's folder.
#include "RecorderFixture.h"
#include "RecordFileWriter.h"
#include "SaveDriveChecks.h"

#include "KVLocalRecordFileInfosMng.h"
#include "KVLocalRecordOperator.h"
#include "KVTreeServices.h"
#include "LocalRecordName.h"
#include "RecordFileRecovery.h"
#include "WorkerThreadSet.h"

#include <QDirIterator>
#include <QProcess>
#include <QSemaphore>
#include <QtTest>

#include <cstdio>

// Named: the test program compiles several test files as one.
namespace RecordKills {

const char kChildVariable[] = "VEXA_RECORD_KILLS_CHILD";
const char kRootVariable[] = "VEXA_RECORD_KILLS_ROOT";
const char kPointVariable[] = "VEXA_RECORD_KILLS_POINT";
const char kEndVariable[] = "VEXA_RECORD_KILLS_END";
const char kAtKillPoint[] = "at the kill point";
// The exit code the recorder child gives the end that did not wait for a stuck worker.
constexpr int kGaveUpCode = 43;

// A worker in a call that never returns (a drive or a device that stopped answering).
class StuckCall : public QObject
{
    Q_OBJECT

public slots:
    void run()
    {
        QSemaphore never;
        never.acquire();
    }
    void quit() {}
};

// The end of a client whose worker never came back: asked, waited for, then the process ends
// where it stands, the recorder's files open and its rows as far as they got.
void endPastAStuckWorker()
{
    {
        WorkerThreadSet set;
        set.addWorker(new StuckCall, "run", "quit");
        set.stopAll(100);
    }
    WorkerThreadSet::joinLeftovers(100, 1000, kGaveUpCode);
}

// One save drive at a fixed place under the test's folder, the same for every child.
class FixedDrive : public FakeDrives
{
public:
    explicit FixedDrive(const QString &base) : m_base(base)
    {
        QDir().mkpath(m_base + QStringLiteral("/drive"));
    }
    QStringList driveRoots() const override { return {m_base + QStringLiteral("/drive")}; }
    QString systemRoot() const override { return m_base + QStringLiteral("/system"); }
    bool measure(const QString &, qint64 *totalMB, qint64 *freeMB) const override
    {
        *totalMB = 500000;
        *freeMB = 50000;
        return true;
    }
    QHash<QString, quint64> mountTable() const override
    {
        QHash<QString, quint64> table;
        quint64 id = 0;
        if (deviceIdOf(m_base + QStringLiteral("/drive"), &id))
            table.insert(m_base + QStringLiteral("/drive"), id);
        return table;
    }
    QString fileSystemHintOf(const QString &folder) const override
    {
        return KVFileSystemHint::text(QStringLiteral("fixed"), QDir::cleanPath(folder));
    }

private:
    QString m_base;
};

QString base()
{
    return qEnvironmentVariable(kRootVariable);
}

// This thread's connection on the test's database, made from the template once: the user's
// database, which every other thread opens too (the recovery's removals and times among them).
bool openDatabase()
{
    const QString path = userDatabaseFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path)
        && !copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), path))
        return false;
    SqlConnection conn;
    return conn.openFile(path);
}

QStringList recordFiles()
{
    QStringList files;
    QDirIterator it(base() + QStringLiteral("/drive"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        LocalRecordName name;
        if (LocalRecordName::parse(path, &name))
            files << path;
    }
    files.sort();
    return files;
}

QString saveFolder()
{
    const QString path = KVTreeModel::instance()->savePaths().value(0).path;
    std::printf("save folder %s\n", qPrintable(path));
    std::fflush(stdout);
    return path;
}

// The child that records: both channels, across file switches, up to the kill point, where it
// says so and waits for the kill.
int record(const QByteArray &point)
{
    RegistryTestEnv env;
    if (!openDatabase())
        return 10;
    // The device, group and schedule of the recorder before are made anew; the index stays.
    for (const char *table : {"TDevice", "TGroup", "TGroupDevice", "TGroupChannel",
                              "TVirtualChannel", "TDeviceRight", "TChannelRight",
                              "TLocalRecordStrategy", "TLocalRecordStrategyTime",
                              "TLocalRecordSchedule"}) {
        if (!RegistryTestEnv::exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)))
            return 18;
    }
    FakeClock clock;
    RecorderFixture f(1, QStringLiteral("Shop"), 4, 2, std::make_shared<FixedDrive>(base()));
    if (!QTest::qWaitFor([&] { return f.shop->status() == KVDevice::LoggedIn; }, 60000))
        return 11;
    saveFolder();
    if (!f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }, 60000))
        return 12;
    if (!f.tickForFrames(0, 1500000) || !f.tickForFrames(1, 1500000))
        return 13;
    f.strategy->SwitchFileTime = 1;
    const auto switchTo = [&](int calls) {
        clock.pass(61);
        return f.tickUntil([&] { return f.calls(QStringLiteral("SwitchRecordFile")) >= calls; },
                           60000);
    };
    if (!switchTo(2))
        return 14;
    if (point == "in the next file") {
        if (!f.tickForFrames(0, 1500000) || !f.tickForFrames(1, 1500000))
            return 15;
    } else if (point == "at the second switch") {
        if (!f.tickForFrames(0, 1500000) || !switchTo(4))
            return 16;
    }
    std::printf("%s\n", kAtKillPoint);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet(kEndVariable))
        endPastAStuckWorker();
    QSemaphore never;
    never.acquire();
    return 17;
}

// The child that starts: its recovery on the recorder's thread as the client runs it, ended at
// once (`whole` false: as an exit a moment after the main window) or let run to its end.
int start(bool whole)
{
    RegistryTestEnv env;
    if (!openDatabase())
        return 20;
    KVSimFleet::prepareDefaultMedia();
    QKVAdapterInit();
    KVTreeModel::setDriveProvider(std::make_shared<FixedDrive>(base()));
    {
        auto *index = new KVLocalRecordFileInfosMng;
        KVTreeModel::instance()->rebuild();
        const QString folder = saveFolder();
        auto *recorder = new KVLocalRecordOperator;
        recorder->recoverAtStart(index, {folder});
        QSemaphore recovered;
        QObject::connect(recorder, &KVLocalRecordOperator::startRecoveryDone, recorder,
                         [&recovered] { recovered.release(); }, Qt::DirectConnection);
        {
            WorkerThreadSet workers;
            workers.addWorker(recorder, "doWork", "quitWork",
                              [recorder] { recorder->requestStop(); });
            if (whole && !recovered.tryAcquire(1, 300000))
                return 21;
            recorder->stopAll();
            // The set's end asks, then waits; the index goes only after.
        }
        WorkerThreadSet::joinLeftovers(10000);
        delete recorder;
        delete index;
    }
    KVTreeModel::destroyInstance();
    QKVAdapterRelease();
    return 0;
}

int runChild(const QByteArray &mode)
{
    // The drives the client knew are the same for every child.
    setUserSettingsRoot(base() + QStringLiteral("/config"));
    if (mode == "record")
        return record(qgetenv(kPointVariable));
    return start(mode == "whole");
}

} // namespace RecordKills

class TestRecordKills : public QObject
{
    Q_OBJECT

private slots:
    void oneRowPerFileAfterKillsAndStarts();

private:
    static void prepare(QProcess &child, const QString &root, const char *mode,
                        const QByteArray &point = QByteArray(), bool giveUp = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(RecordKills::kChildVariable), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(RecordKills::kRootVariable), root);
        env.insert(QString::fromLatin1(RecordKills::kPointVariable), QString::fromLatin1(point));
        env.remove(QString::fromLatin1(RecordKills::kEndVariable));
        if (giveUp)
            env.insert(QString::fromLatin1(RecordKills::kEndVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // This program again, the same test.
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QFileInfo(QString::fromLocal8Bit(__FILE__)).completeBaseName()});
    }
};

void TestRecordKills::oneRowPerFileAfterKillsAndStarts()
{
    using namespace RecordKills;
    QTemporaryDir dir;
    const QString root = dir.path();
    qputenv(RecordKills::kRootVariable, root.toLocal8Bit());
    // The user's database of the children, under their settings folder.
    const auto findDatabase = [&root] {
        QDirIterator it(root + QStringLiteral("/config"), {QStringLiteral("*.db")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    };
    QString db;
    // With `untimed`, only the rows whose file's span is not known (no play can seek in it).
    const auto rowPaths = [&db](bool untimed = false) {
        QStringList paths;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                       QStringLiteral("kills"));
            c.setDatabaseName(db);
            if (c.open()) {
                QSqlQuery q(c);
                q.exec(QStringLiteral("SELECT filePath FROM TLocalRecordFileInfo")
                       + (untimed ? QStringLiteral(" WHERE StartTime = '' OR EndTime = ''"
                                                   " OR StartTime IS NULL OR EndTime IS NULL")
                                  : QString()));
                while (q.next())
                    paths << QDir::cleanPath(q.value(0).toString());
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kills"));
        paths.sort();
        return paths;
    };
    // The last: the process ended by its own end, which stopped waiting for a stuck worker,
    // in the midst of writing a file: nothing is lost by it either.
    const QList<QPair<QByteArray, bool>> points{{"right after the switch", false},
                                                {"in the next file", false},
                                                {"at the second switch", false},
                                                {"in the next file", true}};
    QStringList failures;
    for (const auto &[point, giveUp] : points) {
        QProcess recorder;
        prepare(recorder, root, "record", point, giveUp);
        recorder.start();
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] {
            out += recorder.readAllStandardOutput();
            return out.contains(kAtKillPoint) || recorder.state() == QProcess::NotRunning;
        }, 300000));
        QVERIFY2(out.contains(kAtKillPoint),
                 qPrintable(point + ": exit code " + QByteArray::number(recorder.exitCode())
                            + ", " + recorder.readAllStandardError().right(3000)));
        if (!giveUp)
            recorder.kill();
        QVERIFY(recorder.waitForFinished(60000));
        if (db.isEmpty())
            db = findDatabase();
        QVERIFY(!db.isEmpty());
        if (giveUp) {
            const QByteArray err = recorder.readAllStandardError();
            QVERIFY2(recorder.exitStatus() == QProcess::NormalExit
                         && recorder.exitCode() == kGaveUpCode,
                     err.right(3000).constData());
            QVERIFY2(err.contains("the process ends without its teardown"),
                     err.right(3000).constData());
        }
        const QStringList committed = rowPaths();

        for (const char *mode : {"ended", "whole"}) {
            QProcess next;
            prepare(next, root, mode);
            next.start();
            QVERIFY(next.waitForFinished(600000));
            QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0,
                     qPrintable(QString::fromLatin1(mode) + ": "
                                + QString::number(next.exitCode()) + " "
                                + next.readAllStandardError().right(3000)));
        }
        const QStringList rows = rowPaths();
        const QStringList untimed = rowPaths(true);
        const QStringList files = recordFiles();
        QStringList distinct = rows;
        distinct.removeDuplicates();
        int lost = 0;
        for (const QString &path : committed)
            lost += rows.contains(path) || !files.contains(path) ? 0 : 1;
        qInfo("%s %s: %lld rows, %lld distinct, %lld files, %d committed rows lost, "
              "%lld without times",
              giveUp ? "ended past a stuck worker" : "killed", point.constData(),
              qint64(rows.size()), qint64(distinct.size()), qint64(files.size()), lost,
              qint64(untimed.size()));
        if (rows.size() != distinct.size() || distinct != files || lost != 0
            || !untimed.isEmpty())
            failures << QString::fromLatin1(point) + (giveUp ? " (stuck worker)" : "");
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral(", "))));
}

int main(int argc, char **argv)
{
    RegistryTestEnv::prepareHome();
    QApplication app(argc, argv);
    const QByteArray mode = qgetenv(RecordKills::kChildVariable);
    if (!mode.isEmpty())
        return RecordKills::runChild(mode);
    TestRecordKills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordkills.moc"
