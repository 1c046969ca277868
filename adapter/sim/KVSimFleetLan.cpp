/*
 * Answers a LAN search with a timed series of events and applies network changes to simulated
 * devices. searchDevices gathers the records under the mutex and schedules searchStep, which
 * delivers one event per run and schedules its own next run until the list is used up. A shared
 * token ties the steps to their search: a new search or stopSearch marks it dead, and the pending
 * step then returns without delivering. setNewDevInfo changes m_devices at once under the same
 * mutex, while a running search keeps the records it started with.
 */
#include "KVSimFleet.h"
#include "KVSimBytes.h"

#include "KVSdkEvent.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <QtDebug>

#include <cstring>


using namespace KVSimBytes;

// LAN search and network change
// ---------------------------------------------------------------------------------------

int KVSimFleet::searchDevices(int parameter, const LanSearchRequest* request)
{
    QMutexLocker lock(&m_mutex);
    const QString args = QStringLiteral("parameter %1 receiver %2")
                             .arg(parameter).arg(hex(request ? request->receiver : nullptr));
    // A bad call is journaled too, but leaves before takeFault is asked.
    if (!m_running || !request || !request->receiver) {
        journalLocked(QStringLiteral("SearchDev"), QString(), args, KV_ERR_PARAM);
        return KV_ERR_PARAM;
    }
    Fault f;
    if (takeFault(QStringLiteral("SearchDev"), QString(), -1, &f)) {
        journalLocked(QStringLiteral("SearchDev"), QString(), args, f.result);
        return f.result;
    }
    // The pending step of an earlier search finds its token dead, so that search gets no end
    // event.
    if (m_searchToken)
        m_searchToken->alive = false;
    m_searchToken = std::make_shared<KVSimToken>();
    // Receiver and user are taken out here because the steps run after this call has returned and
    // do not touch the request.
    const Target target(request->receiver, request->user);
    QList<LanSearchResult> list;
    for (const KVSimDevice& d : std::as_const(m_devices)) {
        if (d.lanPresent)
            list.append(d.lanRecord());
    }
    list += m_extraLan;
    const KVSimTokenPtr token = m_searchToken;
    schedule(m_controls.searchInterval, [=]() { searchStep(token, target, list, 0); });
    journalLocked(QStringLiteral("SearchDev"), QString(), args, 0);
    return 0;
}

// With two records, k = 0 and 1 deliver them and k = 2 delivers the end, three search intervals
// after the call. An empty list gives the end event on the first step.
void KVSimFleet::searchStep(KVSimTokenPtr token, Target target, QList<LanSearchResult> list,
                            int k)
{
    if (!token->alive)
        return;
    // One result per device, then a result without data at the end of the search.
    const bool end = k >= list.size();
    auto* event = new KVSdkEvent(KVSdkEvent::LanSearch, 0, target.user,
                                 end ? QByteArray() : bytesOf(list[k]), end);
    deliver({token}, target, event);
    if (end)
        return;
    // Taken only now, so deliver ran without the mutex; schedule is called with it held, as in
    // searchDevices.
    QMutexLocker lock(&m_mutex);
    schedule(m_controls.searchInterval, [=]() { searchStep(token, target, list, k + 1); });
}

// No end event follows a stop, and with no search running the call still returns 0.
int KVSimFleet::stopSearch(int parameter)
{
    QMutexLocker lock(&m_mutex);
    if (m_searchToken) {
        m_searchToken->alive = false;
        m_searchToken.reset();
    }
    journalLocked(QStringLiteral("StopSearch"), QString(),
                  QStringLiteral("parameter %1").arg(parameter), 0);
    return 0;
}

int KVSimFleet::setNewDevInfo(const DeviceNetworkInfo* info)
{
    QMutexLocker lock(&m_mutex);
    auto dotted = [](const quint8* ip) {
        return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
    };
    KVSimDevice* d = nullptr;
    int result = 0;
    QString args = QStringLiteral("null");
    if (info) {
        const QString mac = QString::fromLatin1(textField(info->mac, sizeof(info->mac)));
        const QString oldIp = dotted(info->oldIp);
        // The password is left out of the journal text.
        args = QStringLiteral("tag %1 user %2 mac %3 old %4 new %5 ports %6/%7")
                   .arg(QString::fromLatin1(textField(info->tag, sizeof(info->tag))))
                   .arg(QString::fromUtf8(textField(info->user, sizeof(info->user))))
                   .arg(mac, oldIp, dotted(info->newIp))
                   .arg(info->mediaPort).arg(info->webPort);
        for (KVSimDevice& candidate : m_devices) {
            // The first device that matches by either MAC or old address wins. An empty MAC
            // matches nothing and leaves the address to decide.
            if ((!mac.isEmpty() && candidate.mac.compare(mac, Qt::CaseInsensitive) == 0)
                || candidate.address == oldIp) {
                d = &candidate;
                break;
            }
        }
        const bool tagOk = !m_controls.enforceNetworkTag
                           || textField(info->tag, sizeof(info->tag)) == KV_NETWORK_INFO_TAG;
        if (d && m_controls.acceptNetworkChange && tagOk
            && d->checkLogin(textField(info->user, sizeof(info->user)),
                             textField(info->password, sizeof(info->password)))) {
            const bool anyIp = info->newIp[0] || info->newIp[1] || info->newIp[2]
                               || info->newIp[3];
            if (d->lanRecord().addressMode == 2 && anyIp)
                d->address = dotted(info->newIp);
            if (info->mediaPort)
                d->port = info->mediaPort;
            if (info->webPort)
                d->httpPort = info->webPort;
            d->writeNetwork(d->currentImage(511).header);
            result = 1;
        }
    }
    // A device that was found but refused the change is still named here, with result 0.
    journalLocked(QStringLiteral("SetNewDevInfo"), d ? d->name : QString(), args, result);
    return result;
}

// ---------------------------------------------------------------------------------------
