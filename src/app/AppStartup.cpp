#include "AppStartup.h"

#include "AppNames.h"
#include "CSingleApp.h"
#include "DatabaseLog.h"
#include "DevicePages.h"
#include "InstallationIni.h"
#include "StartupFonts.h"
#include "StartupLogin.h"
#include "Dialog_Base.h"
#include "ExitLogRecorder.h"
#include "KVConfig.h"
#include "KVGroupsModel.h"
#include "KVSecretBox.h"
#include "KVSkin.h"
#include "KVLogTimer.h"
#include "KvProxyStyle.h"
#include "KVRegistryNotices.h"
#include "KvSplashScreen.h"
#include "KVUser.h"
#include "LanguageChoice.h"
#include "LanguageTable.h"
#include "MiniDumper.h"
#include "Model_ServiceLocator.h"
#include "PageRegistrations.h"
#include "PreviewStreamCloser.h"
#include "AccountRegistration.h"
#include "QKVAdapter.h"
#include "StartupHeap.h"
#include "KVTreeServices.h"
#include "TerminationSignals.h"
#include "ToolkitMessages.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "VexaLog.h"
#include "Widget_Device_Group_Input.h"
#include "AlarmsSetup.h"
#include "LocalRecordingSetup.h"
#include "WindowIcon.h"
#include "Window_Main.h"
#include "WorkerThreadSet.h"
#include "KVLogWriter.h"
#include "LogSpillFile.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cstdio>

namespace {
const char *const UpdateConfigName = "VexaUpdateCfg.ini";
constexpr int TextUpdateConfigNotCopied = 4440;
constexpr int TextContinueWithEmptyTables = 4443;
constexpr int TextQuit = 4444;
constexpr int TextSocketSquatted = 4445;
constexpr int TextAlreadyRunning = 4446;
constexpr int TextKeyKeptAside = 4448;
constexpr int TextKeptRowsWait = 4823;
constexpr int TextKeptRowsDamaged = 4824;
constexpr int TextLogInByHand = 5123;
constexpr int TextSettingsNotSaved = 5521;
}

AppStartup::AppStartup(int &argc, char **argv, const QString &programDirectory)
    : m_argc(argc)
    , m_argv(argv)
    , m_programDirectory(programDirectory)
{
}

AppStartup::~AppStartup()
{
    // Whatever run() left behind goes in the order start-up made it, backwards.
    m_pMainWindow.reset();
    releaseObjects();
}

void AppStartup::releaseObjects()
{
    m_pSignals.reset();
    m_pRegistry.reset();
    // No worker thread may outlive this point: the process's own teardown would pull the
    // database driver and the logging from under it (an early end has not waited yet).
    WorkerThreadSet::joinLeftovers(LeftoverThreadTimeoutMs, LeftoverThreadGiveUpMs,
                                    ExitWorkerStuck);
    // Back on this thread now, the writer stores what was logged since the exit row (the
    // models going) and, on an early end, the rows of start-up.
    KVLogWriter *writer = KVLogWriter::instance();
    if (writer->thread() == QThread::currentThread()) {
        writer->wmQuit();
        // What the database still refuses waits beside it for the next start.
        if (m_bDatabaseReady)
            writer->keepUnwritten(LogSpillFile::pathFor(userDatabaseFileName()));
    }
    if (m_pTranslator && m_pApp)
        QCoreApplication::removeTranslator(m_pTranslator.get());
    m_pTranslator.reset();
    m_pDefaultIni.reset();
    StartupFonts::finish();
    m_pApp.reset();
}

void AppStartup::fail(const QString &message)
{
    // The operator has already been shown the notice that explains it; this is for the log.
    qCWarning(lcApp).noquote() << "start-up ends:" << message;
}

void AppStartup::tell(const QString &text, bool continuing)
{
    qCWarning(lcApp).noquote() << (continuing ? "start-up notice:" : "start-up refused:") << text;
    // Ending: a window now would wait for an operator who has gone (a session logout) and keep
    // the client alive; the log keeps the text.
    if (ending())
        return;
    if (m_noticeRunner) {
        m_noticeRunner(text);
        return;
    }
    // A desktop user sees no error output: a refusal too is said in a window before the
    // process ends, or the splash would just vanish.
    m_pProgressSplash.reset();
    if (continuing)
        QMessageBox::warning(nullptr, appName(), text);
    else
        QMessageBox::critical(nullptr, appName(), text);
}

