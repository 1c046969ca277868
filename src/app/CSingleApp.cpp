#include "CSingleApp.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QTextStream>
#include <QWidget>

#include <sys/stat.h>

CSingleApp::CSingleApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString path = applicationFilePath();
    m_serverName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);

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
        QString fullName = m_serverName;
        if (!QFileInfo(fullName).isAbsolute())
            fullName = QDir::tempPath() + QLatin1Char('/') + m_serverName;
        removeStaleSocket(fullName);
        listening = m_pServer->listen(m_serverName);
    }
    if (!listening)
        qDebug() << "single instance: cannot listen on" << m_serverName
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
    qDebug() << "single instance: another start brought" << window->objectName() << "forward";
}

bool CSingleApp::removeStaleSocket(const QString &fullServerName)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(fullServerName);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISSOCK(st.st_mode)) {
        qDebug() << "single instance: not removing" << fullServerName << "(not a socket)";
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
    if (m_pMainWindow)
        bringToFront(m_pMainWindow);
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
