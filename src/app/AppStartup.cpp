#include "AppStartup.h"

#include "AppNames.h"
#include "CSingleApp.h"
#include "ExitLogRecorder.h"
#include "KVConfig.h"
#include "KVLogTimer.h"
#include "KVUser.h"
#include "KvProxyStyle.h"
#include "KvSplashScreen.h"
#include "LanguageChoice.h"
#include "LanguageTable.h"
#include "KVRegistryNotices.h"
#include "Model_ServiceLocator.h"
#include "Widget_Device_Group_Input.h"
#include "AccountRegistration.h"
#include "QKVAdapter.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "Window_Main.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QTranslator>
#include <QUrl>

#include <cstdio>

namespace {
const char *const UpdateConfigName = "VexaUpdateCfg.ini";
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
    m_pRegistry.reset();
    if (m_pTranslator && m_pApp)
        QCoreApplication::removeTranslator(m_pTranslator.get());
    m_pTranslator.reset();
    m_pDefaultIni.reset();
    m_pApp.reset();
}

void AppStartup::fail(const QString &message)
{
    // No window can be trusted this early; the error output is the report.
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
}

int AppStartup::run()
{
    int exitCode = ExitNormal;
    if (!startUp(&exitCode))
        return endEarly(exitCode);
    return shutDown(m_pApp->exec());
}

int AppStartup::endEarly(int exitCode)
{
    unloadLanguageTexts();
    releaseObjects();
    return exitCode;
}

bool AppStartup::startUp(int *exitCode)
{
    m_pApp = std::make_unique<CSingleApp>(m_argc, m_argv);
    if (m_pApp->isRunning()) {
        // The other instance has been asked to come forward by the probe itself.
        *exitCode = ExitNormal;
        return false;
    }

    const QString programDirectory = m_programDirectory.isEmpty()
                                         ? QCoreApplication::applicationDirPath()
                                         : m_programDirectory;
    QCoreApplication::addLibraryPath(programDirectory + QStringLiteral("/plugins"));
    QApplication::setStyle(new KvProxyStyle);

    initAppNames(QCoreApplication::applicationFilePath(), programDirectory);
    readDefaultIni();

    if (!provision()) {
        *exitCode = ExitProvisioningFailed;
        return false;
    }

    loadLanguageFiles();

    QKVAdapterInit();
    if (KVConfig::instance()->isHavisk())
        QKVAdapterSetEncription(0, 1);
    m_bAdapterStarted = true;

    m_pRegistry = std::make_unique<Model_ServiceLocator>();
    m_pRegistry->initBaseModels();
    KVRegistryNotices::setNameHandler(&Widget_Device_Group_Input::ask);
    registerAccountPages();
    deleteExpiredLogs();

    applyStyleSheet();

    if (!login()) {
        *exitCode = ExitNormal;
        return false;
    }

    showMainWindow();
    return true;
}

void AppStartup::readDefaultIni()
{
    const QString path = programDir() + QStringLiteral("/default.ini");
    m_pDefaultIni = std::make_unique<QSettings>(path, QSettings::IniFormat);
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
    // An installation constant, never a value of the program itself.
    m_defaultSuperPassword = KVUser::defaultSuperPassword();
}

bool AppStartup::provision()
{
    const QString programDirectory = programDir();
    const QString backup = KVConfig::instance()->backupDir();
    const QString iniPath = userSettingsFileName();
    if (!provisionUserSettings(programDirectory, backup)) {
        fail(QStringLiteral("Cannot create the settings file \"%1\" from \"%2\".")
                 .arg(iniPath, programDirectory + QStringLiteral("/default.ini")));
        return false;
    }
    const QString dbPath = userDatabaseFileName();
    if (!provisionUserDatabase(programDirectory, backup)) {
        const QString templateDb = programDirectory + QStringLiteral("/default.db");
        fail(QFileInfo::exists(templateDb)
                 ? QStringLiteral("Cannot create the database \"%1\" from \"%2\".")
                       .arg(dbPath, templateDb)
                 : QStringLiteral("Cannot create the database \"%1\": the template \"%2\" is "
                                  "missing.")
                       .arg(dbPath, templateDb));
        return false;
    }
    KVConfig *config = KVConfig::instance();
    if (config->isBrenlow() || config->isCastrow()) {
        const QString target = userSettingsDir() + QLatin1Char('/')
                               + QLatin1String(UpdateConfigName);
        const QString source = programDirectory + QLatin1Char('/')
                               + QLatin1String(UpdateConfigName);
        if (!QFileInfo::exists(target) && !copyTemplate(source, target)) {
            fail(QStringLiteral("Cannot copy the update configuration \"%1\" to \"%2\".")
                     .arg(source, target));
            return false;
        }
    }
    return true;
}

void AppStartup::loadLanguageFiles()
{
    m_pTranslator = std::make_unique<QTranslator>();
    KVConfig *config = KVConfig::instance();
    const LanguageChoice choice =
        LanguageChoice::forCode(config->m_languageCurrent.uintValue(), *config);
    const QString base = QDir(programDir()).absolutePath();
    if (!choice.translationFile.isEmpty() && !m_pTranslator->load(base + choice.translationFile))
        qDebug() << "no Qt translation" << base + choice.translationFile;
    if (!choice.languageFile.isEmpty())
        loadLanguage(base + choice.languageFile);
    QCoreApplication::installTranslator(m_pTranslator.get());
}

void AppStartup::applyStyleSheet()
{
    QFile sheet(QStringLiteral(":/qss/res/gray1/Tarvelon_gray1.qss"));
    QString styleSheet;
    if (sheet.open(QIODevice::ReadOnly))
        styleSheet = QString::fromUtf8(sheet.readAll());
    else
        qDebug() << "style sheet not found; the client runs unstyled";
    m_pApp->setStyleSheet(styleSheet);
}

bool AppStartup::login()
{
    StartupLogin startupLogin(Model_ServiceLocator::getUsersModel(), KVConfig::instance(),
                              m_defaultSuperPassword, m_dialogRunner);
    return startupLogin.run();
}

void AppStartup::showMainWindow()
{
    auto *splash = new KvSplashScreen();
    m_pRegistry->initModels();
    splash->setPixmap(QPixmap(iconPath(QStringLiteral("Start"))));
    splash->show();

    m_pMainWindow = std::make_unique<Window_Main>();
    m_pApp->setMainWindow(m_pMainWindow.get());
    Model_ServiceLocator::setMainWindow(m_pMainWindow.get());
    m_pMainWindow->setObjectName(QStringLiteral("mainwindow"));
    m_pMainWindow->setWindowIcon(QIcon(windowIconPath()));
    m_pMainWindow->setWindowTitle(appName());
    m_pMainWindow->show();

    splash->finish(m_pMainWindow.get());
    delete splash;
    qDebug() << "start-up: main window shown";
}

void AppStartup::destroyMainWindow()
{
    if (m_pApp)
        m_pApp->setMainWindow(nullptr);
    m_pMainWindow.reset();
}

void AppStartup::storeExitRecord()
{
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    ExitLogRecorder::store(user ? user->ID : 0, ExitRecordTimeoutMs);
}

void AppStartup::releaseAdapter()
{
    if (m_bAdapterStarted) {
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
                                      KVConfig::instance()->backupDir());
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
