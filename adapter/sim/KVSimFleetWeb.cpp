#include "KVSimFleet.h"
#include "KVSimWebPage.h"

#include <QHostAddress>
#include <QtDebug>

quint32 KVSimFleet::webPortOf(KVSimDevice* d)
{
    // A page on another machine's address would send the client's request onto the network;
    // a device without a page reports its port as it is (a test may serve it).
    if (d->webLanguages.isEmpty() || !d->onLoopback())
        return d->reportedWebPort();
    QPointer<KVSimWebPage>& page = m_webPages[d->name];
    if (page && (d->httpPort == 0 || page->serverPort() == d->httpPort)) {
        d->httpPort = page->serverPort();
        return d->reportedWebPort();
    }
    // First read, or a network change moved the port: serve the page where the device says,
    // or on a free port when that one is taken (by this page's predecessor, not yet closed).
    const QHostAddress at = QHostAddress(d->address).isLoopback() ? QHostAddress(d->address)
                                                                  : QHostAddress::LocalHost;
    auto* served = new KVSimWebPage(d->name);
    if (!served->listen(at, d->httpPort) && !served->listen(at, 0)) {
        qWarning().noquote() << "Simulated device" << d->name << "cannot serve its web page:"
                             << served->errorString();
        delete served;
        return d->reportedWebPort();
    }
    if (page)
        page->deleteLater();
    page = served;
    d->httpPort = served->serverPort();
    return d->reportedWebPort();
}

void KVSimFleet::closeWebPages()
{
    for (const QPointer<KVSimWebPage>& page : std::as_const(m_webPages)) {
        if (page)
            page->deleteLater();
    }
    m_webPages.clear();
}
