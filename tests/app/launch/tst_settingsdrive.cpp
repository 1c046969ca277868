// The built client on a profile that has run before, its settings folder on a drive of its own
// that is full or read-only (tmpfs, and ext4 through a loop device): the client once ended in
// a crash at every exit there (its settings written from an exit handler). Each case runs the
// real executable with a change to the settings pending (start-up drops an installation
// section from the user's file) and ends it: no crash, the settings file as it was, byte for
// byte, and the refused save said with the drive's reason.
#include "AppStartup.h"
#include "ProgramDir.h"
#include "ScratchMount.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Named: the test program compiles several test files as one.
namespace SettingsDrive {

// A program folder with a copy of the executable under a name of its own (the single-instance
// guard goes by that name), the build's templates, and a home of its own.
struct Installation
{
    QTemporaryDir dir;
    QString exe;
    QString home;
    QString appName;

    bool make()
    {
        if (!dir.isValid())
            return false;
        appName = QStringLiteral("vexa_d%1").arg(QRandomGenerator::global()->generate(), 8, 16,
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
    }

    QString settingsDir() const
    {
        return home + QStringLiteral("/.config/tarvelon/") + appName;
    }
    QString iniPath() const
    {
        return settingsDir() + QLatin1Char('/') + appName.toLower() + ".ini";
    }
    QString dbPath() const
    {
        return settingsDir() + QLatin1Char('/') + appName.toLower() + ".db";
    }
};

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

// The client started on the installation, awaited past its start-up steps to where it watches
// for the end signals (or its end); `out` holds its error output so far.
bool startWatched(const Installation &inst, QProcess &p, QByteArray &out)
{
    inst.prepare(p);
    p.start();
    return awaitOutput(p, out, "start-up: termination signals watched");
}

// A first start makes the settings and the database and is ended at its login.
bool firstStart(const Installation &inst)
{
    QProcess first;
    inst.prepare(first);
    first.start();
    QByteArray out;
    if (!awaitOutput(first, out, "single instance: listening"))
        return false;
    if (!QTest::qWaitFor([&] { return QFileInfo(inst.dbPath()).size() > 0; }, 60000))
        return false;
    first.terminate();
    if (!first.waitForFinished(120000))
        return false;
    return QFileInfo::exists(inst.iniPath());
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the folder, by name, with its bytes (the filler left out).
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name != QLatin1String(".filler"))
            files.insert(name, bytesOf(dir.filePath(name)));
    return files;
}

// The settings folder moved onto a drive of its own, with every file it held.
bool moveOntoDrive(const Installation &inst, ScratchMount &drive)
{
    const QString aside = inst.dir.filePath(QStringLiteral("aside"));
    QDirIterator files(aside, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!drive.ok() || ::chmod(QFile::encodeName(inst.settingsDir()).constData(), 0700) != 0)
        return false;
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = inst.settingsDir() + QLatin1Char('/') + files.fileName();
        if (QFileInfo(from).isDir() ? !QDir().mkpath(to) : !QFile::copy(from, to))
            return false;
    }
    ::sync();
    return true;
}

// The folder set aside before the drive is mounted in its place.
bool setFolderAside(const Installation &inst)
{
    return QDir().rename(inst.settingsDir(), inst.dir.filePath(QStringLiteral("aside")))
           && QDir().mkpath(inst.settingsDir());
}

// How many accounts the profile's database holds (read-only, beside a client that runs).
int storedUsers(const QString &dbPath)
{
    int users = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("users"));
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM TUser"), db);
            if (q.next())
                users = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("users"));
    return users;
}

} // namespace SettingsDrive

class TstSettingsDrive : public QObject
{
    Q_OBJECT

private slots:
    void exitOnARefusingDrive_data();
    void exitOnARefusingDrive();
    void linkAtTheSettingsName();
    void readOnlyDriveSaidAtStart_data();
    void readOnlyDriveSaidAtStart();
    void killedClientKeepsNoStartOut_data();
    void killedClientKeepsNoStartOut();
};

