// The application update check against a real FTP server (pyftpdlib on 127.0.0.1): the
// version comparison, the operator's answer, the signed installer download and its failures.
#include "../../support/AppTestHome.h"
#include "../../support/HashLanguage.h"
#include "../../support/ToastLog.h"
#include "../../support/UpdateTestKey.h"

#include "AppNames.h"
#include "CAppUpdate.h"
#include "CAppUpdateProgress.h"
#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"
#include "ShutdownSequence.h"
#include "SqlConnection.h"
#include "UserSettings.h"
#include "Widget_Popup.h"
#include "Window_Main.h"
#include "WorkerThreadSet.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// The FTP server, throttled so that a download lasts long enough to be watched and cut.
const char ServerScript[] = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
auth = DummyAuthorizer()
auth.add_user('upd', 'secret', sys.argv[2], perm='elr')
dtp = ThrottledDTPHandler
dtp.read_limit = 256 * 1024
dtp.write_limit = 512 * 1024
handler = FTPHandler
handler.authorizer = auth
handler.dtp_handler = dtp
handler.passive_ports = None
server = FTPServer(('127.0.0.1', int(sys.argv[1])), handler)
server.serve_forever()
)";

// The check's thread ends and takes the check with it, so the next main window gets a new one.
void endUpdateThread(QPointer<CAppUpdate> &update)
{
    // The QPointer clears itself when the check is deleted, so null means there is nothing left to
    // end.
    if (!update)
        return;
    QThread *thread = update->thread();
    // Called directly and not through the thread's event loop, which a running transfer would keep
    // from handling a queued call. quit() takes effect only once that loop has control again, so
    // the stop comes first.
    update->requestStop();
    thread->quit();
    QVERIFY(thread->wait(30000));
    // Waits with the event loop running, so a deletion still queued when the thread ends can be
    // carried out.
    QTRY_VERIFY(!update);
}

} // namespace

// Two ini files steer each test: the local one names the server and the limits, the one under
// pub/Windows on the server names the offered version and its installer. The simpler tests call
// StartUpdate on a check of their own in this thread; the download tests go through a main window,
// whose check runs on a worker thread and has to be waited for.
class TstAppUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void versionComparison_data();
    void versionComparison();
    void sizeLimitOfTheUpdateIni_data();
    void sizeLimitOfTheUpdateIni();
    void noLocalIniConnectsNowhere();
    void answerNoFetchesNothing();
    void downloadFailures_data();
    void downloadFailures();
    // Last: closing the main window ends the workers of the process.
    void answerYesFetchesTheSignedInstaller();
    void closingJoinsTheUpdateThreadMidTransfer();

private:
    void startServer();
    void stopServer();
    void publish(const QString &version, const QString &appName, const QByteArray &installer,
                 const QByteArray &signature);
    void writeLocalIni(const QString &version = QStringLiteral("1.0.0"), int maxAppSizeMb = 0);
    QString localIni() const;
    // Starts the check in a main window and waits for its question; the runner answers.
    void runCheck(Window_Main &window, bool yes);
    QStringList tempUpdateFolders() const;

    QTemporaryDir m_home;
    // Stands in as the program folder and holds the default.ini with the public key.
    QTemporaryDir m_program;
    QTemporaryDir m_serverRoot;
    QProcess m_server;
    // Chosen anew at each start of the server, so tests read it after init() and do not keep it.
    quint16 m_port = 0;
    UpdateTestKey m_key;
    Model_ServiceLocator *m_registry = nullptr;
    // Counts the update questions the runner has answered in the current test.
    int m_questions = 0;
};

// The home is redirected before the database's path is asked for, and the template copied before
// it is opened, so the tests work on a copy in the throw-away folder. The public key of m_key goes
// into default.ini, which makes m_key the signer the download accepts.
void TstAppUpdate::initTestCase()
{
    useThrowAwayHome(m_home.path());
    QVERIFY(copyTemplateDatabase());
    SqlConnection().openFile(userDatabaseFileName());
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    m_registry = new Model_ServiceLocator(this);
    m_registry->initBaseModels();
    HashLanguage::load();
    programDirOverride() = m_program.path();
    writeTestFile(m_program.filePath(QStringLiteral("default.ini")),
                  "[installation]\nupdate_public_key=" + m_key.publicBase64() + "\n");
    startServer();
}

void TstAppUpdate::cleanupTestCase()
{
    stopServer();
}

