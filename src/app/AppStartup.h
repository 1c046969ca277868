#pragma once

#include "ShutdownSequence.h"
#include "StartupLogin.h"
#include "UserDataProvisioning.h"

#include <QString>

#include <functional>
#include <memory>

class CSingleApp;
class KvSplashScreen;
class Model_ServiceLocator;
class QMessageBox;
class QSettings;
class QTranslator;
class TerminationSignals;
class Window_Main;

// The life of the client process, from the single-instance check to the last object destroyed.
// main() only builds one and runs it.
class AppStartup : public ShutdownSequence
{
public:
    // Exit codes of the process.
    // ExitWorkerStuck: a worker never came back from a call, the end did not wait for it.
    enum ExitCode { ExitNormal = 0, ExitProvisioningFailed = -1, ExitWorkerStuck = 3 };

    // How long the end of the client waits for the exit row of the system log.
    static constexpr int ExitRecordTimeoutMs = 3000;
    // The client ends within this of a termination signal, also while another program holds
    // the database: from the signal on no wait for its lock, one under way included, goes past
    // SqlConnection::CloseLockWaitMs; the rest is the close's own work. It holds from a signal
    // during start-up's notices and questions as well as from one while the main window runs.
    static constexpr int TerminationEndMs = 6000;
    // A worker thread still busy when its set stopped it (a write waiting on the database's
    // busy timeout) is said in the log after this long, and again every this long, until it
    // ends: nothing it uses goes before.
    static constexpr int LeftoverThreadTimeoutMs = 10000;
    // Past this, a worker is in a call that does not return (a drive or a device that stopped
    // answering): the process ends without its teardown (ExitWorkerStuck) rather than keep the
    // profile's lock, and a second start's call to its socket, for ever.
    static constexpr int LeftoverThreadGiveUpMs = 90000;

    // An empty program directory means the executable's own folder.
    AppStartup(int &argc, char **argv, const QString &programDirectory = QString());
    ~AppStartup() override;

    // The whole life: start-up, event loop, shutdown. Returns the process exit code.
    int run();

    // The three stages of run(). startUp() returns false with the exit code when start-up
    // ends early; endEarly() then tears down what was built. shutDown() takes the event loop's
    // result.
    bool startUp(int *exitCode);
    int endEarly(int exitCode);
    int shutDown(int eventLoopResult) { return ShutdownSequence::run(eventLoopResult); }

    // Runs the login and registration dialogs in place of their exec() (default: exec()).
    void setDialogRunner(StartupLogin::DialogRunner runner) { m_dialogRunner = std::move(runner); }

    // Shows what start-up must tell the operator about the settings and the database (default:
    // a warning message box); tests catch the texts here.
    using NoticeRunner = std::function<void(const QString &text)>;
    void setNoticeRunner(NoticeRunner runner) { m_noticeRunner = std::move(runner); }
    // Answers start-up's questions (default: a message box with two buttons); true goes on.
    using QuestionRunner = std::function<bool(const QString &text)>;
    void setQuestionRunner(QuestionRunner runner) { m_questionRunner = std::move(runner); }
    // How long an existing database may be held by another process before start-up asks
    // whether to wait on.
    void setDatabaseBusyLimitMs(int ms) { m_databaseBusyLimitMs = ms; }
    // Shows the notice that the database is still held, and says whether to wait on (default:
    // a window with Quit that stays open while start-up waits; true until Quit is pressed).
    // Asked again about every second while the database stays held; start-up goes on by
    // itself once it is free.
    using WaitRunner = std::function<bool(const QString &text)>;
    void setDatabaseWaitRunner(WaitRunner runner) { m_databaseWaitRunner = std::move(runner); }
    // How long the end waits for the exit row (default ExitRecordTimeoutMs): a test that
    // checks the row is stored does not depend on how fast a loaded machine's disk is.
    void setExitRecordTimeoutMs(int ms) { m_exitRecordTimeoutMs = ms; }

    // Ends the client as closing its main window would, without asking; before the main window
    // it refuses the dialog that is open, which ends start-up as a refused login does. SIGTERM,
    // SIGINT and SIGHUP come here.
    void requestTermination();
    bool terminationRequested() const { return m_bTerminating; }
    // The log writer reported the exit row stored before the end went on.
    bool exitRecordConfirmed() const { return m_bExitRecordConfirmed; }

protected:
    void saveSettings() override;
    void destroyMainWindow() override;
    void storeExitRecord() override;
    void releaseAdapter() override;
    void unloadLanguageTexts() override;
    void flushModels() override;
    QString installerUrl() const override;
    void backupForInstaller() override;
    void openInstaller(const QString &url) override;
    void destroyLocalObjects() override;

private:
    // A termination was asked for, or a signal came that the event loop has not served yet.
    bool ending() const;
    void readDefaultIni();
    bool provision();
    // The log rows an earlier run kept beside the database: written now, or the operator is
    // told how many wait (and of a damaged file, kept aside).
    void replayKeptLogRows();
    void showNotices(const QList<StartupNotice> &notices, bool continuing);
    void showProgress(const QString &text);
    // The database is still held past the limit: whether to wait on (m_databaseWaitRunner).
    bool waitForDatabase(const QString &text);
    // A question with a button that goes on (its text id) and one that quits.
    bool ask(const QString &text, int goOnTextId);
    void loadLanguageFiles();
    void applyStyleSheet();
    bool login();
    void showMainWindow();
    // The registry, the translator, the "default.ini" reader and the application object, in
    // that order: every way out of the process ends with it.
    void releaseObjects();
    static void fail(const QString &message);
    // Logs `text` and shows it to the operator (a warning, or an error when start-up ends).
    void tell(const QString &text, bool continuing);

    int &m_argc;
    char **m_argv;
    QString m_programDirectory;
    std::unique_ptr<CSingleApp> m_pApp;
    std::unique_ptr<TerminationSignals> m_pSignals;
    std::unique_ptr<const QSettings> m_pDefaultIni;
    std::unique_ptr<QTranslator> m_pTranslator;
    std::unique_ptr<Model_ServiceLocator> m_pRegistry;
    std::unique_ptr<Window_Main> m_pMainWindow;
    QString m_defaultSuperPassword;
    StartupLogin::DialogRunner m_dialogRunner;
    NoticeRunner m_noticeRunner;
    QuestionRunner m_questionRunner;
    int m_databaseBusyLimitMs = 30000;
    WaitRunner m_databaseWaitRunner;
    std::unique_ptr<QMessageBox> m_pDatabaseWait;
    bool m_bDatabaseWaitQuit = false;
    int m_exitRecordTimeoutMs = ExitRecordTimeoutMs;
    // Shown only while provisioning waits or restores, and gone before the login.
    std::unique_ptr<KvSplashScreen> m_pProgressSplash;
    bool m_bAdapterStarted = false;
    bool m_bTerminating = false;
    // The database passed provisioning: rows it refuses are kept beside it at the end.
    bool m_bDatabaseReady = false;
    bool m_bExitRecordConfirmed = false;
};
