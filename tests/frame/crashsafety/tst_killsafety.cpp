#include "AppTestHome.h"
#include "SqlFileRows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// A child process is killed with SIGKILL at random moments while it restores a backup after an
// update or while it writes logs, group-tree edits and settings. After every kill the files must
// be whole: the database passes its integrity check and holds every row the child reported as
// committed, the settings file is an old or a new whole file, and a backup is never gone before
// its data arrived.
namespace {

const QString kChild = QStringLiteral(KILL_CHILD);

// VEXA_KILLS sets the number of kills of each test. The default keeps `make test` quick; the
// full run is VEXA_KILLS=50 (several minutes).
int killCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VEXA_KILLS", &ok);
    return ok && n > 0 ? n : 5;
}

struct Run
{
    QByteArray output;
    bool killed = false;
    int exitCode = -1;
};

// Runs the child; with killAfterMs >= 0 it is killed that long after it started (a writer: after
// it reported its first committed log row, so that the kill falls among its writes).
Run runChild(const QString &mode, const QString &root, int killAfterMs)
{
    Run run;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    child.setProcessEnvironment(env);
    QSignalSpy finished(&child, &QProcess::finished);
    child.start(kChild, {mode, root});
    if (!child.waitForStarted())
        return run;
    auto arm = [&child, &run, killAfterMs] {
        QTimer::singleShot(killAfterMs, &child, [&child, &run] {
            if (child.state() == QProcess::Running) {
                run.killed = true;
                child.kill();
            }
        });
    };
    if (killAfterMs >= 0 && mode == QLatin1String("write")) {
        auto armed = std::make_shared<bool>(false);
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &child,
                         [&child, &run, arm, armed] {
                             run.output += child.readAllStandardOutput();
                             // Its first committed row, not only its start, comes before the
                             // clock: on a loaded machine a kill soon after the start falls
                             // before any write, and the run proves nothing.
                             if (!*armed && run.output.contains("\nlog ")) {
                                 *armed = true;
                                 arm();
                             }
                         });
    } else if (killAfterMs >= 0) {
        arm();
    }
    if (finished.isEmpty())
        finished.wait(60000);
    run.output += child.readAllStandardOutput();
    run.exitCode = child.exitCode();
    return run;
}

} // namespace

class tst_KillSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartAfterUpdate();
    void writesSurviveKills();

private:
    QString settingsDir(const QString &root) const
    {
        const QString base = QStringLiteral("vexa");
        return root + QStringLiteral("/config/tarvelon/") + base;
    }
    QString dbPath(const QString &root) const { return settingsDir(root) + "/vexa.db"; }
    QString iniPath(const QString &root) const { return settingsDir(root) + "/vexa.ini"; }
    QTemporaryDir m_tmp;
    QString m_backupDb;
    QString m_backupIni;
};

void tst_KillSafety::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(QFileInfo::exists(kChild));
    // The operator's files as the previous version left them: users, devices, settings, and
    // enough log rows that the restore takes a while.
    m_backupDb = m_tmp.filePath("vexa.db");
    m_backupIni = m_tmp.filePath("vexa.ini");
    QVERIFY(QFile::copy(kTemplateDatabase, m_backupDb));
    QFile::setPermissions(m_backupDb, QFile::ReadOwner | QFile::WriteOwner);
    QStringList data = {
        "INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'super', 'x', 0)",
        "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) VALUES (2, 'adm', 'y', 1, 1)",
        "INSERT INTO TDevice (ID, Name, Address, Port) VALUES (1, 'gate', '10.0.0.1', 6036)",
        "INSERT INTO TDevice (ID, Name, Address, Port) VALUES (2, 'yard', '10.0.0.2', 6036)",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO TSystemLog (UserID, HappenTime, LogType, Content) "
        "SELECT 1, '2026-12-01 10:00:00', 1, 'old row ' || i FROM n"};
    QVERIFY(sqlRows(m_backupDb, data).filter("error").isEmpty());
    QSettings ini(m_backupIni, QSettings::IniFormat);
    ini.setValue("autoLogin/username", "adm");
    ini.setValue("operator/kept", 42);
}