// Does nothing while the server runs, so init() can call it before every test and only a test that
// stopped the server pays for a new one.
void TstAppUpdate::startServer()
{
    if (m_server.state() != QProcess::NotRunning)
        return;
    // Listening on port 0 lets the system pick a free port; the probe is closed again so that the
    // server can bind it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_port = probe.serverPort();
    probe.close();
    // Python's error output goes to the test's own, so a failing script or a missing pyftpdlib can
    // be read there.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(ServerScript),
                    QString::number(m_port), m_serverRoot.path()});
    QVERIFY(m_server.waitForStarted());
    // waitForStarted only tells that the interpreter runs; the port opens later. The expression is
    // evaluated again at each try, each time with a fresh socket, until a connection succeeds.
    QTRY_VERIFY(
                [this]() {
                QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(200);
        }());
}

// Killed and not asked to end, so a transfer under way breaks off at once. Waiting for the end
// brings the state back to NotRunning, which startServer needs to start again.
void TstAppUpdate::stopServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.kill();
    m_server.waitForFinished();
}

// Sets the shared state back: a test may have stopped the server, raised the version or left an
// installer url. Old download folders go too, since several tests require that none is there.
void TstAppUpdate::init()
{
    startServer();
    KVConfig::instance()->m_version = QStringLiteral("1.0.0");
    KVConfig::instance()->m_installerUrl.clear();
    m_questions = 0;
    for (const QString &folder : tempUpdateFolders())
        QDir(folder).removeRecursively();
}

void TstAppUpdate::cleanup()
{
    Window_Main::setDialogRunner(nullptr);
    QFile::remove(localIni());
    // The folder is emptied and made again at the same path, because the running server was given
    // that path at its start. A .sig left behind would otherwise serve a later row that expects
    // none.
    QDir(m_serverRoot.path()).removeRecursively();
    QDir().mkpath(m_serverRoot.path());
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Widget_Popup *>(w))
            delete w;
    }
}

// The local update ini lies beside the user's settings file, so it lands in the throw-away home.
QString TstAppUpdate::localIni() const
{
    return QFileInfo(userSettingsFileName()).absolutePath()
        + QStringLiteral("/VexaUpdateCfg.ini");
}

// With maxAppSizeMb at 0 the limit's line is left out and the default applies. With 1 the line
// max_app_size_mb=1 is added as the last one of [Version_Info]; its own line end keeps the next
// section's header on a separate line.
void TstAppUpdate::writeLocalIni(const QString &version, int maxAppSizeMb)
{
    const QString limit = maxAppSizeMb > 0
        ? QStringLiteral("max_app_size_mb=%1\n").arg(maxAppSizeMb)
        : QString();
    writeTestFile(localIni(), QStringLiteral("[Version_Info]\nversion=%1\nserver_path=pub\n%2"
                                             "[Update_Server]\naddress=127.0.0.1\nuser=upd\n"
                                             "password=secret\n")
                              .arg(version, limit)
                              .toUtf8());
}

// Puts the server's ini, the installer and its signature in one folder. The local ini's
// server_path is only "pub"; the Windows folder below it is where the check looks.
void TstAppUpdate::publish(const QString &version, const QString &appName,
                           const QByteArray &installer, const QByteArray &signature)
{
    const QString folder = m_serverRoot.filePath(QStringLiteral("pub/Windows"));
    writeTestFile(folder + QStringLiteral("/VexaUpdateCfg.ini"),
                  QStringLiteral("[Version_Info]\nversion=%1\napp_file_name=%2\nserver_path=pub\n")
                      .arg(version, appName)
                      .toUtf8());
    writeTestFile(folder + QLatin1Char('/') + appName, installer);
    // A null signature writes no .sig file at all, which is how a test publishes an unsigned
    // installer.
    if (!signature.isNull())
        writeTestFile(folder + QLatin1Char('/') + appName + QStringLiteral(".sig"), signature);
}