int AppStartup::run()
{
    int exitCode = ExitNormal;
    if (!startUp(&exitCode))
        return endEarly(exitCode);
    // A signal that came while the main window was being built is served now.
    if (m_bTerminating)
        QTimer::singleShot(0, m_pApp.get(), [this] { requestTermination(); });
    return shutDown(m_pApp->exec());
}

int AppStartup::endEarly(int exitCode)
{
    saveSettings();
    unloadLanguageTexts();
    releaseObjects();
    return exitCode;
}

bool AppStartup::startUp(int *exitCode)
{
    TerminationSignals::catchEarly();
    // Before anything asks for a sound device: a session without a sound server has nothing to
    // report on the error output.
    ToolkitMessages::install();
    // Before any database is opened: the database library takes its logger only then.
    DatabaseLog::install();
    m_pApp = std::make_unique<CSingleApp>(m_argc, m_argv);
    if (m_pApp->isRunning() && m_pApp->raisedRunning()) {
        // The other instance has been asked to come forward by the probe itself.
        *exitCode = ExitNormal;
        return false;
    }

    m_pSignals = std::make_unique<TerminationSignals>();
    QObject::connect(m_pSignals.get(), &TerminationSignals::terminationRequested, m_pApp.get(),
                     [this](int) { requestTermination(); });
    qCDebug(lcApp) << "start-up: termination signals watched";

    const QString programDirectory = m_programDirectory.isEmpty()
                                         ? QCoreApplication::applicationDirPath()
                                         : m_programDirectory;
    QCoreApplication::addLibraryPath(programDirectory + QStringLiteral("/plugins"));
    QApplication::setStyle(new KvProxyStyle);
    StartupFonts::warmUp();

    initAppNames(QCoreApplication::applicationFilePath(), programDirectory);
    readDefaultIni();
    if (m_pApp->isRunning()) {
        // The running client could not be reached: this start must not end without a word,
        // worded in the language the settings choose.
        loadLanguageFiles();
        tell(getText(TextAlreadyRunning), false);
        *exitCode = ExitNormal;
        return false;
    }

    // Loads the language files between the settings and the database.
    if (!provision()) {
        *exitCode = ExitProvisioningFailed;
        return false;
    }
    m_bDatabaseReady = true;
    // A signal during the settings or database step ends start-up before the long steps.
    if (ending()) {
        *exitCode = ExitNormal;
        return false;
    }
    replayKeptLogRows();

    QKVAdapterInit();
    if (KVConfig::instance()->isHavisk())
        QKVAdapterSetEncription(0, 1);
    m_bAdapterStarted = true;

    m_pRegistry = std::make_unique<Model_ServiceLocator>();
    m_pRegistry->initBaseModels();
    KVRegistryNotices::setNameHandler(&Widget_Device_Group_Input::ask);
    DevicePages::install([this](Dialog_Base &dialog) {
        if (m_bTerminating)
            return -1;
        return m_dialogRunner ? m_dialogRunner(dialog) : dialog.exec();
    });
    registerAccountPages();
    deleteExpiredLogsAtStart();

    applyStyleSheet();
    registerPages();

    if (ending() || !login()) {
        *exitCode = ExitNormal;
        return false;
    }

    showMainWindow();
    return true;
}

void AppStartup::replayKeptLogRows()
{
    const QString path = LogSpillFile::pathFor(userDatabaseFileName());
    const KVLogWriter::Replay replay = KVLogWriter::instance()->replayKept(path);
    if (!replay.damage.isEmpty()) {
        tell(getText(TextKeptRowsDamaged)
                 .arg(QDir::toNativeSeparators(path), replay.damage)
                 .arg(replay.read)
                 .arg(QDir::toNativeSeparators(replay.keptAside)),
             true);
    }
    if (replay.waiting > 0)
        tell(getText(TextKeptRowsWait).arg(replay.waiting).arg(replay.refusal), true);
}

void AppStartup::readDefaultIni()
{
    m_pDefaultIni = InstallationIni::open();
    companyName() = m_pDefaultIni
                        ->value(QStringLiteral("function-customize/company_name"),
                                QStringLiteral("tarvelon"))
                        .toString();
    KVConfig *config = KVConfig::instance();
    const QString version =
        m_pDefaultIni->value(QStringLiteral("function-customize/version"), QStringLiteral("1.0.0"))
            .toString();
    const bool alarmSound =
        m_pDefaultIni->value(QStringLiteral("function-customize/AlarmSound"), false).toBool();
    config->setEdition(companyName(), version, alarmSound);
    // An installed client cannot write its program folder; crash reports then go to the data
    // folder's log folder, which the configuration has just made.
    MiniDumper::setFallbackFolder(QFile::encodeName(config->logDir()).constData());
    // An installation constant, never a value of the program itself.
    m_defaultSuperPassword = KVUser::defaultSuperPassword();
}

