#include "KVSimFleet.h"
#include "KVSimBytes.h"
#include "KVSimFirmwareFetch.h"

#include "KVReadDoor.h"

#include "KVSdkEvent.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <QtDebug>

#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kUpgradePieceBytes = 1 << 20;
} // namespace

using namespace KVSimBytes;

// Firmware upgrade
// ---------------------------------------------------------------------------------------

void* KVSimFleet::startUpgrade(void* h, const RemoteUpgradeRequest* request, int lookedFd,
                               qint64 maxBytes)
{
    // The device takes the file in as the upgrade goes on: one it cannot read, or an empty
    // one, is refused at once. Opened before the lock, which no disk access holds up.
    std::shared_ptr<QFile> file;
    qint64 size = 0;
    int fd = -1;
    if (request && lookedFd >= 0) {
        // The file the caller looked at, through its own descriptor: whatever has the path's
        // name by now is not read.
        fd = ::fcntl(lookedFd, F_DUPFD_CLOEXEC, 0);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        size = fd >= 0 ? qint64(st.st_size) : 0;
    } else if (request && request->path) {
        // Opened without waiting (a FIFO's open would wait for a writer) and taken only when
        // it is a regular file with bytes in it.
        fd = KVReadDoor::openRegular(QString::fromUtf8(request->path), nullptr, &size);
    }
    const qint64 limit = maxBytes > 0 ? maxBytes : 0;
    if (fd >= 0 && size > 0 && (limit == 0 || size <= limit)) {
        file = std::make_shared<QFile>();
        if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            file.reset();
            ::close(fd);
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const QString args = QStringLiteral("%1 path %2 mode %3")
                             .arg(hex(h))
                             .arg(request && request->path ? QString::fromUtf8(request->path)
                                                           : QStringLiteral("null"))
                             .arg(request ? request->mode : -1);
    Fault f;
    if (!d || !request || !request->path || !file
        || takeFault(QStringLiteral("StartRemoteUpgrade"), d->name, -1, &f)) {
        journalLocked(QStringLiteral("StartRemoteUpgrade"), d ? d->name : QString(), args, 0);
        return nullptr;
    }
    auto* u = new Upgrade;
    u->id = nextId();
    u->token = std::make_shared<KVSimToken>();
    u->target = Target(request->receiver, request->user);
    u->connection = c;
    u->file = file;
    u->size = file->size();
    u->limit = limit;
    m_upgrades.append(u);
    schedule(m_controls.upgradeStepMs, [this, u]() { upgradeStep(u, 1); });
    journalLocked(QStringLiteral("StartRemoteUpgrade"), d->name, args, u->id);
    return u;
}

void KVSimFleet::upgradeStep(Upgrade* u, int step)
{
    std::shared_ptr<QFile> file;
    qint64 chunk = 0;
    qint64 limit = std::numeric_limits<qint64>::max();
    {
        QMutexLocker lock(&m_mutex);
        if (!m_upgrades.contains(u) || !u->token->alive || !u->file)
            return;
        file = u->file;
        chunk = (u->size + m_controls.upgradeSteps - 1) / m_controls.upgradeSteps;
        if (u->limit > 0)
            limit = u->limit;
    }
    // The stop only drops the upgrade's hold on the file, so reading it here, unlocked, is safe.
    const qint64 done = file->pos();
    // Never a byte past the caller's limit: a file grown past it breaks the upgrade there.
    const qint64 available = qMin(file->size(), limit);
    const bool overLimit = done >= limit && file->size() > limit;
    const bool end = done >= available && !overLimit;
    // The step's share is taken in pieces: the device holds one piece at a time, whatever
    // the file's size.
    const qint64 want = end ? 0 : qMin(chunk, available - done);
    qint64 taken = 0;
    while (taken < want) {
        const QByteArray piece = file->read(qMin<qint64>(want - taken, kUpgradePieceBytes));
        if (piece.isEmpty())
            break;
        taken += piece.size();
    }
    {
        QMutexLocker lock(&m_mutex);
        m_upgradeBytesRead += taken;
    }
    // A file that shrank or broke under the device fails the upgrade.
    const bool broken = !end && taken == 0;
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_upgrades.contains(u) || !u->token->alive)
            return;
        Connection* c = u->connection;
        if (!m_connections.contains(c) || c->state != Connection::LoggedIn)
            return;
        const bool final = end || broken;
        const int status = broken ? 391 : end ? m_controls.upgradeFinal : 394;
        auto* event = new KVSdkEvent(KVSdkEvent::RemoteUpgrade, status, u->target.user);
        event->value = quint32(end ? 100 : (done + taken) * 100 / qMax<qint64>(1, u->size));
        Outgoing o;
        o.tokens = {c->token, u->token};
        o.target = u->target;
        o.event = event;
        out.append(o);
        if (final)
            u->file.reset();
        else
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
                u->file.reset();
                result = 0;
            }
        }
        *upgrade = nullptr;
    }
    journalLocked(QStringLiteral("StopRemoteUpgrade"), QString(), hex(h), result);
    return result;
}