QStringList TstAppUpdate::tempUpdateFolders() const
{
    QStringList folders;
    const QDir temp(QDir::tempPath());
    for (const QString &name :
         temp.entryList({QStringLiteral("vexa-update-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append(temp.filePath(name));
    return folders;
}

// Returns without waiting for the check, so callers wait for its effects with QTRY_VERIFY. The
// runner is set before the check starts, so the question finds it in place.
void TstAppUpdate::runCheck(Window_Main &window, bool yes)
{
    Window_Main::setDialogRunner([this, yes](Dialog_Base &dialog) {
        // The question is known by its title, a text number from the test language. 0 accepts it
        // and -1 declines; other dialogs get -1 too and are not counted.
        if (dialog.windowTitle() == QLatin1String("#1353")) {
            ++m_questions;
            return yes ? 0 : -1;
        }
        return -1;
    });
    window.show();
    window.startAppUpdateCheck();
}

// Parts are compared as numbers from the left, and the first difference decides. Compared as text,
// 1.10.0 would come before 1.9.0.
void TstAppUpdate::versionComparison_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.9.0 < 1.10.0 as numbers") << "1.9.0" << "1.10.0" << true;
    QTest::newRow("1.0.0 < 1.0.1") << "1.0.0" << "1.0.1" << true;
    QTest::newRow("same") << "1.0.0" << "1.0.0" << false;
    // The local version sets how many parts count: 1.0 has two, both equal, and the offered third
    // part is not looked at.
    QTest::newRow("only the local parts") << "1.0" << "1.0.1" << false;
    QTest::newRow("first difference decides") << "2.0.0" << "1.5.0" << false;
    // Here the local version has three parts, so the offered 1.0 reads as 1.0.0, which is older
    // than 1.0.1.
    QTest::newRow("missing offered part is 0") << "1.0.1" << "1.0" << false;
    // The second part already decides, 1 against 0, before the missing third one matters.
    QTest::newRow("missing part, newer before it") << "1.0.1" << "1.1" << true;
}

void TstAppUpdate::versionComparison()
{
    QFETCH(QString, local);
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    QCOMPARE(CAppUpdate::isServerVersionNewer(local, offered), newer);
}

// A missing, negative or unreadable limit gives the default of 512, so a damaged line does not
// switch the limit off.
void TstAppUpdate::sizeLimitOfTheUpdateIni_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("megabytes");
    QTest::newRow("none: the default") << "" << qint64(512);
    QTest::newRow("set") << "max_app_size_mb=40" << qint64(40);
    QTest::newRow("negative") << "max_app_size_mb=-3" << qint64(512);
    QTest::newRow("not a number") << "max_app_size_mb=lots" << qint64(512);
}

void TstAppUpdate::sizeLimitOfTheUpdateIni()
{
    QFETCH(QString, line);
    QFETCH(qint64, megabytes);
    // A file of its own per row: the settings library keeps what it read of a path.
    const QString path = m_home.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ini");
    writeTestFile(path, ("[Version_Info]\nversion=1.0.0\n" + line + "\n").toUtf8());
    CAppUpdate::IniValues values;
    QVERIFY(CAppUpdate::readUpdateIni(path, &values));
    QCOMPARE(values.maxAppSizeMb, megabytes);
    QFile::remove(path);
}

// The server does offer a newer version, but no local ini is written, and that alone must end the
// check: no question, no download folder.
void TstAppUpdate::noLocalIniConnectsNowhere()
{
    publish(QStringLiteral("2.0.0"), QStringLiteral("setup.run"), "x", QByteArray());
    CAppUpdate update;
    QSignalSpy offers(&update, &CAppUpdate::updateCommandRequest);
    update.setParameters(QStringLiteral("127.0.0.1"), QStringLiteral("upd"),
                         QStringLiteral("secret"), QStringLiteral("1.0.0"), localIni(), m_port);
    // Called directly, so it runs on this thread and the results can be compared as soon as it
    // returns.
    update.StartUpdate();
    QCOMPARE(offers.count(), 0);
    QVERIFY(update.downloadDir().isEmpty());
    QVERIFY(tempUpdateFolders().isEmpty());
}

// The check stops at its question and waits for updateOrNotResponse. Until then its download
// folder exists but is already empty again.
void TstAppUpdate::answerNoFetchesNothing()
{
    writeLocalIni();
    publish(QStringLiteral("1.0.1"), QStringLiteral("setup.run"), "installer", QByteArray());
    CAppUpdate update;
    QSignalSpy offers(&update, &CAppUpdate::updateCommandRequest);
    update.setParameters(QStringLiteral("127.0.0.1"), QStringLiteral("upd"),
                         QStringLiteral("secret"), QStringLiteral("1.0.0"), localIni(), m_port);
    update.StartUpdate();
    QCOMPARE(offers.count(), 1);
    // -1 is the question whether to update; the same signal carries the percentages once a
    // download runs.
    QCOMPARE(offers.at(0).at(0).toInt(), -1);
    // Kept in a variable, so the removal can be checked after the answer without asking the check
    // for its folder again.
    const QString folder = update.downloadDir();
    QVERIFY(QFileInfo(folder).isDir());
    // The server's ini is read and gone; the folder is the owner's alone.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    // The mask covers the group's and the others' bits, and none of them may be set.
    QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    update.updateOrNotResponse(false);
    QVERIFY(!QFileInfo::exists(folder));
    // Still the one signal: after a no, no progress is sent.
    QCOMPARE(offers.count(), 1);
}

void TstAppUpdate::answerYesFetchesTheSignedInstaller()
{
    // Large enough for several progress steps at the server's pace.
    const QByteArray installer(700 * 1024, 'i');
    writeLocalIni();
    publish(QStringLiteral("1.10.0"), QStringLiteral("setup.run"), installer,
            m_key.sign(installer));
    // The installed version comes from the shared config here; 1.10.0 is newer than 1.9.0 only
    // when compared as numbers.
    KVConfig::instance()->m_version = QStringLiteral("1.9.0");
    Window_Main window;
    QList<int> percents;
    QPointer<CAppUpdate> update = CAppUpdate::instance();
    // The signal comes from the check's thread. The queued connection runs the lambda on this one,
    // so the list is touched by one thread only.
    connect(update, &CAppUpdate::updateCommandRequest, this,
            [&percents](int v) { percents.append(v); }, Qt::QueuedConnection);
    // The local ini names no port, so the server's must be set before the window starts the check.
    CAppUpdate::setPortOverride(m_port);
    runCheck(window, true);
    // The progress dialog may have come and gone between two looks; a window already closed counts
    // as well.
    QTRY_VERIFY(window.updateProgressDialog() || !window.isVisible());
    if (window.updateProgressDialog())
        QCOMPARE(window.updateProgressDialog()->windowTitle(), QStringLiteral("#1665"));
    // A finished download closes the main window by itself, which is the way to the exit sequence
    // and the installer.
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(m_questions, 1);
    // The question's -1 and at least one percentage. This also makes the step to begin() + 1 below
    // valid, which leaves the -1 out of the order check.
    QVERIFY(percents.size() >= 2);
    QVERIFY(std::is_sorted(percents.begin() + 1, percents.end()));
    QCOMPARE(percents.last(), 100);
    // The url is what the download leaves for the exit sequence, so it must have the form
    // installerPath can turn back into a path.
    const QString url = KVConfig::instance()->m_installerUrl;
    QVERIFY2(url.startsWith(QStringLiteral("file:///")), qPrintable(url));
    QVERIFY(!url.contains(QLatin1Char('\\')));
    const QString path = ShutdownSequence::installerPath(url);
    QVERIFY(path.startsWith(QDir::tempPath()));
    QCOMPARE(QFileInfo(path).size(), qint64(installer.size()));
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".sig")));
    // The exit sequence checks it again before it starts it.
    QVERIFY(ShutdownSequence::verifyInstaller(path));
    // After a success the folder stays for the exit sequence, which does not run here, so the test
    // clears it away.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    CAppUpdate::setPortOverride(0);
    endUpdateThread(update);
}