void tst_KillSafety::firstStartAfterUpdate()
{
    // How long an uninterrupted first start takes sets the range of the kill moments.
    const QString probe = m_tmp.filePath("probe");
    QVERIFY(QDir().mkpath(probe + "/backup"));
    QVERIFY(QFile::copy(m_backupDb, probe + "/backup/vexa.db"));
    QVERIFY(QFile::copy(m_backupIni, probe + "/backup/vexa.ini"));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runChild("start", probe, -1).exitCode, 0);
    const int fullMs = int(timer.elapsed());
    QCOMPARE(sqlRows(dbPath(probe), {"SELECT count(*) FROM TSystemLog"}).value(0),
             QStringLiteral("40000"));

    int killedRuns = 0;
    for (int k = 0; k < killCount(); ++k) {
        const QString root = m_tmp.filePath(QStringLiteral("start%1").arg(k));
        QVERIFY(QDir().mkpath(root + "/backup"));
        QVERIFY(QFile::copy(m_backupDb, root + "/backup/vexa.db"));
        QVERIFY(QFile::copy(m_backupIni, root + "/backup/vexa.ini"));
        const int at = int(QRandomGenerator::global()->bounded(fullMs + 1));
        const Run run = runChild("start", root, at);
        killedRuns += run.killed ? 1 : 0;
        // Whatever the moment, the operator's data is somewhere whole: in the backup or already
        // in the user database.
        if (!QFile::exists(root + "/backup/vexa.db"))
            QCOMPARE(sqlRows(dbPath(root), {"SELECT count(*) FROM TUser"}).value(0),
                     QStringLiteral("2"));
        if (!QFile::exists(root + "/backup/vexa.ini"))
            QCOMPARE(QSettings(iniPath(root), QSettings::IniFormat).value("operator/kept")
                         .toInt(), 42);

        // The next, normal start ends with everything of the backup, and the backup gone.
        const Run next = runChild("start", root, -1);
        QVERIFY2(next.exitCode == 0, qPrintable(QStringLiteral("kill %1 at %2 ms: %3")
                                                    .arg(k).arg(at)
                                                    .arg(QString::fromLocal8Bit(next.output))));
        const QString db = dbPath(root);
        QCOMPARE(sqlRows(db, {"PRAGMA integrity_check"}), QStringList{"ok"});
        QCOMPARE(sqlRows(db, {"SELECT group_concat(Name) FROM TUser"}),
                 QStringList{"super,adm"});
        QCOMPARE(sqlRows(db, {"SELECT group_concat(Name) FROM TDevice"}),
                 QStringList{"gate,yard"});
        QCOMPARE(sqlRows(db, {"SELECT count(*) FROM TSystemLog"}), QStringList{"40000"});
        QSettings ini(iniPath(root), QSettings::IniFormat);
        QCOMPARE(ini.value("autoLogin/username").toString(), QStringLiteral("adm"));
        QCOMPARE(ini.value("operator/kept").toInt(), 42);
        QVERIFY(!QFile::exists(root + "/backup/vexa.db"));
        QVERIFY(!QFile::exists(root + "/backup/vexa.ini"));
        QDir(root).removeRecursively();
    }
    qInfo("first start after an update: %d of %d runs killed before they ended (full run %d ms)",
          killedRuns, killCount(), fullMs);
}

void tst_KillSafety::writesSurviveKills()
{
    const QString root = m_tmp.filePath("writer");
    QVERIFY(QDir().mkpath(root));
    QSet<QString> committedLogs;
    QSet<QString> committedGroups;
    qint64 lastIni = 0;
    int killedRuns = 0;
    for (int k = 0; k < killCount(); ++k) {
        const int at = int(QRandomGenerator::global()->bounded(300));
        const Run run = runChild("write", root, at);
        killedRuns += run.killed ? 1 : 0;
        for (const QByteArray &line : run.output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            if (parts[0] == "log")
                committedLogs.insert(QStringLiteral("row ") + QString::fromLatin1(parts[1]));
            else if (parts[0] == "group")
                committedGroups.insert(QString::fromLatin1(parts[1]));
            else if (parts[0] == "ini")
                lastIni = parts[1].toLongLong();
        }

        const QString db = dbPath(root);
        QCOMPARE(sqlRows(db, {"PRAGMA integrity_check"}), QStringList{"ok"});
        const QStringList logs = sqlRows(db, {"SELECT Content FROM TSystemLog"});
        for (const QString &row : std::as_const(committedLogs))
            QVERIFY2(logs.contains(row), qPrintable(QString("kill %1: lost %2").arg(k).arg(row)));
        const QStringList groups = sqlRows(db, {"SELECT ID FROM TGroup"});
        for (const QString &id : std::as_const(committedGroups))
            QVERIFY2(groups.contains(id), qPrintable(QString("kill %1: lost group %2")
                                                          .arg(k).arg(id)));

        // The settings file is one whole version: its two counters agree, the padding is there,
        // and it is no older than the last write the child reported.
        const QString ini = iniPath(root);
        QVERIFY(QFileInfo::exists(ini));
        QSettings s(ini, QSettings::IniFormat);
        QCOMPARE(s.status(), QSettings::NoError);
        if (lastIni > 0) {
            const qint64 counter = s.value("killtest/counter").toLongLong();
            QCOMPARE(s.value("killtest/check").toLongLong(), counter);
            QCOMPARE(s.value("killtest/padding").toString().size(), 20000);
            QVERIFY(counter >= lastIni);
        }
        QVERIFY(s.contains("function-customize/version"));
    }
    qInfo("writer: %d of %d runs killed, %d log rows and %d groups committed", killedRuns,
          killCount(), int(committedLogs.size()), int(committedGroups.size()));
    QVERIFY(killedRuns > 0);
    QVERIFY(!committedLogs.isEmpty());
}

QTEST_GUILESS_MAIN(tst_KillSafety)
#include "tst_killsafety.moc"