bool AppStartup::provision()
{
    const QString programDirectory = programDir();
    const QString backup = KVConfig::instance()->backupDir();
    const QString iniPath = userSettingsFileName();
    // This client holds the instance lock: an unfinished copy beside a file is a dead write's.
    removeInterruptedWrites();
    const ProvisioningResult settings = provisionUserSettingsFile(programDirectory, backup);
    // The settings choose the language, and the database step's notices are worded in it.
    loadLanguageFiles();
    showNotices(settings.notices, settings.ok);
    if (!settings.ok) {
        fail(QStringLiteral("Cannot create the settings file \"%1\" from \"%2\".")
                 .arg(iniPath, programDirectory + QStringLiteral("/default.ini")));
        return false;
    }
    // The installation constants stay in the program folder's "default.ini".
    dropInstallationSection();
    ProvisioningOptions options;
    options.busyLimitMs = m_databaseBusyLimitMs;
    options.progress = [this](const QString &text) { showProgress(text); };
    options.ask = [this](const QString &text) { return ask(text, TextContinueWithEmptyTables); };
    options.keepWaiting = [this](const QString &text) { return waitForDatabase(text); };
    const ProvisioningResult database = provisionUserDatabaseFile(programDirectory, backup,
                                                                  options);
    m_pProgressSplash.reset();
    m_pDatabaseWait.reset();
    showNotices(database.notices, database.ok);
    if (!database.ok) {
        fail(QStringLiteral("Cannot use the database \"%1\".").arg(userDatabaseFileName()));
        return false;
    }
    if (m_pApp->socketSquatted())
        tell(getText(TextSocketSquatted).arg(m_pApp->serverName()), true);
    // A damaged key is kept for the operator; a saved one may then take its place.
    const QString keptKey = KVSecretBox::setDamagedKeyAside();
    if (!keptKey.isEmpty())
        tell(getText(TextKeyKeptAside).arg(KVSecretBox::keyFile(), keptKey), true);
    // Device passwords restored with the database open only with the key they were sealed with.
    KVSecretBox::restoreKeyFromBackup(backup, userDatabaseFileName());
    KVConfig *config = KVConfig::instance();
    if (config->isBrenlow() || config->isCastrow()) {
        const QString target = userSettingsDir() + QLatin1Char('/')
                               + QLatin1String(UpdateConfigName);
        const QString source = programDirectory + QLatin1Char('/')
                               + QLatin1String(UpdateConfigName);
        if (!QFileInfo::exists(target) && !copyTemplate(source, target)) {
            tell(getText(TextUpdateConfigNotCopied).arg(source, target), false);
            return false;
        }
    }
    return true;
}

void AppStartup::showNotices(const QList<StartupNotice> &notices, bool continuing)
{
    for (const StartupNotice &notice : notices)
        tell(startupNoticeText(notice), continuing);
}

bool AppStartup::ask(const QString &text, int goOnTextId)
{
    qCWarning(lcApp).noquote() << "start-up asks:" << text;
    // Ending: the answer is to quit.
    if (ending())
        return false;
    if (m_questionRunner)
        return m_questionRunner(text);
    m_pProgressSplash.reset();
    QMessageBox box(QMessageBox::Warning, appName(), text);
    QPushButton *goOn = box.addButton(getText(goOnTextId), QMessageBox::AcceptRole);
    QPushButton *quit = box.addButton(getText(TextQuit), QMessageBox::RejectRole);
    box.setDefaultButton(quit);
    box.exec();
    const bool answer = box.clickedButton() == goOn;
    qCWarning(lcApp) << "the operator answered" << (answer ? "continue" : "quit");
    return answer;
}

bool AppStartup::ending() const
{
    return m_bTerminating || TerminationSignals::received();
}