// ---------------------------------------------------------------------------------------

// FTP firmware upgrade
// ---------------------------------------------------------------------------------------

bool KVSimFleet::ftpProgress(Connection* c, const KVSimTokenPtr& token, int percent, int state,
                             QList<Outgoing>* out)
{
    // The pointer alone could name a later connection; its token cannot.
    if (!m_connections.contains(c) || c->token != token || c->state != Connection::LoggedIn)
        return false;
    if (percent >= 0) {
        KVFtpUpgradeProgress p = {};
        p.percent = quint8(qBound(0, percent, 100));
        p.state = quint8(state);
        out->append(connectionEvent(c, KVSdkEvent::DeviceNotify, 203, bytesOf(p)));
    }
    return true;
}

void KVSimFleet::fetchFirmware(Connection* c)
{
    QList<Outgoing> out;
    KVSimFirmwareFetch* fetch = nullptr;
    KVSimTokenPtr token;
    QString device;
    QUrl url;
    {
        QMutexLocker lock(&m_mutex);
        KVSimDevice* d = m_connections.contains(c) ? loggedInDevice(c) : nullptr;
        // A device already upgrading goes on with that upgrade.
        if (!d || m_firmwareFetches.contains(d->name) || !m_engine)
            return;
        token = c->token;
        // Without firmware on offer (or where the device may not go) the upgrade fails at once.
        if (d->firmwareUrl.isEmpty() || !KVSimFirmwareFetch::urlProblem(d->firmwareUrl).isEmpty()) {
            ftpProgress(c, token, 0, 3, &out);
        } else {
            if (!m_firmwareFetch)
                m_firmwareFetch = new KVSimFirmwareFetch(m_engine);
            fetch = m_firmwareFetch;
            device = d->name;
            url = QUrl(d->firmwareUrl);
            m_firmwareFetches.insert(device);
        }
    }
    flush(out);
    if (!fetch)
        return;
    KVSimFirmwareFetch::Handlers handlers;
    handlers.progress = [this, c, token](int percent) {
        QList<Outgoing> progress;
        bool going = false;
        {
            QMutexLocker lock(&m_mutex);
            going = ftpProgress(c, token, percent, 1, &progress);
        }
        flush(progress);
        return going;
    };
    handlers.finished = [this, c, token, device](bool ok, int percent) {
        QList<Outgoing> end;
        {
            QMutexLocker lock(&m_mutex);
            m_firmwareFetches.remove(device);
            ftpProgress(c, token, percent, ok ? 0 : 3, &end);
        }
        flush(end);
    };
    // The engine and its downloads outlive every task of the worker thread, this one too.
    fetch->start(url, handlers);
}

int KVSimFleet::firmwareFetches() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_firmwareFetches.size());
}
