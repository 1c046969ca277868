#include "CSingleApp.h"

#include "VexaLog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QSettings>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QTextStream>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

QString CSingleApp::instanceKey(const QString &runtimeDir, const QString &programName,
                                const QString &settingsFolder, uint userId)
{
    // Scoped to the user and to the settings folder: two users, or one user with two
    // profiles (another company name or configuration root), never meet here.
    const QByteArray folderHash =
        QCryptographicHash::hash(QDir::cleanPath(settingsFolder).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(runtimeDir).filePath(QStringLiteral("%1-%2-%3")
                                         .arg(programName)
                                         .arg(userId)
                                         .arg(QString::fromLatin1(folderHash)));
}

QString CSingleApp::runtimeDirectory()
{
    // Read directly: asking QStandardPaths would print a warning when the session has none.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

QString CSingleApp::settingsFolderFor(const QString &programDirectory, const QString &appName)
{
    // The folder start-up will use: the company name of the installation's "default.ini" is
    // its organisation, read here already because the guard comes first.
    const QSettings installation(programDirectory + QStringLiteral("/default.ini"),
                                 QSettings::IniFormat);
    const QString company = installation
                                .value(QStringLiteral("function-customize/company_name"),
                                       QStringLiteral("tarvelon"))
                                .toString();
    const QSettings user(QSettings::IniFormat, QSettings::UserScope, company,
                         appName + QLatin1Char('/') + appName.toLower());
    return QFileInfo(user.fileName()).absolutePath();
}

CSingleApp::CSingleApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString path = applicationFilePath();
    const QString programName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    m_serverName = instanceKey(runtimeDirectory(), programName,
                               settingsFolderFor(applicationDirPath(),
                                                 QFileInfo(path).completeBaseName()),
                               uint(::getuid()));

    QLocalSocket probe;
    probe.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (probe.waitForConnected(500)) {
        m_bRunning = true;
        probe.close();
        return;
    }

    m_pServer = new QLocalServer(this);
    connect(m_pServer, &QLocalServer::newConnection, this, &CSingleApp::newLocalSocketConnection);
    bool listening = m_pServer->listen(m_serverName);
    if (!listening && m_pServer->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered above, so the entry is what a crashed instance left behind.
        removeStaleSocket(m_serverName);
        listening = m_pServer->listen(m_serverName);
    }
    if (listening)
        qCDebug(lcApp) << "single instance: listening as" << m_serverName;
    else
        qCWarning(lcApp) << "single instance: cannot listen on" << m_serverName
                         << m_pServer->errorString();
}

CSingleApp::~CSingleApp() = default;

void CSingleApp::setMainWindow(QWidget *window)
{
    m_pMainWindow = window;
}

void CSingleApp::bringToFront(QWidget *window)
{
    if (!window)
        return;
    // Restore first: leaving the minimised state would otherwise put back the old position.
    window->showNormal();
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desk = screen->geometry();
        window->move(desk.x() + (desk.width() - window->width()) / 2,
                     desk.y() + (desk.height() - window->height()) / 2);
    }
    window->activateWindow();
    window->raise();
    // The only trace of a second start, which itself ends silently.
    qCDebug(lcApp) << "single instance: another start brought" << window->objectName()
                   << "forward";
}

bool CSingleApp::removeStaleSocket(const QString &fullServerName)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(fullServerName);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISSOCK(st.st_mode)) {
        qCDebug(lcApp) << "single instance: not removing" << fullServerName << "(not a socket)";
        return false;
    }
    return QLocalServer::removeServer(fullServerName);
}

void CSingleApp::newLocalSocketConnection()
{
    if (!m_pServer)
        return;
    QLocalSocket *socket = m_pServer->nextPendingConnection();
    if (!socket)
        return;
    // Nothing is exchanged: the connection itself is the request to come forward.
    delete socket;
    if (m_pMainWindow) {
        bringToFront(m_pMainWindow);
        return;
    }
    // Before the main window (the login, registration or password dialog) the dialog that is
    // showing comes forward, so that a second start is never without a visible answer.
    if (QWidget *dialog = visibleDialog())
        raiseDialog(dialog);
}

QWidget *CSingleApp::visibleDialog()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

void CSingleApp::raiseDialog(QWidget *dialog)
{
    if (dialog->isMinimized())
        dialog->showNormal();
    dialog->raise();
    dialog->activateWindow();
    qCDebug(lcApp) << "single instance: another start brought" << dialog->windowTitle()
                   << "forward";
}

void CSingleApp::SendFileName(QString &fileName)
{
    if (!m_pServer || !m_pKeptSocket)
        return;
    QTextStream stream(m_pKeptSocket);
    stream << fileName;
    stream.flush();
    m_pKeptSocket->waitForBytesWritten(30000);
}
