#include "CSingleApp.h"

#include <QLocalServer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A program directory of its own per case: a copy of the executable under a name no other run
// uses (the single-instance guard goes by that name), with the templates the case asks for.
struct Installation
{
    QTemporaryDir dir;
    QString exe;
    QString home;
    QString appName;

    bool make(const QByteArray &defaultIni, bool withDatabase)
    {
        if (!dir.isValid())
            return false;
        appName = QStringLiteral("vexa_t%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                 QLatin1Char('0'));
        const QString prog = dir.filePath(QStringLiteral("prog"));
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(prog + QStringLiteral("/Language"));
        for (const char *runtime : {"/run", "/run2"}) {
            QDir().mkpath(home + QLatin1String(runtime));
            QFile::setPermissions(home + QLatin1String(runtime),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
        }
        exe = prog + QLatin1Char('/') + appName;
        bool ok = QFile::copy(QStringLiteral(VEXA_EXECUTABLE), exe);
        ok = ok && QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"),
                               prog + QStringLiteral("/Language/ENU.xml"));
        if (withDatabase)
            ok = ok && QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"),
                                   prog + QStringLiteral("/default.db"));
        if (defaultIni.isEmpty())
            return ok;
        QFile ini(prog + QStringLiteral("/default.ini"));
        ok = ok && ini.open(QIODevice::WriteOnly);
        ini.write(defaultIni);
        return ok;
    }

    // traces: the start-up's debug lines on the error output (off by default). `runtime`
    // names the session's runtime folder inside the home.
    void prepare(QProcess &p, bool traces = false, const QString &runtime = "run") const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (traces)
            env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexa.app.debug=true"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Without it the toolkit warns on the error output before the guard is up.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QLatin1Char('/') + runtime);
        p.setProcessEnvironment(env);
        p.setProgram(exe);
    }

    // The settings folder follows the company name of the installation's "default.ini".
    QString settingsDir(const QByteArray &defaultIni = QByteArray()) const
    {
        const QString company = defaultIni.contains("Brenlow") ? QStringLiteral("Brenlow")
                                                               : QStringLiteral("tarvelon");
        return home + QStringLiteral("/.config/") + company + QLatin1Char('/') + appName;
    }
    QString iniPath(const QByteArray &ini = QByteArray()) const
    {
        return settingsDir(ini) + QLatin1Char('/') + appName.toLower() + ".ini";
    }
    QString dbPath(const QByteArray &ini = QByteArray()) const
    {
        return settingsDir(ini) + QLatin1Char('/') + appName.toLower() + ".db";
    }
};

QStringList superUsers(const QString &dbPath)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("probe"));
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT Name FROM TUser WHERE Type = 0"), db);
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return names;
}

const QByteArray AutoCreateIni = "[function-customize]\ncompany_name=tarvelon\nversion=1.0.0\n"
                                 "LanguageCurrent=1\nauto_create_super=true\n";

} // namespace

class TstLaunch : public QObject
{
    Q_OBJECT

private slots:
    void provisioningFailureExitsWithMinusOne_data();
    void provisioningFailureExitsWithMinusOne();
    void firstStartProvisionsAndSecondStartLeaves();
    void defaultLoggingIsSilent();
    void oneClientAProfileWhateverTheRuntimeFolder();
    void squattedSocketIsReportedNotObeyed();
};

void TstLaunch::provisioningFailureExitsWithMinusOne_data()
{
    QTest::addColumn<QByteArray>("defaultIni");
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("iniMade");
    QTest::addColumn<bool>("databaseMade");
    QTest::newRow("no template settings") << QByteArray() << true << "default.ini" << false
                                          << false;
    QTest::newRow("no template database") << AutoCreateIni << false << "default.db" << true
                                          << false;
    // This edition needs its update configuration beside the settings.
    QTest::newRow("no update configuration")
        << QByteArray("[function-customize]\ncompany_name=Brenlow\n") << true
        << "VexaUpdateCfg.ini" << true << true;
}

void TstLaunch::provisioningFailureExitsWithMinusOne()
{
    QFETCH(QByteArray, defaultIni);
    QFETCH(bool, withDatabase);
    QFETCH(QString, named);
    QFETCH(bool, iniMade);
    QFETCH(bool, databaseMade);
    Installation inst;
    QVERIFY(inst.make(defaultIni, withDatabase));
    QProcess p;
    inst.prepare(p);
    p.start();
    // The refusal waits in a message box; the test closes it as the operator would, through
    // the termination request that refuses any open dialog.
    p.setReadChannel(QProcess::StandardError);
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardError()).contains("start-up refused")
                                 || p.state() == QProcess::NotRunning,
                             60000);
    QCOMPARE(p.state(), QProcess::Running);
    p.terminate();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 255);
    const QString err = QString::fromLocal8Bit(out + p.readAllStandardError());
    QVERIFY2(err.contains(named), qPrintable(err));
    QCOMPARE(QFileInfo::exists(inst.iniPath(defaultIni)), iniMade);
    QCOMPARE(QFileInfo::exists(inst.dbPath(defaultIni)), databaseMade);
}

