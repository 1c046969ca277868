// The client is ended by SIGTERM while its start's recovery of record files without rows is
// under way, the client held to a small share of one core (a control group) so that the
// recovery would outlast every wait of the exit, as on a slow machine, a slow save drive or with
// thousands of files to recover. Every exit ends with 0 and no crash report, and the index holds
// one row per record file; a last start without the throttle indexes the rest. Each client
// runs in a child process of this program, start-up and shutdown as main() runs them.
#include "AppStartup.h"
#include "CpuThrottle.h"
#include "Dialog_Base.h"
#include "KVLocalRecordOperator.h"
#include "KVSaveDriveProvider.h"
#include "KVTreeModel.h"
#include "KvComboBox.h"
#include "MediaFileNames.h"
#include "MiniDumper.h"
#include "RecordFileWriter.h"
#include "Widget_Account_Login.h"

#include "WholeRunFixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>

// Named: the test program compiles several test files as one.
namespace ExitRecovery {

const char kChildVariable[] = "VEXA_EXIT_RECOVERY_CHILD";
const char kRootVariable[] = "VEXA_EXIT_RECOVERY_ROOT";
// Enough that the recovery outlasts the exit's waits at the throttle's share.
constexpr int kFiles = 400;
// Of one core, in thousandths.
constexpr int kSharePermille = 50;
constexpr int kRounds = 3;

// One save drive at a fixed place under the test's folder, the same for every child.
class FixedDrive : public KVSaveDriveProvider
{
public:
    explicit FixedDrive(const QString &base) : m_base(base)
    {
        QDir().mkpath(root());
        QDir().mkpath(m_base + QStringLiteral("/system"));
    }
    QString root() const { return m_base + QStringLiteral("/drive"); }
    QStringList driveRoots() const override { return {root()}; }
    QString systemRoot() const override { return m_base + QStringLiteral("/system"); }
    bool measure(const QString &, qint64 *totalMB, qint64 *freeMB) const override
    {
        *totalMB = 500000;
        *freeMB = 50000;
        return true;
    }
    QString fallbackFolder() const override
    {
        return m_base + QStringLiteral("/data/localRecordFile/");
    }
    QHash<QString, quint64> mountTable() const override
    {
        QHash<QString, quint64> table;
        quint64 id = 0;
        if (deviceIdOf(m_base, &id))
            table.insert(m_base, id);
        if (deviceIdOf(root(), &id))
            table.insert(root(), id);
        return table;
    }

private:
    QString m_base;
};

QString databaseOf(const QString &base, const QString &program)
{
    return base + QStringLiteral("/home/.config/tarvelon/") + program + QLatin1Char('/')
           + program.toLower() + QStringLiteral(".db");
}

// The answer to start-up's dialogs: the new super user's password at the first start, the
// login with it at the others; any other dialog is refused.
int answer(Dialog_Base &dialog)
{
    if (auto *login = dialog.findChild<Widget_Account_Login *>()) {
        KvComboBox *name = login->userNameBox();
        const int i = name->findText(QStringLiteral("admin"));
        if (i >= 0)
            name->setCurrentIndex(i);
        else
            name->setCurrentText(QStringLiteral("admin"));
        login->passwordEdit()->setText(QStringLiteral("chosen-1"));
        login->loginButton()->click();
        return dialog.result();
    }
    return wholerun::choosePassword(dialog, {});
}

// Record files of the recorder's naming, in the save folder's day folder: one written, the
// others copies of it under the names of the minutes after.
int plantFiles(const QString &saveFolder)
{
    const QDateTime base(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    const QString day =
        QDir(saveFolder).filePath(base.date().toString(QStringLiteral("yyyyMMdd")));
    QDir().mkpath(day);
    const auto nameAt = [&](int i) {
        return day + QStringLiteral("/Shop_CH1_131073_3_7_%1.rf")
                         .arg(base.addSecs(60 * i).toString(QStringLiteral("yyyyMMddhhmmss")));
    };
    if (!writeRecord(nameAt(0), MediaFileNames::instantToDeviceTime(base), 1))
        return 0;
    int planted = 1;
    for (int i = 1; i < kFiles; ++i)
        planted += QFile::copy(nameAt(0), nameAt(i)) ? 1 : 0;
    return planted;
}

// The child: "prepare" makes the profile and plants the files, "exit" runs until the test ends
// it by SIGTERM.
int runClient(int argc, char **argv, const QByteArray &mode)
{
    const QString base = qEnvironmentVariable(kRootVariable);
    static const QByteArray dumps = QFile::encodeName(base + QStringLiteral("/dumps"));
    MiniDumper::install(false, dumps.constData());
    auto drive = std::make_shared<FixedDrive>(base);
    KVTreeModel::setDriveProvider(drive);
    AppStartup startup(argc, argv, base + QStringLiteral("/prog"));
    startup.setDialogRunner(&answer);
    int code = 99;
    if (!startup.startUp(&code))
        return 11;
    if (mode == "prepare") {
        // The recovery of the empty save folder is over before the files come.
        if (!QTest::qWaitFor([] { return !KVLocalRecordOperator::instance()->recoveryPending(); },
                             120000))
            return 12;
        const QString saveFolder = KVTreeModel::instance()->savePaths().value(0).path;
        if (saveFolder.isEmpty())
            return 13;
        std::printf("planted %d\n", plantFiles(saveFolder));
        std::fflush(stdout);
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    } else {
        std::printf("main window shown\n");
        std::fflush(stdout);
    }
    return startup.shutDown(QCoreApplication::exec());
}

// Read beside the client's writes: a read waits for its write lock a while (-1: not read).
int count(const QString &db, const char *sql)
{
    int n = -1;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                   QStringLiteral("exitrecovery"));
        c.setDatabaseName(db);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (c.open()) {
            QSqlQuery q(c);
            if (q.exec(QString::fromLatin1(sql)) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exitrecovery"));
    return n;
}

int crashReports(const QString &folder)
{
    return int(QDir(folder).entryList({QStringLiteral("*.dmp")}, QDir::Files).size());
}

} // namespace ExitRecovery

class TstAppExitRecovery : public QObject
{
    Q_OBJECT

private slots:
    void exitsDuringAThrottledRecoveryEndWhole();

private:
    void prepareChild(QProcess &child, const QString &base, const char *mode) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ExitRecovery::kChildVariable),
                   QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(ExitRecovery::kRootVariable), base);
        env.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/home/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // This program again, the same test.
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QFileInfo(QString::fromLocal8Bit(__FILE__)).completeBaseName()});
    }
};

