#pragma once

#include <QString>
#include <QTcpServer>

// The small web page a simulated device serves on a loopback port: the client reads the
// device's languages (and storage page) from "/cgi-bin/mediaport.cgi" after login. The page
// answers from the fleet's current profile of the device, so a test may change it between
// logins.
class KVSimWebPage : public QTcpServer
{
    Q_OBJECT

public:
    explicit KVSimWebPage(const QString& deviceName, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // The XML body of the page for a device naming these languages (escaped as XML text).
    static QByteArray body(const QString& languages);
    // The whole HTTP answer to one request (its first line and headers as received).
    static QByteArray answer(const QByteArray& request, const QString& languages);

    // A request larger than this is answered with an error and the connection closed.
    static constexpr int kMaxRequestBytes = 8192;

    QString m_deviceName;
};