void TstAppUpdate::downloadFailures_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<int>("signature"); // 0 none, 1 bad, 2 good
    QTest::addColumn<bool>("cutServer");
    QTest::addColumn<int>("maxAppSizeMb"); // 0: the default limit
    QTest::newRow("missing signature") << "setup.run" << 0 << false << 0;
    QTest::newRow("bad signature") << "setup.run" << 1 << false << 0;
    // The signature is good, so the name alone must cause the refusal.
    QTest::newRow("name leaving the folder") << "../x" << 2 << false << 0;
    QTest::newRow("server stopped mid-way") << "setup.run" << 2 << true << 0;
    // Signed and announced, yet larger than the local update ini allows.
    QTest::newRow("larger than the limit") << "setup.run" << 2 << false << 1;
}

// All rows end alike: a toast, the window still open without its progress dialog, no installer url
// and no folder left. What differs is only how the download is spoiled.
void TstAppUpdate::downloadFailures()
{
    QFETCH(QString, appName);
    QFETCH(int, signature);
    QFETCH(bool, cutServer);
    QFETCH(int, maxAppSizeMb);
    ToastLog toasts;
    // 2 MiB is above the 1 MB limit of the last row and leaves time to stop the server during the
    // transfer; 64 KiB is enough for the rest.
    const QByteArray installer(cutServer || maxAppSizeMb ? 2 * 1024 * 1024 : 64 * 1024, 'i');
    writeLocalIni(QStringLiteral("1.0.0"), maxAppSizeMb);
    const QByteArray signed_ = m_key.sign(installer);
    QByteArray bad = signed_;
    // One flipped bit keeps the signature's length, so it fails as a signature and not as a
    // damaged file size.
    bad[0] = char(bad[0] ^ 1);
    const QString published = appName == QLatin1String("../x") ? QStringLiteral("x") : appName;
    publish(QStringLiteral("2.0.0"), published, installer,
            signature == 0 ? QByteArray() : signature == 1 ? bad : signed_);
    // publish() has stored the installer as x; only the ini is written again, now with the name
    // ../x.
    if (appName != published) {
        // The server ini names a file outside the folder.
        writeTestFile(m_serverRoot.filePath(QStringLiteral("pub/Windows/VexaUpdateCfg.ini")),
                      "[Version_Info]\nversion=2.0.0\napp_file_name=../x\nserver_path=pub\n");
    }
    Window_Main window;
    window.setAskBeforeClose(false);
    QPointer<CAppUpdate> update = CAppUpdate::instance();
    if (cutServer) {
        // Only a value above 0 shows that part of the installer has come in; the question's -1
        // must not stop the server. The queued connection brings the call to this thread, where
        // the QProcess lives.
        connect(update, &CAppUpdate::updateCommandRequest, this, [this](int percent) {
            if (percent > 0)
                stopServer();
        }, Qt::QueuedConnection);
    }
    CAppUpdate::setPortOverride(m_port);
    runCheck(window, true);
    // The toast is the sign that the failure has reached the window, so the checks below wait for
    // it.
    QTRY_VERIFY(toasts.texts().contains(QStringLiteral("#4000")));
    QVERIFY(window.isVisible());
    QVERIFY(!window.updateProgressDialog());
    // An empty url keeps the exit sequence from starting anything after a failed download.
    QVERIFY(KVConfig::instance()->m_installerUrl.isEmpty());
    QTRY_VERIFY(tempUpdateFolders().isEmpty());
    CAppUpdate::setPortOverride(0);
    endUpdateThread(update);
}

