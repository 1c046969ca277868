// The built client where its start-up once never ended: a file size limit below the database's
// size (every read of the automatic login failed at once and was tried again without end), and
// SIGTERM while a start-up notice was up or about to come (the notice then waited for an
// operator who had gone). Each case runs the real executable and reads its error output.
#include "AppStartup.h"
#include "ProgramDir.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

// A program folder with a copy of the executable under a name of its own (the single-instance
// guard goes by that name), the build's templates, and a home of its own.
struct EndingInstallation
{
    QTemporaryDir dir;
    QString exe;
    QString home;
    QString appName;
    // Below the database's size when set: the client runs under this file size limit.
    qint64 fileSizeLimit = -1;

    bool make()
    {
        if (!dir.isValid())
            return false;
        appName = QStringLiteral("vexa_e%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                 QLatin1Char('0'));
        const QString prog = dir.filePath(QStringLiteral("prog"));
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner
                                                                 | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner);
        exe = prog + QLatin1Char('/') + appName;
        return ProgramDir::make(prog, "[function-customize]\ncompany_name=tarvelon\n"
                                      "version=1.0.0\nLanguageCurrent=1\n"
                                      "auto_create_super=true\n")
               && QFile::copy(QStringLiteral(VEXA_EXECUTABLE), exe);
    }

    void prepare(QProcess &p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexa.app.debug=true"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        p.setProcessEnvironment(env);
        p.setProgram(exe);
        p.setReadChannel(QProcess::StandardError);
        const qint64 limit = fileSizeLimit;
        p.setChildProcessModifier([limit] {
            if (limit < 0)
                return;
            // As a service manager sets it: the client gets EFBIG past it, not the signal.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &l);
        });
    }

    QString settingsDir() const
    {
        return home + QStringLiteral("/.config/tarvelon/") + appName;
    }
    QString iniPath() const { return settingsDir() + QLatin1Char('/') + appName.toLower() + ".ini"; }
    QString dbPath() const { return settingsDir() + QLatin1Char('/') + appName.toLower() + ".db"; }
};

// Reads the error output until `text` shows or the process ends; everything read is kept.
bool awaitOutput(QProcess &p, QByteArray &out, const QByteArray &text, int timeoutMs = 60000)
{
    return QTest::qWaitFor(
        [&] {
            out += p.readAllStandardError();
            return out.contains(text) || p.state() == QProcess::NotRunning;
        },
        timeoutMs)
           && out.contains(text);
}

// Ends the process by SIGTERM; whether it ended within the client's bound for it.
bool endsBySignal(QProcess &p, QByteArray &out, qint64 *endedMs)
{
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    p.terminate();
    const bool ended = p.waitForFinished(AppStartup::TerminationEndMs);
    *endedMs = sinceSignal.elapsed();
    if (!ended) {
        p.kill();
        p.waitForFinished(30000);
    }
    out += p.readAllStandardError();
    return ended;
}

// A first start makes the settings and the database (its automatically created super user
// then waits for a password of its own) and is ended there.
bool firstStart(const EndingInstallation &inst)
{
    QProcess first;
    inst.prepare(first);
    first.start();
    QByteArray out;
    if (!awaitOutput(first, out, "single instance: listening"))
        return false;
    if (!QTest::qWaitFor([&] { return QFileInfo(inst.dbPath()).size() > 0; }, 60000))
        return false;
    // Only the files it leaves matter here: how soon it ends is for the cases below.
    first.terminate();
    if (!first.waitForFinished(120000))
        return false;
    return QFileInfo::exists(inst.iniPath());
}

} // namespace

class TstStartupEnd : public QObject
{
    Q_OBJECT

private slots:
    void sizeLimitBelowTheDatabaseIsSaidOnce();
    void signalAtANoticeEnds_data();
    void signalAtANoticeEnds();
};

// The automatic login cannot be read under a size limit below the database's size: start-up
// says why once and asks, and the process waits for the answer (no loop); SIGTERM then ends it.
void TstStartupEnd::sizeLimitBelowTheDatabaseIsSaidOnce()
{
    EndingInstallation inst;
    QVERIFY(inst.make());
    QVERIFY(firstStart(inst));
    {
        QSettings ini(inst.iniPath(), QSettings::IniFormat);
        ini.setValue("gen/autologin", true);
        ini.setValue("autoLogin/username", "admin");
        ini.setValue("autoLogin/token", "0123456789abcdef0123456789abcdef");
    }
    // Reads pass the start-up check; the first write past the limit fails and leaves a journal
    // that every later read must roll back, past the limit: each read fails at once.
    inst.fileSizeLimit = QFileInfo(inst.dbPath()).size() - 4096;
    QVERIFY(inst.fileSizeLimit > 0);
    QProcess p;
    inst.prepare(p);
    p.start();
    QByteArray out;
    const bool asked = awaitOutput(p, out, "start-up asks:");
    qint64 endedMs = 0;
    const bool ended = p.state() == QProcess::NotRunning || endsBySignal(p, out, &endedMs);
    const int told = int(out.count("the automatic login could not be read"));
    qInfo("size limit %lld bytes below a database of %lld: \"could not be read\" logged %d "
          "times; ended %.1f s after SIGTERM",
          inst.fileSizeLimit, QFileInfo(inst.dbPath()).size(), told, double(endedMs) / 1000);
    QVERIFY2(asked, out.right(2000).constData());
    QCOMPARE(told, 1);
    QVERIFY2(out.contains("disk I/O error") || out.contains("File too large"),
             out.right(2000).constData());
    QVERIFY(ended);
}

void TstStartupEnd::signalAtANoticeEnds_data()
{
    QTest::addColumn<QString>("notice");
    // The settings file does not parse: start-up tells that it was kept aside.
    QTest::newRow("settings kept aside") << "settings";
    // Another program holds the database: start-up waits, then says so.
    QTest::newRow("database held") << "held";
}

// SIGTERM while a start-up notice is up, or while start-up waits for another program's lock
// before its notice: the client ends within its bound, and no notice outlives the signal.
void TstStartupEnd::signalAtANoticeEnds()
{
    QFETCH(QString, notice);
    EndingInstallation inst;
    QVERIFY(inst.make());
    QVERIFY(firstStart(inst));
    QSqlDatabase holder;
    const QString connection = QStringLiteral("holder-") + notice;
    if (notice == "settings") {
        QFile ini(inst.iniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("\0\1\2 not settings [", 19));
    } else {
        holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        holder.setDatabaseName(inst.dbPath());
        QVERIFY(holder.open());
        QSqlQuery q(holder);
        QVERIFY2(q.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(q.lastError().text()));
    }
    QProcess p;
    inst.prepare(p);
    p.start();
    QByteArray out;
    // Held: start-up is then at its wait for the lock (a signal before the watch is installed
    // ends the process by the system's default, as for any program).
    const QByteArray awaited = notice == "settings" ? "start-up notice:"
                                                    : "start-up: termination signals watched";
    const bool reached = awaitOutput(p, out, awaited);
    qint64 endedMs = 0;
    const bool ended = reached && endsBySignal(p, out, &endedMs);
    if (!ended && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(30000);
    }
    if (holder.isOpen()) {
        QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
    qInfo("%s: %s %.1f s after SIGTERM", qPrintable(notice), ended ? "ended" : "still running",
          double(endedMs) / 1000);
    QVERIFY2(reached, out.right(2000).constData());
    QVERIFY2(ended, out.right(2000).constData());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
}

QTEST_MAIN(TstStartupEnd)
#include "tst_startupend.moc"