bool AppStartup::waitForDatabase(const QString &text)
{
    if (ending())
        return false;
    if (m_databaseWaitRunner)
        return m_databaseWaitRunner(text);
    if (!m_pDatabaseWait) {
        m_pDatabaseWait = std::make_unique<QMessageBox>(QMessageBox::Information, appName(),
                                                        text);
        QPushButton *quit = m_pDatabaseWait->addButton(getText(TextQuit),
                                                       QMessageBox::RejectRole);
        QObject::connect(quit, &QPushButton::clicked, m_pDatabaseWait.get(),
                         [this] { m_bDatabaseWaitQuit = true; });
        // Closed by its title bar: the operator quits too.
        QObject::connect(m_pDatabaseWait.get(), &QDialog::rejected, m_pDatabaseWait.get(),
                         [this] { m_bDatabaseWaitQuit = true; });
        m_pDatabaseWait->setModal(false);
        m_pDatabaseWait->show();
    }
    QCoreApplication::processEvents();
    return !m_bDatabaseWaitQuit && !ending();
}

void AppStartup::showProgress(const QString &text)
{
    if (!m_pProgressSplash) {
        m_pProgressSplash = std::make_unique<KvSplashScreen>();
        m_pProgressSplash->setPixmap(QPixmap(iconPath(QStringLiteral("Start"))));
        m_pProgressSplash->show();
    }
    m_pProgressSplash->showMessage(text);
    QCoreApplication::processEvents();
}

void AppStartup::loadLanguageFiles()
{
    m_pTranslator = std::make_unique<QTranslator>();
    KVConfig *config = KVConfig::instance();
    const LanguageChoice choice =
        LanguageChoice::forCode(config->m_languageCurrent.uintValue(), *config);
    const QString base = QDir(programDir()).absolutePath();
    if (!choice.translationFile.isEmpty() && !m_pTranslator->load(base + choice.translationFile))
        qCDebug(lcApp) << "no Qt translation" << base + choice.translationFile;
    if (!choice.languageFile.isEmpty())
        loadLanguage(base + choice.languageFile);
    QCoreApplication::installTranslator(m_pTranslator.get());
}

void AppStartup::applyStyleSheet()
{
    if (!KVSkin::apply(m_pApp.get()))
        qCDebug(lcApp) << "style sheet not found; the client runs unstyled";
}

bool AppStartup::login()
{
    // A termination asked for between two dialogs refuses the next one unseen.
    auto runner = [this](Dialog_Base &dialog) {
        if (ending())
            return -1;
        return m_dialogRunner ? m_dialogRunner(dialog) : dialog.exec();
    };
    StartupLogin startupLogin(Model_ServiceLocator::getUsersModel(), KVConfig::instance(),
                              m_defaultSuperPassword, runner);
    // Another program taking the database now keeps the automatic login waiting, not lost.
    startupLogin.setDatabaseWait([this](const QString &text) { return waitForDatabase(text); });
    startupLogin.setDatabaseQuestion([this](const QString &text) {
        m_pDatabaseWait.reset();
        return ask(text, TextLogInByHand);
    });
    const bool loggedIn = startupLogin.run();
    m_pDatabaseWait.reset();
    return loggedIn && !ending();
}

void AppStartup::requestTermination()
{
    // The bound runs from the signal: every wait for another program's lock, those under way on
    // other threads included, ends by then (the close keeps this deadline, it never extends it).
    SqlConnection::limitLockWaits(SqlConnection::CloseLockWaitMs);
    m_bTerminating = true;
    if (m_pMainWindow)
        m_pMainWindow->setAskBeforeClose(false);
    // Any dialog open (a login, or the question before closing) is refused: the start-up
    // ends as after a refusal, and the main window's own close goes on without asking.
    // Refusing one may delete others (an alarm pop-up takes its video's PTZ dialog along).
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : std::as_const(windows)) {
        if (auto *dialog = qobject_cast<QDialog *>(w.data()); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (m_pMainWindow) {
        QPointer<Window_Main> window = m_pMainWindow.get();
        QTimer::singleShot(0, window, [window] {
            if (!window)
                return;
            window->close();
            // Closed, the loop ends even with another window still up (the start-up splash
            // while the signal came during the restore): nothing else would end it.
            if (!window->isVisible())
                QCoreApplication::exit(0);
        });
    }
}

void AppStartup::flushModels()
{
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel())
        groups->flush();
}

