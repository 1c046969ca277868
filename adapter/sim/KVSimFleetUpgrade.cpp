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

// Firmware upgrade
// ---------------------------------------------------------------------------------------

void* KVSimFleet::startUpgrade(void* h, const RemoteUpgradeRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const QString args = QStringLiteral("%1 path %2 mode %3")
                             .arg(hex(h))
                             .arg(request && request->path ? QString::fromUtf8(request->path)
                                                           : QStringLiteral("null"))
                             .arg(request ? request->mode : -1);
    Fault f;
    if (!d || !request || !request->path
        || takeFault(QStringLiteral("StartRemoteUpgrade"), d->name, -1, &f)) {
        journalLocked(QStringLiteral("StartRemoteUpgrade"), d ? d->name : QString(), args, 0);
        return nullptr;
    }
    auto* u = new Upgrade;
    u->id = nextId();
    u->token = std::make_shared<KVSimToken>();
    u->target = Target(request->receiver, request->user);
    u->connection = c;
    m_upgrades.append(u);
    schedule(m_controls.upgradeStepMs, [this, u]() { upgradeStep(u, 1); });
    journalLocked(QStringLiteral("StartRemoteUpgrade"), d->name, args, u->id);
    return u;
}

void KVSimFleet::upgradeStep(Upgrade* u, int step)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_upgrades.contains(u) || !u->token->alive)
            return;
        Connection* c = u->connection;
        if (!m_connections.contains(c) || c->state != Connection::LoggedIn)
            return;
        const bool final = step > m_controls.upgradeSteps;
        auto* event = new KVSdkEvent(KVSdkEvent::RemoteUpgrade,
                                     final ? m_controls.upgradeFinal : 394, u->target.user);
        event->value = quint32(final ? 100 : step * 100 / m_controls.upgradeSteps);
        Outgoing o;
        o.tokens = {c->token, u->token};
        o.target = u->target;
        o.event = event;
        out.append(o);
        if (!final)
            schedule(m_controls.upgradeStepMs, [this, u, step]() { upgradeStep(u, step + 1); });
    }
    flush(out);
}

int KVSimFleet::stopUpgrade(void* h, void** upgrade)
{
    QMutexLocker lock(&m_mutex);
    int result = KV_ERR_HANDLE;
    if (upgrade) {
        for (Upgrade* u : std::as_const(m_upgrades)) {
            if (u == *upgrade) {
                u->token->alive = false;
                result = 0;
            }
        }
        *upgrade = nullptr;
    }
    journalLocked(QStringLiteral("StopRemoteUpgrade"), QString(), hex(h), result);
    return result;
}

// ---------------------------------------------------------------------------------------