void TstSettingsDrive::exitOnARefusingDrive_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("readOnly");
    for (const bool readOnly : {false, true}) {
        const char *state = readOnly ? "read-only" : "full";
        QTest::addRow("tmpfs %s", state) << int(ScratchMount::Tmpfs) << readOnly;
        QTest::addRow("ext4 %s", state) << int(ScratchMount::Ext4) << readOnly;
    }
}

void TstSettingsDrive::exitOnARefusingDrive()
{
    QFETCH(int, kind);
    QFETCH(bool, readOnly);
    SettingsDrive::Installation inst;
    QVERIFY(inst.make());
    QVERIFY(SettingsDrive::firstStart(inst));
    // A section of the installation's in the user's file: start-up drops it, so a write of
    // the settings is pending from then on, to the end.
    {
        QFile ini(inst.iniPath());
        QVERIFY(ini.open(QIODevice::Append));
        // What a profile that has run keeps: the window's size among typed values.
        QVERIFY(ini.write("\n[installation]\ndefault_super_password=pivra\n"
                          "[mainwindow]\nfullscreen=false\nsize=@Size(1280 800)\n"
                          "[localRecord]\ndurationDays=30\n") > 0);
    }
    QVERIFY(SettingsDrive::setFolderAside(inst));
    ScratchMount drive(32 << 20, inst.settingsDir(), ScratchMount::Kind(kind));
    if (!drive.ok())
        QSKIP(qPrintable(drive.why()));
    QVERIFY(SettingsDrive::moveOntoDrive(inst, drive));
    if (readOnly)
        QVERIFY(drive.setReadOnly(true));
    else
        QVERIFY(drive.fill());
    const QMap<QString, QByteArray> before = SettingsDrive::filesIn(inst.settingsDir());
    const QByteArray iniBefore = SettingsDrive::bytesOf(inst.iniPath());
    QVERIFY(iniBefore.contains("[installation]"));

    QProcess p;
    QByteArray out;
    QVERIFY2(SettingsDrive::startWatched(inst, p, out), out.right(2000));
    // Start-up has dropped the section, its write refused, or says what it cannot do; the
    // client is then ended as a logout ends it.
    QTest::qWaitFor(
        [&] {
            out += p.readAllStandardError();
            return out.contains("settings file could not be written")
                   || out.contains("start-up notice:") || out.contains("start-up refused:")
                   || out.contains("start-up asks:") || p.state() == QProcess::NotRunning;
        },
        60000);
    p.terminate();
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
        p.kill();
        p.waitForFinished(30000);
    }
    out += p.readAllStandardError();
    qInfo("exit status %d, code %d", int(p.exitStatus()), p.exitCode());
    QVERIFY2(ended, out.right(3000).constData());
    // A crash ends the client through its crash handler, with a code of its own and a report.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             out.right(3000).constData());
    QVERIFY2(!out.contains("crash report"), out.right(3000).constData());
    // The refused write said with the drive's words, the last one by the end itself.
    const QByteArray reason = readOnly ? "Read-only file system" : "No space left on device";
    QVERIFY2(out.contains("settings file could not be written"), out.right(3000).constData());
    QVERIFY2(out.contains(reason), out.right(3000).constData());
    QVERIFY2(out.contains("end notice:"), out.right(3000).constData());
    // The settings file as it was, and nothing else left in the folder.
    QCOMPARE(SettingsDrive::bytesOf(inst.iniPath()), iniBefore);
    if (readOnly)
        QCOMPARE(SettingsDrive::filesIn(inst.settingsDir()), before);
    for (const QString &name : SettingsDrive::filesIn(inst.settingsDir()).keys())
        QVERIFY2(!name.startsWith(QLatin1String(".vexa-partial-")), qPrintable(name));
}

