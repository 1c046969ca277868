/*
 * Serves one HTTP request per connection and then closes it. incomingConnection() gives each
 * client a socket and a time limit, waits until the headers are complete or too large, and sends
 * what answer() makes of the request and the device's languages at that moment. Timer and handlers
 * are tied to the socket, so deleting it ends them all.
 */
#include "KVSimWebPage.h"

#include "KVSimFleet.h"

#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamWriter>

namespace {

// A client that never finishes its request does not keep its socket for ever.
constexpr int kRequestTimeoutMs = 5000;

QByteArray response(const QByteArray& status, const QByteArray& type, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type
           + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

} // namespace

KVSimWebPage::KVSimWebPage(const QString& deviceName, QObject* parent)
    : QTcpServer(parent), m_deviceName(deviceName)
{
}

QByteArray KVSimWebPage::body(const QString& languages)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mediaport"));
    w.writeTextElement(QStringLiteral("langstrs"), languages);
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

QByteArray KVSimWebPage::answer(const QByteArray& request, const QString& languages)
{
    // value() gives an empty string for a missing word, so a malformed line falls through to the
    // 405 or 404 reply instead of reading out of range. "GET /a?b=1 HTTP/1.1" gives the path "/a".
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray path = line.value(1).split('?').value(0);
    if (line.value(0) != "GET")
        return response("405 Method Not Allowed", "text/plain", "GET only\n");
    if (path != "/cgi-bin/mediaport.cgi" || languages.isEmpty())
        return response("404 Not Found", "text/plain", "not found\n");
    return response("200 OK", "text/xml", body(languages));
}

void KVSimWebPage::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // A child of the socket, so it cannot fire after the socket is gone. It is not restarted when
    // data arrives: the limit covers the whole connection.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, &QTcpSocket::abort);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
    const QString name = m_deviceName;
    // Peeking one byte beyond the limit is enough to tell a request of exactly 8192 bytes from a
    // larger one.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, name] {
        // The request so far stays in the socket's buffer until its headers are complete.
        const QByteArray request = socket->peek(kMaxRequestBytes + 1);
        QByteArray reply;
        if (request.size() > kMaxRequestBytes)
            reply = response("413 Request Too Large", "text/plain", "too large\n");
        else if (request.contains("\r\n\r\n"))
            reply = answer(request, KVSimFleet::instance()->device(name).webLanguages);
        else
            return;
        // Disconnected first, so that bytes arriving later cannot cause a second reply.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->readAll();
        socket->write(reply);
        // Closes only after the pending reply has been written, unlike abort().
        socket->disconnectFromHost();
    });
    timer->start(kRequestTimeoutMs);
}