void TstLaunch::firstStartProvisionsAndSecondStartLeaves()
{
    Installation inst;
    QVERIFY(inst.make(AutoCreateIni, true));
    QProcess first;
    inst.prepare(first, true);
    first.start();
    QVERIFY(first.waitForStarted());

    // The automatically created super user is stored, and the first start then waits for a
    // password of its own: the main window does not come.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(inst.dbPath())
                                 && superUsers(inst.dbPath()) == QStringList{"admin"},
                             60000);
    QCOMPARE(first.state(), QProcess::Running);
    QSettings ini(inst.iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value("function-customize/auto_create_super").toBool(), true);
    QVERIFY(!ini.childGroups().contains("installation"));
    QVERIFY(QFileInfo(inst.dbPath()).isWritable());
    QVERIFY(QFileInfo::exists(inst.home + QLatin1Char('/') + inst.appName + "/picture"));

    // A second start brings the open dialog forward and ends.
    first.setReadChannel(QProcess::StandardError);
    QByteArray firstOutput;
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += first.readAllStandardError())
                                 .contains("single instance: listening"),
                             60000);
    QProcess second;
    inst.prepare(second);
    second.start();
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QTRY_VERIFY((firstOutput += first.readAllStandardError())
                .contains("brought"));
    QVERIFY(!firstOutput.contains("main window shown"));

    // A killed instance leaves its socket entry behind; the next start takes the name over
    // (and a start after that finds it answering).
    first.kill();
    QVERIFY(first.waitForFinished(30000));
    QProcess third;
    inst.prepare(third, true);
    third.start();
    QVERIFY(third.waitForStarted());
    third.setReadChannel(QProcess::StandardError);
    QByteArray thirdOutput;
    QTRY_VERIFY_WITH_TIMEOUT((thirdOutput += third.readAllStandardError())
                                 .contains("single instance: listening"),
                             60000);
    QProcess fourth;
    inst.prepare(fourth);
    fourth.start();
    QVERIFY(fourth.waitForFinished(30000));
    QCOMPARE(fourth.exitCode(), 0);
    QCOMPARE(third.state(), QProcess::Running);

    // "kill <pid>" ends it through the ordered shutdown: a refusal of the open dialog, 0.
    third.terminate();
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitStatus(), QProcess::NormalExit);
    QCOMPARE(third.exitCode(), 0);
    // The super user still has no password of its own, so the next start asks again.
    QCOMPARE(superUsers(inst.dbPath()), QStringList{"admin"});
}

void TstLaunch::defaultLoggingIsSilent()
{
    // A start with nothing configured: the registration dialog waits; nothing reaches the
    // error output, then SIGTERM ends it with 0.
    Installation inst;
    QVERIFY(inst.make("[function-customize]\ncompany_name=tarvelon\nLanguageCurrent=1\n",
                      true));
    QProcess p;
    inst.prepare(p);
    p.start();
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(inst.dbPath()), 60000);
    // The guard listens before anything is provisioned: a second start is answered.
    QProcess second;
    inst.prepare(second);
    second.start();
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(p.state(), QProcess::Running);
    p.terminate();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The headless platform itself says what it cannot do (raise a window); nothing else may
    // appear.
    const QByteArray err = p.readAllStandardError() + second.readAllStandardError();
    QStringList lines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.startsWith("This plugin does not support"); });
    QCOMPARE(lines, QStringList());
}

void TstLaunch::oneClientAProfileWhateverTheRuntimeFolder()
{
    // A desktop session and an ssh session of the same user: two runtime folders, one profile.
    Installation inst;
    QVERIFY(inst.make(AutoCreateIni, true));
    QProcess first;
    inst.prepare(first, true, "run");
    first.start();
    first.setReadChannel(QProcess::StandardError);
    QByteArray firstOutput;
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += first.readAllStandardError())
                                 .contains("single instance: listening"),
                             60000);
    // The lock is the kernel's, on the settings folder: no lock file is made.
    QVERIFY(!QFileInfo::exists(inst.settingsDir() + QLatin1Char('/') + inst.appName + ".lock"));

    QProcess second;
    inst.prepare(second, false, "run2");
    second.start();
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QTRY_VERIFY((firstOutput += first.readAllStandardError()).contains("brought"));
    first.terminate();
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
}

void TstLaunch::squattedSocketIsReportedNotObeyed()
{
    // Another user of the machine took the guard's socket name first.
    Installation inst;
    QVERIFY(inst.make(AutoCreateIni, true));
    const QString name = CSingleApp::instanceKey(inst.home + "/run", inst.appName,
                                                 inst.settingsDir(), uint(::getuid()));
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY(squatter.listen(name));
    QVERIFY(::chown(QFile::encodeName(name).constData(), 65534, 65534) == 0);

    QProcess p;
    inst.prepare(p);
    p.start();
    p.setReadChannel(QProcess::StandardError);
    QByteArray out;
    // The client says so (a message box, logged) and goes on; it never takes the squatter
    // for a running client and ends silently.
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardError()).contains("another user")
                                 || p.state() == QProcess::NotRunning,
                             60000);
    QCOMPARE(p.state(), QProcess::Running);
    QVERIFY(!squatter.hasPendingConnections());
    p.terminate();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!squatter.hasPendingConnections());
}

QTEST_GUILESS_MAIN(TstLaunch)
#include "tst_launch.moc"
