#include "CSingleApp.h"

#include "InstallationIni.h"
#include "KVFileDoor.h"
#include "InstanceLock.h"
#include "OwnerOnlyFolder.h"
#include "RemoveOwnFile.h"
#include "WholeFileWriter.h"
#include "UserSettings.h"
#include "VexaLog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDialog>
#include <QDir>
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
    const auto installation = InstallationIni::open(programDirectory);
    const QString company = installation
                                ->value(QStringLiteral("function-customize/company_name"),
                                        QStringLiteral("tarvelon"))
                                .toString();
    // Worked out without opening the user's settings, which start-up looks at first.
    return QFileInfo(userIniFileFor(company, appName + QLatin1Char('/') + appName.toLower()))
        .absolutePath();
}

QString CSingleApp::socketNoteName(const QString &settingsFolder, const QString &programName)
{
    return QDir(settingsFolder).filePath(programName + QStringLiteral(".instance"));
}

bool CSingleApp::isOwnSocket(const QString &fullServerName)
{
    struct stat st;
    return ::lstat(QFile::encodeName(fullServerName).constData(), &st) == 0
        && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

CSingleApp::CSingleApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString path = applicationFilePath();
    const QString programName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString settingsFolder =
        settingsFolderFor(applicationDirPath(), QFileInfo(path).completeBaseName());
    m_serverName = instanceKey(runtimeDirectory(), programName, settingsFolder,
                               uint(::getuid()));
    const QString noteFile = socketNoteName(settingsFolder, programName);

    // One client a profile: the lock is on the folder of the settings and the database it
    // guards, so a desktop and an ssh session of the same user (two runtime folders) meet here.
    ownerOnlyFolder(settingsFolder);
    m_pLock = std::make_unique<InstanceLock>(settingsFolder);
    switch (m_pLock->state()) {
    case InstanceLock::State::Taken:
        break;
    case InstanceLock::State::Held:
        m_bRunning = true;
        m_bRaised = askRunningToComeForward(noteFile);
        qCDebug(lcApp) << "single instance: another client holds the lock on" << settingsFolder
                       << (m_bRaised ? "and was asked to come forward"
                                     : "and could not be reached");
        return;
    case InstanceLock::State::Refused:
        // Nothing else keeps a second client out; start-up says what is wrong with the folder
        // itself when it reads the settings.
        qCWarning(lcApp).noquote() << "single instance: no lock could be taken on"
                                   << settingsFolder << "(" + m_pLock->reason() + "):"
                                   << "a second client of this profile is not kept out";
        break;
    }
    listen(noteFile);
}

bool CSingleApp::askRunningToComeForward(const QString &noteFile) const
{
    // The note is ours (owner-only, in the settings folder); the socket it names is used only
    // when it is a socket of this user, never a name someone else took. A client that could not
    // write its note (a read-only drive) listens where this start would: that name is tried next.
    const QFileInfo note(noteFile);
    QString named;
    if (note.isFile() && note.size() <= 4096) {
        QFile f(noteFile);
        if (f.open(QIODevice::ReadOnly))
            named = QString::fromUtf8(f.read(4096)).trimmed();
    }
    if (!named.isEmpty() && named != m_serverName) {
        if (isOwnSocket(named) && comesForward(named))
            return true;
        if (!isOwnSocket(named))
            qCWarning(lcApp) << "single instance: the running client's socket is not usable:"
                             << named;
    }
    return isOwnSocket(m_serverName) && comesForward(m_serverName);
}

bool CSingleApp::comesForward(const QString &socketName)
{
    QLocalSocket probe;
    probe.connectToServer(socketName, QIODevice::ReadWrite);
    if (!probe.waitForConnected(500))
        return false;
    probe.close();
    return true;
}

void CSingleApp::listen(const QString &noteFile)
{
    m_pServer = new QLocalServer(this);
    // Only this user may connect; a connection does nothing but bring the window forward.
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &CSingleApp::newLocalSocketConnection);
    // Looked at before listening: the toolkit would rename its socket over whatever holds the
    // name. This process holds the lock, so a socket of this user there is what a crashed
    // instance left; anything else is someone else's and stays untouched.
    struct stat st;
    bool listening = false;
    if (::lstat(QFile::encodeName(m_serverName).constData(), &st) == 0) {
        if (isOwnSocket(m_serverName)) {
            removeStaleSocket(m_serverName);
        } else {
            m_bSquatted = true;
            qCWarning(lcApp) << "single instance: the socket name" << m_serverName
                             << "is taken by another user; it is not used";
        }
    }
    if (!m_bSquatted)
        listening = m_pServer->listen(m_serverName);
    if (!listening) {
        if (!m_bSquatted)
            qCWarning(lcApp) << "single instance: cannot listen on" << m_serverName
                             << m_pServer->errorString();
        delete m_pServer;
        m_pServer = nullptr;
        QFile::remove(noteFile);
        return;
    }
    qCDebug(lcApp) << "single instance: listening as" << m_pServer->fullServerName();
    QString error;
    if (WholeFileWriter::writeFile(noteFile, m_pServer->fullServerName().toUtf8() + '\n', &error,
                                   QFile::ReadOwner | QFile::WriteOwner))
        m_noteFile = noteFile;
    else
        qCWarning(lcApp) << "single instance: cannot write" << noteFile << error;
}

CSingleApp::~CSingleApp()
{
    if (m_pServer) {
        // The toolkit removes its socket as it closes and keeps a refusal to itself: what it
        // left is removed here, and a refusal of that is said with the drive's reason.
        const QString socket = m_pServer->fullServerName();
        m_pServer->close();
        if (isOwnSocket(socket)) {
            qCWarning(lcApp) << "single instance: the socket" << socket
                             << "was not removed as the server closed";
            removeOwnFile(socket, "the single instance's socket");
        }
    }
    if (!m_noteFile.isEmpty())
        removeOwnFile(m_noteFile, "the note of the single instance's socket");
    // The lock on the settings folder goes with its descriptor: nothing to remove.
    m_pLock.reset();
}

void CSingleApp::setMainWindow(QWidget *window)
{
    m_pMainWindow = window;
}

void CSingleApp::bringToFront(QWidget *window)
{
    if (!window)
        return;
    const Qt::WindowStates state = window->windowState();
    // Maximised and full screen are what the operator made of the window: a second start only
    // undoes minimising, back to the state the window had before it.
    if (state & Qt::WindowMinimized)
        window->setWindowState(state & ~Qt::WindowMinimized);
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect desk = screen->geometry();
            window->move(desk.x() + (desk.width() - window->width()) / 2,
                         desk.y() + (desk.height() - window->height()) / 2);
        }
    }
    window->show();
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
