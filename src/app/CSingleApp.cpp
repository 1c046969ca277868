#include "CSingleApp.h"

#include "InstallationIni.h"
#include "KVFileDoor.h"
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
#include <QLockFile>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>
#include <QWidget>

#include <cerrno>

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

QString CSingleApp::lockFileName(const QString &settingsFolder, const QString &programName)
{
    return QDir(settingsFolder).filePath(programName + QStringLiteral(".lock"));
}

QString CSingleApp::socketNoteName(const QString &settingsFolder, const QString &programName)
{
    return QDir(settingsFolder).filePath(programName + QStringLiteral(".instance"));
}

namespace {

// The toolkit syncs a lock it took and keeps a refusal to itself; the error number its sync left
// is the only trace. A lock not on the disk would be found unreadable after a power cut, and
// such a lock never counts as stale, so the refusal is said.
void sayRefusedLockSync(const QString &lockPath)
{
    const int error = errno;
    if (error == EIO || error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS)
        qCWarning(lcApp).noquote() << "single instance: the lock" << lockPath
                                   << "may not be on the disk; its sync was refused:"
                                   << KVFileDoor::reasonText(error);
}

} // namespace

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

    // One client a profile: the lock lies beside the settings and the database it guards, so
    // a desktop and an ssh session of the same user (two runtime folders) meet here.
    ownerOnlyFolder(settingsFolder);
    const QString lockPath = lockFileName(settingsFolder, programName);
    m_pLock = std::make_unique<QLockFile>(lockPath);
    // Stale only when its process is gone, however long a client runs.
    m_pLock->setStaleLockTime(0);
    m_noteFileToWrite = noteFile;
    errno = 0;
    if (m_pLock->tryLock(0)) {
        sayRefusedLockSync(lockPath);
        QFile::setPermissions(lockPath, QFile::ReadOwner | QFile::WriteOwner);
    } else if (m_pLock->error() == QLockFile::LockFailedError) {
        m_bRunning = true;
        qint64 pid = 0;
        QString host;
        QString app;
        if (m_pLock->getLockInfo(&pid, &host, &app) && !host.isEmpty()
            && host != QSysInfo::machineHostName()) {
            // Its socket, if any, is on the other computer: nothing here can raise it.
            m_foreignHost = host;
            m_foreignPid = pid;
            qCWarning(lcApp) << "single instance: the lock" << lockPath << "was written on"
                             << host << "by process" << pid;
            return;
        }
        m_bRaised = askRunningToComeForward(noteFile);
        return;
    } else {
        // The settings folder cannot be written; start-up reports that itself.
        qCWarning(lcApp) << "single instance: cannot take the lock" << lockPath;
    }
    listen(noteFile);
}

QString CSingleApp::lockFilePath() const
{
    return m_pLock ? m_pLock->fileName() : QString();
}

bool CSingleApp::takeOverLock()
{
    if (!m_pLock || m_foreignHost.isEmpty())
        return false;
    bool taken = m_pLock->removeStaleLockFile();
    if (taken) {
        errno = 0;
        taken = m_pLock->tryLock(0);
    }
    if (!taken) {
        qCWarning(lcApp) << "single instance: the lock" << m_pLock->fileName()
                         << "cannot be taken over";
        return false;
    }
    sayRefusedLockSync(m_pLock->fileName());
    QFile::setPermissions(m_pLock->fileName(), QFile::ReadOwner | QFile::WriteOwner);
    qCWarning(lcApp) << "single instance: took over the lock of" << m_foreignHost;
    m_foreignHost.clear();
    m_foreignPid = 0;
    m_bRunning = false;
    listen(m_noteFileToWrite);
    return true;
}

bool CSingleApp::askRunningToComeForward(const QString &noteFile)
{
    // The note is ours (owner-only, in the settings folder); the socket it names is used only
    // when it is a socket of this user, never a name someone else took.
    const QFileInfo note(noteFile);
    if (!note.isFile() || note.size() > 4096)
        return false;
    QFile f(noteFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString name = QString::fromUtf8(f.read(4096)).trimmed();
    if (name.isEmpty() || !isOwnSocket(name)) {
        qCWarning(lcApp) << "single instance: the running client's socket is not usable:" << name;
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(name, QIODevice::ReadWrite);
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
    if (m_pLock && m_pLock->isLocked()) {
        // As the socket: the toolkit's removal of the lock it took says nothing when refused.
        const QString lock = m_pLock->fileName();
        m_pLock->unlock();
        QFile left(lock);
        qint64 pid = 0;
        QString host;
        QString app;
        // Only while it still names this process: never a lock another start took since.
        if (left.exists() && m_pLock->getLockInfo(&pid, &host, &app)
            && pid == QCoreApplication::applicationPid()
            && host == QSysInfo::machineHostName()) {
            qCWarning(lcApp) << "single instance: the lock" << lock
                             << "was not removed as it was let go";
            removeOwnFile(lock, "the single instance's lock");
        }
    }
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