void AppStartup::showMainWindow()
{
    auto *splash = new KvSplashScreen();
    m_pRegistry->initModels();
    splash->setPixmap(QPixmap(iconPath(QStringLiteral("Start"))));
    splash->show();

    // Page kinds (KVPageRegistry), the unlock form and the cross-page actions (KVActionHooks)
    // are registered before this point: the control panel enables the tiles of the kinds
    // registered when the main window is built.
    m_pMainWindow = std::make_unique<Window_Main>();
    LocalRecordingSetup::start(m_pMainWindow.get());
    AlarmsSetup::start(m_pMainWindow.get());
    m_pApp->setMainWindow(m_pMainWindow.get());
    Model_ServiceLocator::setMainWindow(m_pMainWindow.get());
    m_pMainWindow->setObjectName(QStringLiteral("mainwindow"));
    m_pMainWindow->setWindowIcon(WindowIcon::icon());
    m_pMainWindow->setWindowTitle(appName());
    m_pMainWindow->show();

    splash->finish(m_pMainWindow.get());
    delete splash;
    qCDebug(lcApp) << "start-up: main window shown";
    // The restored cells reopen 600 ms after the window is built; a few seconds on, the burst
    // of start-up allocations is over. From then on the pages freed by stopped streams and
    // ended sessions go back to the system now and then, off the window's thread, so that a
    // client whose devices keep dropping keeps a flat footprint.
    StartupHeap::startHousekeeping(5000);

    // A super user's very first login opens the set-up wizard.
    DevicePages::openWizardOnFirstLogin(
        StartupLogin::isFirstSuperLogin(Model_ServiceLocator::getCurrentUser()),
        m_pMainWindow.get());
    m_pMainWindow->enableUpgradeListPopup();
    const KVConfig *config = KVConfig::instance();
    if (config->isBrenlow() || config->isCastrow())
        m_pMainWindow->startAppUpdateCheck();
}

void AppStartup::saveSettings()
{
    QString why;
    if (saveUserSettingsAtEnd(&why))
        return;
    // Logged with the drive's reason by the save; the operator reads it in the main window
    // while there is one, unless a signal ends the client (no one is there to answer).
    const QString path = QDir::toNativeSeparators(userSettingsFileName());
    const QString words = getText(TextSettingsNotSaved);
    const QString text = words.isEmpty() ? path + QStringLiteral(": ") + why
                                         : words.arg(path, why);
    qCWarning(lcApp).noquote() << "end notice:" << text;
    if (!m_pMainWindow || ending())
        return;
    if (m_noticeRunner)
        m_noticeRunner(text);
    else
        QMessageBox::warning(m_pMainWindow.get(), appName(), text);
}

void AppStartup::destroyMainWindow()
{
    // Tells the housekeeping to end and waits for nothing: a give-back under way finishes by
    // itself on the state it keeps for the process's life.
    StartupHeap::stopHousekeeping();
    if (m_pApp)
        m_pApp->setMainWindow(nullptr);
    m_pMainWindow.reset();
    // The window's workers were asked to end as it went; those still running (a recovery
    // between two files on a slow drive, a device call) are waited for here, before the
    // adapter, the models and the database they use go.
    WorkerThreadSet::joinLeftovers(LeftoverThreadTimeoutMs, LeftoverThreadGiveUpMs,
                                    ExitWorkerStuck);
}

void AppStartup::storeExitRecord()
{
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    m_bExitRecordConfirmed =
        ExitLogRecorder::store(user ? user->ID : 0, m_exitRecordTimeoutMs);
}

void AppStartup::releaseAdapter()
{
    if (m_bAdapterStarted) {
        // Whatever way the event loop ended, no alarm stream or file outlives the adapter.
        KVTreeServices::closeLinkage();
        // Streams of cells closed just before the end are still waiting for the event loop.
        PreviewStreamCloser::flush();
        QKVAdapterRelease();
        m_bAdapterStarted = false;
    }
}

void AppStartup::unloadLanguageTexts()
{
    // Does nothing when no table was loaded, so every way out may call it.
    unloadLanguage();
}

QString AppStartup::installerUrl() const
{
    return KVConfig::instance()->m_installerUrl;
}

void AppStartup::backupForInstaller()
{
    // Failures here are not reported: the next start simply finds nothing to merge.
    ShutdownSequence::backupUserFiles(userSettingsFileName(), userDatabaseFileName(),
                                      KVConfig::instance()->backupDir(), KVSecretBox::keyFile());
}

void AppStartup::openInstaller(const QString &url)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(installerPath(url)));
}

void AppStartup::destroyLocalObjects()
{
    // The style sheet goes with the application object that holds it.
    releaseObjects();
}