// The tests open real windows, so this main makes a QApplication, unlike the GUI-less tests.
QTEST_MAIN(TstAppUpdate)
#include "tst_appupdate.moc"

// The check is one of the main window's joined workers: closing while the installer is still
// coming in ends the transfer and the thread within the workers' time, and nothing of the check
// runs on a thread the process no longer waits for.
void TstAppUpdate::closingJoinsTheUpdateThreadMidTransfer()
{
    // About 16 s at the server's pace: the close comes well before its end.
    const QByteArray installer(4 * 1024 * 1024, 'i');
    writeLocalIni();
    publish(QStringLiteral("1.10.0"), QStringLiteral("setup.run"), installer,
            m_key.sign(installer));
    KVConfig::instance()->m_version = QStringLiteral("1.9.0");
    Window_Main window;
    QPointer<CAppUpdate> update = CAppUpdate::instance();
    CAppUpdate::setPortOverride(m_port);
    runCheck(window, true);
    // The dialog shows that the question was answered with yes and the download has begun.
    QTRY_VERIFY(window.updateProgressDialog());
    QPointer<QThread> thread = update->thread();
    QVERIFY(thread != QThread::currentThread());
    // The thread must be one of the window's workers, or the stopAll below would not reach it.
    QVERIFY(window.workers()->threads().contains(thread.data()));
    // Given the window's own time limit, so a transfer that holds on longer than a closing window
    // would wait fails here.
    QVERIFY(window.workers()->stopAll(Window_Main::WorkerQuitTimeoutMs));
    // Joined and gone; the check is back on this thread, whole, with its folder removed below.
    QVERIFY(!thread);
    // Ending the thread this way does not delete the check, unlike endUpdateThread.
    QVERIFY(update);
    QCOMPARE(update->thread(), QThread::currentThread());
    CAppUpdate::setPortOverride(0);
    // Can be called directly now that the check belongs to this thread; it removes the folder of
    // the broken-off download.
    update->StopUpdate();
    QTRY_VERIFY(tempUpdateFolders().isEmpty());
    // The thread that would have taken the check with it is gone, so the test deletes it.
    delete update.data();
}