// A link put at the settings file's name, to a document of the operator's outside the settings
// folder: the client never writes through it (the toolkit's save once did, and the document
// ended up holding settings). The link is kept aside, the document stays as it was, and the
// client's own settings file is made in the link's place.
void TstSettingsDrive::linkAtTheSettingsName()
{
    SettingsDrive::Installation inst;
    QVERIFY(inst.make());
    QVERIFY(SettingsDrive::firstStart(inst));
    const QString document = inst.home + QStringLiteral("/notes.txt");
    // Read as settings by the toolkit: a section and a key.
    const QByteArray notes("[a]\nc=1\n");
    {
        QFile f(document);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(notes) == notes.size());
    }
    QVERIFY(QFile::remove(inst.iniPath()));
    QVERIFY(QFile::link(document, inst.iniPath()));
    QProcess p;
    QByteArray out;
    // Past the settings and the database steps: the login is up.
    QVERIFY2(SettingsDrive::startWatched(inst, p, out), out.right(2000));
    QTest::qWaitFor(
        [&] {
            out += p.readAllStandardError();
            return out.contains("start-up notice:") || p.state() == QProcess::NotRunning;
        },
        60000);
    p.terminate();
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
        p.kill();
        p.waitForFinished(30000);
    }
    out += p.readAllStandardError();
    QVERIFY2(ended && p.exitStatus() == QProcess::NormalExit, out.right(3000).constData());
    QCOMPARE(SettingsDrive::bytesOf(document), notes);
    QVERIFY2(QFileInfo(inst.iniPath()).isFile() && !QFileInfo(inst.iniPath()).isSymLink(),
             out.right(3000).constData());
    const QStringList kept = QDir(inst.settingsDir())
                                 .entryList({QFileInfo(inst.iniPath()).fileName() + ".*-*"},
                                            QDir::System | QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QVERIFY(QFileInfo(inst.settingsDir() + u'/' + kept.first()).isSymLink());
}

void TstSettingsDrive::readOnlyDriveSaidAtStart_data()
{
    QTest::addColumn<int>("kind");
    QTest::addRow("tmpfs") << int(ScratchMount::Tmpfs);
    QTest::addRow("ext4") << int(ScratchMount::Ext4);
}

// A profile that has run before, its settings drive remounted read-only: start-up finds it out
// by a try and says so with the drive's own reason, in a notice and the log, not in the database
// library's words for a file it cannot open; it goes on with the database opened to read, and
// every file stays as it was.
void TstSettingsDrive::readOnlyDriveSaidAtStart()
{
    QFETCH(int, kind);
    SettingsDrive::Installation inst;
    QVERIFY(inst.make());
    QVERIFY(SettingsDrive::firstStart(inst));
    QVERIFY(SettingsDrive::setFolderAside(inst));
    ScratchMount drive(32 << 20, inst.settingsDir(), ScratchMount::Kind(kind));
    if (!drive.ok())
        QSKIP(qPrintable(drive.why()));
    QVERIFY(SettingsDrive::moveOntoDrive(inst, drive));
    QVERIFY(drive.setReadOnly(true));
    const QMap<QString, QByteArray> before = SettingsDrive::filesIn(inst.settingsDir());
    QVERIFY(before.contains(QFileInfo(inst.dbPath()).fileName()));

    QProcess p;
    QByteArray out;
    QVERIFY2(SettingsDrive::startWatched(inst, p, out), out.right(2000));
    // The first word of start-up to the operator: a notice while it goes on, or a refusal.
    QTest::qWaitFor(
        [&] {
            out += p.readAllStandardError();
            return out.contains("start-up notice:") || out.contains("start-up refused:")
                   || p.state() == QProcess::NotRunning;
        },
        60000);
    p.terminate();
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
        p.kill();
        p.waitForFinished(30000);
    }
    out += p.readAllStandardError();
    QVERIFY2(ended && p.exitStatus() == QProcess::NormalExit, out.right(3000).constData());
    QByteArrayList notices;
    for (const QByteArray &line : out.split('\n'))
        if (line.contains("start-up notice:") || line.contains("start-up refused:"))
            notices << line;
    QVERIFY2(!notices.isEmpty(), out.right(3000).constData());
    // Said first, with the drive's reason, and start-up went on past the database.
    QVERIFY2(notices.first().contains("start-up notice:")
                 && notices.first().contains("Read-only file system"),
             out.right(3000).constData());
    QVERIFY2(!out.contains("start-up refused:"), out.right(3000).constData());
    for (const char *libraryWords : {"unable to open database file", "readonly database",
                                     "not readable and writable"})
        QVERIFY2(!out.contains(libraryWords), out.right(3000).constData());
    // The log row beside the notice: the refused try, the database opened to read.
    QVERIFY2(out.contains("the drive refused to make a trial file in"),
             out.right(3000).constData());
    QVERIFY2(out.contains("is used to read only"), out.right(3000).constData());
    QCOMPARE(SettingsDrive::filesIn(inst.settingsDir()), before);
}