void TstAppExitRecovery::exitsDuringAThrottledRecoveryEndWhole()
{
    using namespace ExitRecovery;
    CpuThrottle throttle(kSharePermille);
    if (!throttle.ok())
        QSKIP(qPrintable(throttle.why()));
    QTemporaryDir dir;
    const QString base = dir.path();
    QVERIFY(ProgramDir::make(base + QStringLiteral("/prog"), ProgramDir::autoSuperIni));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/home")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/dumps")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/run")));
    QFile::setPermissions(base + QStringLiteral("/run"), QFileDevice::ReadOwner
                                                            | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner);
    const QString db = databaseOf(base, QFileInfo(QCoreApplication::applicationFilePath())
                                            .completeBaseName());
    const QString dumps = base + QStringLiteral("/dumps");

    {
        QProcess first;
        prepareChild(first, base, "prepare");
        first.start();
        QVERIFY(first.waitForFinished(300000));
        const QByteArray out = first.readAllStandardOutput();
        QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
                 first.readAllStandardError().right(4000).constData());
        QVERIFY2(out.contains(QByteArray("planted ") + QByteArray::number(kFiles)),
                 out.constData());
    }
    QCOMPARE(count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo"), 0);

    int crashed = 0;
    QStringList failures;
    for (int round = 1; round <= kRounds; ++round) {
        const int rowsBefore = count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo");
        QVERIFY(rowsBefore >= 0);
        QProcess client;
        prepareChild(client, base, "exit");
        client.start();
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] {
            out += client.readAllStandardOutput();
            return out.contains("main window shown") || client.state() == QProcess::NotRunning;
        }, 120000));
        QVERIFY2(out.contains("main window shown"), client.readAllStandardError().constData());
        QVERIFY(throttle.add(client.processId()));
        qInfo("round %d: main window shown, the client held to %d/1000 of a core", round,
              kSharePermille);
        // The recovery is under way, held to the throttle's share: its first rows are in.
        QVERIFY(QTest::qWaitFor([&] {
            return count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo") > rowsBefore
                   || client.state() == QProcess::NotRunning;
        }, 300000));
        qInfo("round %d: %d rows in, SIGTERM", round,
              count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo"));
        client.terminate();
        QVERIFY(client.waitForFinished(900000));
        const QByteArray err = client.readAllStandardError();
        const int reports = crashReports(dumps);
        const bool whole = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0
                           && reports == crashed;
        if (!whole) {
            failures << QStringLiteral("round %1: status %2, code %3, crash reports %4")
                            .arg(round).arg(int(client.exitStatus())).arg(client.exitCode())
                            .arg(reports);
            qInfo("%s", err.right(3000).constData());
        }
        crashed = reports;
        const int rows = count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo");
        const int distinct =
            count(db, "SELECT COUNT(DISTINCT filePath) FROM TLocalRecordFileInfo");
        qInfo("round %d: exit status %d code %d, crash reports so far %d, %d rows for %d "
              "distinct files of %d", round, int(client.exitStatus()), client.exitCode(),
              reports, rows, distinct, kFiles);
        if (rows != distinct)
            failures << QStringLiteral("round %1: %2 rows for %3 files").arg(round).arg(rows)
                            .arg(distinct);
    }
    qInfo("exits under the throttled recovery that crashed or failed: %lld of %d",
          qint64(failures.size()), kRounds);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    QCOMPARE(crashReports(dumps), 0);

    // A start without the throttle indexes what the ended ones left.
    QProcess last;
    prepareChild(last, base, "exit");
    last.start();
    QVERIFY(QTest::qWaitFor([&] {
        return count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo") >= kFiles
               || last.state() == QProcess::NotRunning;
    }, 600000));
    last.terminate();
    QVERIFY(last.waitForFinished(300000));
    QCOMPARE(last.exitStatus(), QProcess::NormalExit);
    QCOMPARE(last.exitCode(), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM TLocalRecordFileInfo"), kFiles);
    QCOMPARE(count(db, "SELECT COUNT(DISTINCT filePath) FROM TLocalRecordFileInfo"), kFiles);
    QCOMPARE(crashReports(dumps), 0);
}

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv(ExitRecovery::kChildVariable);
    if (!mode.isEmpty())
        return ExitRecovery::runClient(argc, argv, mode);
    QCoreApplication app(argc, argv);
    TstAppExitRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_exitrecovery.moc"
