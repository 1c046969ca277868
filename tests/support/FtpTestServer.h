#pragma once

// A throw-away FTP server on loopback (pyftpdlib, which `make deps` installs) serving one
// folder to one account, optionally throttled so that a download lasts long enough to watch.

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class FtpTestServer
{
public:
    static constexpr const char* kUser = "fw";
    static constexpr const char* kPassword = "fw-Secret-77";

    ~FtpTestServer() { stop(); }

    // Serves `root`; `bytesPerSecond` 0 = as fast as loopback goes. False when it never
    // listened.
    bool start(const QString& root, int bytesPerSecond = 0)
    {
        stop();
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            m_port = probe.serverPort();
        }
        static const char script[] = R"(
import logging, sys
logging.basicConfig(level=logging.WARNING)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
auth = DummyAuthorizer()
auth.add_user(sys.argv[3], sys.argv[4], sys.argv[2], perm='elr')
handler = FTPHandler
handler.authorizer = auth
if int(sys.argv[5]):
    dtp = ThrottledDTPHandler
    dtp.write_limit = int(sys.argv[5])
    handler.dtp_handler = dtp
FTPServer(('127.0.0.1', int(sys.argv[1])), handler).serve_forever()
)";
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QString::fromLatin1(script),
                        QString::number(m_port), root, QString::fromLatin1(kUser),
                        QString::fromLatin1(kPassword), QString::number(bytesPerSecond)});
        if (!m_server.waitForStarted())
            return false;
        const quint16 port = m_port;
        return QTest::qWaitFor(
            [this, port] {
                if (m_server.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return socket.waitForConnected(200);
            },
            kTestWaitMs)
            && m_server.state() == QProcess::Running;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished();
    }

    quint16 port() const { return m_port; }

    // The URL of a file in the served folder, with the account in it.
    QString url(const QString& file) const
    {
        return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4")
            .arg(QLatin1String(kUser), QLatin1String(kPassword))
            .arg(m_port)
            .arg(file);
    }

private:
    QProcess m_server;
    quint16 m_port = 0;
};