void TstSettingsDrive::killedClientKeepsNoStartOut_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("killed");
    for (const bool readOnly : {false, true}) {
        const char *state = readOnly ? "read-only" : "full";
        QTest::addRow("tmpfs %s", state) << int(ScratchMount::Tmpfs) << readOnly << true;
        QTest::addRow("ext4 %s", state) << int(ScratchMount::Ext4) << readOnly << true;
    }
    // The client before ended as it should: on the read-only drive a second client is kept out
    // all the same.
    QTest::addRow("tmpfs read-only, ended before") << int(ScratchMount::Tmpfs) << true << false;
}

// A client killed (as a crash or a power cut ends it), and its settings drive then full or
// read-only: the next start is the profile's client, whatever the killed one left; a second
// start beside that live client is kept out on either drive.
void TstSettingsDrive::killedClientKeepsNoStartOut()
{
    QFETCH(int, kind);
    QFETCH(bool, readOnly);
    QFETCH(bool, killed);
    SettingsDrive::Installation inst;
    QVERIFY(inst.make());
    QVERIFY(SettingsDrive::firstStart(inst));
    QVERIFY(SettingsDrive::setFolderAside(inst));
    ScratchMount drive(32 << 20, inst.settingsDir(), ScratchMount::Kind(kind));
    if (!drive.ok())
        QSKIP(qPrintable(drive.why()));
    QVERIFY(SettingsDrive::moveOntoDrive(inst, drive));
    {
        QProcess client;
        QByteArray out;
        inst.prepare(client);
        client.start();
        QVERIFY2(SettingsDrive::awaitOutput(client, out, "single instance: listening"),
                 out.right(2000));
        // Killed (or ended) at its first dialog, the profile's account made.
        QVERIFY(QTest::qWaitFor([&] { return SettingsDrive::storedUsers(inst.dbPath()) > 0; },
                                kTestWaitMs));
        if (killed)
            client.kill();
        else
            client.terminate();
        QVERIFY(client.waitForFinished(120000));
    }
    QVERIFY(readOnly ? drive.setReadOnly(true) : drive.fill());

    QProcess next;
    QByteArray out;
    inst.prepare(next);
    next.start();
    const bool listening = SettingsDrive::awaitOutput(next, out, "single instance: listening");
    const bool running = next.state() == QProcess::Running;
    // A second client beside it: it ends, or says it is refused, without ever listening as
    // the profile's client.
    QProcess second;
    QByteArray secondOut;
    inst.prepare(second);
    second.start();
    const bool secondEnded = QTest::qWaitFor(
        [&] {
            secondOut += second.readAllStandardError();
            return second.state() == QProcess::NotRunning
                   || secondOut.contains("start-up refused:");
        },
        120000);
    secondOut += second.readAllStandardError();
    for (QProcess *p : {&second, &next}) {
        p->terminate();
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished(30000);
        }
    }
    out += next.readAllStandardError();
    qInfo("the next start: %s; the second start: %s",
          listening && running ? "the profile's client"
                               : (out.contains("already running") ? "refused as already running"
                                                                  : "ended"),
          secondEnded && !secondOut.contains("single instance: listening") ? "kept out"
                                                                            : "ran beside");
    QVERIFY2(listening && running, out.right(3000).constData());
    QVERIFY2(!out.contains("already running"), out.right(3000).constData());
    QVERIFY2(secondEnded, secondOut.right(3000).constData());
    QVERIFY2(!secondOut.contains("single instance: listening"),
             secondOut.right(3000).constData());
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
}

QTEST_MAIN(TstSettingsDrive)
#include "tst_settingsdrive.moc"
