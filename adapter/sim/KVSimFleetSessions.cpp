/*
 * Simulates the client-facing side of device sessions: connecting, logging in, losing and
 * regaining a device, and answering queries and commands. A handle is a Connection pointer checked
 * against m_connections. Logins and command answers run later as scheduled tasks, which check
 * again that the connection still fits before acting. State changes happen under m_mutex, while
 * events gathered in an Outgoing list are flushed after the lock is released. A connection's
 * attempt number makes outdated login tasks harmless, and tokens cut off reports of operations
 * that were stopped or failed.
 */
#include "KVSimFleet.h"
#include "KVSimBytes.h"

#include "KVSdkEvent.h"
#include "QKVAdapter.h"
#include "KVLiveStream.h"
#include "KVDownload.h"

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

#include <algorithm>

#include <cstring>


using namespace KVSimBytes;

// Connections
// ---------------------------------------------------------------------------------------

KVSimFleet::Connection* KVSimFleet::liveConnection(void* h) const
{
    if (!h)
        return nullptr;
    // The handle is only compared with known pointers and not dereferenced until one matches, so a
    // stale or made-up handle yields null. A stopped connection may still be listed but counts as
    // unknown, which is why a second stop returns KV_ERR_HANDLE.
    for (Connection* c : m_connections) {
        if (c == h)
            return c->state == Connection::Stopped ? nullptr : c;
    }
    return nullptr;
}

// The device name is filled in by a successful login and kept after a loss, so this gives null
// before the first login but still finds the device while the session is down.
KVSimDevice* KVSimFleet::deviceOf(const Connection* c)
{
    return c && !c->device.isEmpty() ? findDevice(c->device) : nullptr;
}

KVSimDevice* KVSimFleet::loggedInDevice(const Connection* c)
{
    return c && c->state == Connection::LoggedIn ? deviceOf(c) : nullptr;
}

// Resolves the address the client gave, before any login has fixed a device. The first match in
// m_devices wins. The port counts only for a match by address; a match by name needs idType 1 and
// ignores the port.
KVSimDevice* KVSimFleet::matchDevice(const Connection* c)
{
    const QString address = QString::fromUtf8(c->address).trimmed();
    for (KVSimDevice& d : m_devices) {
        const bool byAddress = d.address.compare(address, Qt::CaseInsensitive) == 0
                               && d.port == c->port;
        // A DDNS name reaches the device by its name or its P2P identity.
        const bool byName = c->idType == 1
                            && (d.name.compare(address, Qt::CaseInsensitive) == 0
                                || d.p2pId.compare(address, Qt::CaseInsensitive) == 0);
        if (byAddress || byName)
            return &d;
    }
    return nullptr;
}

// Returns a handle before any login has been tried; the outcome arrives later as a Connection
// event from loginAttempt. Null means the request was invalid or an injected fault without timeout
// hit the call. The strings are copied because the login runs after the caller's info may be gone.
void* KVSimFleet::connectionStart(int factoryType, const KVConnectionInfo* info)
{
    QMutexLocker lock(&m_mutex);
    if (!m_running || !info || !info->address || !info->receiver) {
        journalLocked(QStringLiteral("ConnectionStartEx"), QString(),
                      QStringLiteral("invalid request"), 0);
        return nullptr;
    }
    auto* c = new Connection;
    c->id = nextId();
    c->token = std::make_shared<KVSimToken>();
    c->target = Target(info->receiver, info->userData);
    c->address = QByteArray(info->address);
    c->userName = info->userName ? QByteArray(info->userName) : QByteArray();
    c->password = info->password ? QByteArray(info->password) : QByteArray();
    c->port = quint16(info->port);
    c->factoryType = factoryType;
    c->idType = info->idType;
    // This match only names the device for the journal and the fault lookup. The connection is
    // tied to a device when a login succeeds, so an address that matches nothing still gets a
    // handle and then sees failed logins.
    KVSimDevice* d = matchDevice(c);
    const QString args = QStringLiteral("factory %1 address %2 port %3 user %4 idType %5 ddns %6")
                             .arg(factoryType)
                             .arg(QString::fromUtf8(c->address))
                             .arg(c->port)
                             .arg(QString::fromUtf8(c->userName))
                             .arg(c->idType)
                             .arg(info->ddnsHost ? QString::fromUtf8(info->ddnsHost)
                                                 : QStringLiteral("null"));
    Fault f;
    if (takeFault(QStringLiteral("ConnectionStartEx"), d ? d->name : QString(), -1, &f)
        && !f.timeout) {
        delete c;
        journalLocked(QStringLiteral("ConnectionStartEx"), d ? d->name : QString(), args, 0);
        return nullptr;
    }
    // The connection must be listed before its login runs, since loginAttempt ignores connections
    // it does not find in m_connections.
    m_connections.append(c);
    journalLocked(QStringLiteral("ConnectionStartEx"), d ? d->name : QString(), args, c->id);
    scheduleLogin(c, m_controls.loginDelay);
    return c;
}

void KVSimFleet::scheduleLogin(Connection* c, int ms)
{
    // Taking a new number cancels whichever attempt is still waiting. If attempt 3 waits for its
    // retry and deviceUp schedules attempt 4, task 3 finds 3 != 4 and returns, so one chain of
    // retries runs per connection.
    const int attempt = ++c->attempt;
    schedule(ms, [this, c, attempt]() { loginAttempt(c, attempt); });
}

void KVSimFleet::loginAttempt(Connection* c, int attempt)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        // The order matters: the list is searched before c is dereferenced, because the task holds
        // a bare pointer that may no longer belong to a connection.
        if (!m_running || !m_connections.contains(c) || c->attempt != attempt)
            return;
        // A session already logged in, ended or stopped must not log in again.
        if (c->state != Connection::Connecting && c->state != Connection::Lost)
            return;
        KVSimDevice* d = matchDevice(c);
        const QString name = d ? d->name : QString();
        Fault f;
        const bool noAnswer =
            takeFault(QStringLiteral("ConnectionStartEx"), name, -1, &f) && f.timeout;
        // The first obstacle found decides the code: no answer or device down, then wrong factory,
        // then a forced refusal, then the credentials. So a device that is down reports
        // KV_LOGIN_FAILED even for a wrong password, and a non-zero refuseCode wins over a right
        // one.
        int code = KV_LOGGED_IN;
        // An attempt nobody answers times out as a failed login, as at a device that is down.
        if (noAnswer || !d || !d->up)
            code = KV_LOGIN_FAILED;
        else if (d->factoryType != c->factoryType)
            code = KV_LOGIN_OTHER_FACTORY;
        else if (d->refuseCode)
            code = d->refuseCode;
        else if (!d->checkLogin(c->userName, c->password))
            code = KV_LOGIN_REFUSED;
        journalLocked(QStringLiteral("login"), name,
                      noAnswer ? QStringLiteral("no answer") : QString(), code);
        if (code == KV_LOGGED_IN) {
            c->state = Connection::LoggedIn;
            c->everLoggedIn = true;
            // A subscription does not outlive its session; after each login the client has to call
            // alarmSubscribe again to receive alarms as a subscriber.
            c->subscribed = false;
            c->device = d->name;
            out.append(connectionEvent(c, KVSdkEvent::Connection, code, QByteArray()));
        } else {
            // Every failed attempt is reported, a reconnect after a loss as well as a first
            // login: the client tells a failure episode once.
            out.append(connectionEvent(c, KVSdkEvent::Connection, code, QByteArray()));
            if (code == KV_LOGIN_OTHER_FACTORY)
                out.last().event->value = quint32(d->factoryType);
            // The state stays Connecting or Lost, so the next attempt is let through. Retries go
            // on at this interval until one succeeds, the connection is stopped or a newer attempt
            // replaces them.
            scheduleLogin(c, m_controls.retryInterval);
        }
    }
    flush(out);
}

int KVSimFleet::connectionStop(void* h)
{
    QList<std::shared_ptr<KVLiveStream>> streams;
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    if (!c) {
        journalLocked(QStringLiteral("ConnectionStop"), QString(), hex(h), KV_ERR_HANDLE);
        return KV_ERR_HANDLE;
    }
    // Everything that could still report for this connection is silenced under the lock, before
    // the streams are stopped. Raising the attempt number also voids a login that is already
    // scheduled.
    c->token->alive = false;
    c->state = Connection::Stopped;
    ++c->attempt;
    for (auto it = m_tests.begin(); it != m_tests.end();) {
        if (it.key().first == c) {
            it->token->alive = false;
            it = m_tests.erase(it);
        } else {
            ++it;
        }
    }
    // The entry stays in m_upgrades with a dead token and no file, the two marks by which
    // failCutOperations passes over it.
    for (Upgrade* u : std::as_const(m_upgrades)) {
        if (u->connection == c) {
            u->token->alive = false;
            u->file.reset();
        }
    }
    endMedia(c, false, &streams, nullptr);
    QList<std::function<void()>> retired;
    endPlays(c, &retired);
    journalLocked(QStringLiteral("ConnectionStop"), c->device, hex(h), 0);
    // Streams and plays are collected under the lock but stopped after it is released, so the
    // stopping code does not run with m_mutex held.
    lock.unlock();
    stopStreams(streams);
    for (const auto& stopIt : std::as_const(retired))
        stopIt();
    return 0;
}

void KVSimFleet::deviceDown(const QString& name, int code)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        KVSimDevice* d = findDevice(name);
        if (!d)
            return;
        // Set before the sessions are dropped, so their retries fail until deviceUp. Connections
        // not logged in need no drop here: their own attempts meet the same flag.
        d->up = false;
        for (Connection* c : std::as_const(m_connections)) {
            if (c->device != name || c->state != Connection::LoggedIn)
                continue;
            dropSession(c, code, &out);
        }
    }
    flush(out);
}

// Expects m_mutex to be held and leaves flushing to the caller. The client is told of the lost
// connection first, then of each operation cut by it, then of the ended media.
void KVSimFleet::dropSession(Connection* c, int code, QList<Outgoing>* out)
{
    c->subscribed = false;
    out->append(connectionEvent(c, KVSdkEvent::Connection, code, QByteArray()));
    failCutOperations(c, out);
    // Streams freeze for good; talks end with 1011/350.
    endMedia(c, true, nullptr, out);
    // Plays and downloads of the device end for good (stopped on the worker thread).
    QList<std::function<void()>> retired;
    endPlays(c, &retired);
    retireLater(retired);
    // An ended session is final: no login is scheduled, and both loginAttempt and deviceUp pass
    // over the Ended state. With other codes the connection becomes Lost and keeps retrying.
    if (code == KV_SESSION_ENDED) {
        c->state = Connection::Ended;
    } else {
        c->state = Connection::Lost;
        scheduleLogin(c, m_controls.retryInterval);
    }
}

void KVSimFleet::failCutOperations(Connection* c, QList<Outgoing>* out)
{
    // The old token keeps the operation's own late reports (progress) from arriving after
    // its failure; the new one carries the failure until the client stops the operation.
    auto failure = [out](KVSimTokenPtr& token, const Target& target, int type, qint32 code) {
        token->alive = false;
        token = std::make_shared<KVSimToken>();
        Outgoing o;
        o.tokens = {token};
        o.target = target;
        o.event = new KVSdkEvent(type, code, target.user);
        out->append(o);
    };
    // A download that has already finished is skipped, so it does not get a failure on top of its
    // completed result. A running job without a download object yet counts as cut.
    for (DownloadJob* j : std::as_const(m_downloads)) {
        if (j->connection != c || !j->running || (j->download && j->download->done()))
            continue;
        failure(j->token, j->target, KVSdkEvent::Download, 291);
        journalLocked(QStringLiteral("DownloadFailed"), j->device,
                      QStringLiteral("connection lost"), 291);
    }
    for (Play* p : std::as_const(m_plays)) {
        if (p->connection != c || !p->info.running || p->ended)
            continue;
        failure(p->token, p->target, KVSdkEvent::PlayInfo, 306);
        journalLocked(QStringLiteral("PlayFailed"), p->info.device,
                      QStringLiteral("connection lost"), 306);
    }
    for (Upgrade* u : std::as_const(m_upgrades)) {
        if (u->connection != c || !u->token->alive || !u->file)
            continue;
        // Dropping the file also marks the upgrade as dealt with, so a later loss does not report
        // it a second time.
        u->file.reset();
        failure(u->token, u->target, KVSdkEvent::RemoteUpgrade, 391);
        journalLocked(QStringLiteral("UpgradeFailed"), c->device,
                      QStringLiteral("connection lost"), 391);
    }
}

void KVSimFleet::deviceUp(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    KVSimDevice* d = findDevice(name);
    if (!d)
        return;
    d->up = true;
    for (Connection* c : std::as_const(m_connections)) {
        if (c->state != Connection::Lost && c->state != Connection::Connecting)
            continue;
        // The name finds connections that were logged in before; matchDevice finds those that
        // never got that far. Both try again after loginDelay instead of waiting out their retry
        // interval.
        if (c->device == name || matchDevice(c) == d)
            scheduleLogin(c, m_controls.loginDelay);
    }
}

void KVSimFleet::refuseLogins(const QString& name, int code)
{
    QMutexLocker lock(&m_mutex);
    // Takes effect at the next login attempt and leaves running sessions alone. Code 0 lifts the
    // refusal.
    if (KVSimDevice* d = findDevice(name))
        d->refuseCode = code;
}

void KVSimFleet::postConnectionEvent(const QString& name, int code)
{
    postDeviceEvent(name, KVSdkEvent::Connection, code, QByteArray(), false);
}

// ---------------------------------------------------------------------------------------
// Information, commands and notifications
// ---------------------------------------------------------------------------------------

void KVSimFleet::setInfoByte(const QString& name, int offset, quint8 value)
{
    QMutexLocker lock(&m_mutex);
    KVSimDevice* d = findDevice(name);
    if (!d || offset < 0 || offset >= int(sizeof(KVDeviceInfo)))
        return;
    // Writes into the raw record, so a field wider than one byte needs a call per byte. Clients
    // see the change when they next ask, as no event is sent.
    reinterpret_cast<quint8*>(&d->info)[offset] = value;
}

void KVSimFleet::setChannelState(const QString& name, int channel, qint8 state)
{
    QMutexLocker lock(&m_mutex);
    KVSimDevice* d = findDevice(name);
    // Changes the stored state silently; it shows in the next answers to 611 and 616. Use
    // postChannelState to notify clients as well.
    if (d && channel >= 0 && channel < d->channels.size())
        d->channels[channel].state = state;
}

int KVSimFleet::getDevInfo(void* h, void* block, int size)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    int result = 0;
    // One past login is enough: the information stays readable while the connection is Lost.
    // Before the first login the handle counts as invalid.
    KVSimDevice* d = c && c->everLoggedIn ? deviceOf(c) : nullptr;
    Fault f;
    if (!c || !c->everLoggedIn)
        result = KV_ERR_HANDLE;
    else if (!d)
        result = KV_ERR_OFFLINE;
    else if (!block || size < int(sizeof(KVDeviceInfo)))
        result = KV_ERR_PARAM;
    else if (takeFault(QStringLiteral("GetDevInfo"), d->name, -1, &f))
        result = f.result;
    else
        std::memcpy(block, &d->info, sizeof(KVDeviceInfo));
    journalLocked(QStringLiteral("GetDevInfo"), d ? d->name : QString(),
                  QStringLiteral("%1 size %2").arg(hex(h)).arg(size), result);
    return result;
}

int KVSimFleet::alarmSubscribe(void* h, int on)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    int result = 0;
    if (!c)
        result = KV_ERR_HANDLE;
    else if (c->state != Connection::LoggedIn)
        result = KV_ERR_OFFLINE;
    else
        c->subscribed = on != 0;
    journalLocked(QStringLiteral("AlarmSubscribe"), c ? c->device : QString(),
                  QStringLiteral("%1 %2").arg(hex(h)).arg(on), result);
    // A client that subscribes while an alarm is on learns of it at once, as one that was
    // listening when it began did: its end would otherwise come without a start, and an alarm
    // that never ends (motion all over a moving picture) would never be told at all.
    QList<Outgoing> out;
    // The flag was set under this same lock, which raiseAlarm also takes, so an alarm change falls
    // either before it and shows in these sets, or after it and finds the client subscribed.
    const KVSimDevice* d = result == 0 && on ? findDevice(c->device) : nullptr;
    if (d) {
        const struct { int code; const QSet<int>* on; } held[] = {
            {189, &d->videoLost}, {191, &d->motionOn}, {192, &d->inputsOn}};
        for (const auto& kind : held) {
            QList<int> channels = kind.on->values();
            // A QSet has no fixed order, so sorting makes the replay repeatable: motion on
            // channels 3 and 1 is told as 191 for channel 1, then for channel 3.
            std::sort(channels.begin(), channels.end());
            for (int channel : std::as_const(channels)) {
                out.append(connectionEvent(c, KVSdkEvent::DeviceNotify, kind.code,
                                           d->alarmMessage(kind.code, channel, true)));
            }
        }
    }
    lock.unlock();
    flush(out);
    return result;
}

// A result of 0 means the command was accepted; the data of a query follows as a DeviceNotify
// event from answerCommand. Handle and session are checked first, then the command, then injected
// faults.
int KVSimFleet::simpleCmd(void* h, int command, int value, const void* data, int length)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const QString args = QStringLiteral("%1 command %2 value %3 data %4 length %5")
                             .arg(hex(h)).arg(command).arg(value).arg(hex(data)).arg(length);
    auto done = [&](int result) {
        journalLocked(QStringLiteral("SimpleCmd"), d ? d->name : QString(), args, result);
        return result;
    };
    if (!c)
        return done(KV_ERR_HANDLE);
    if (!d)
        return done(KV_ERR_OFFLINE);
    const bool query = value == 890
                       && (command == 610 || command == 611 || command == 612
                           || command == 613 || command == 614 || command == 616);
    const bool action = command == 0 && (value == 320 || value == 336);
    if (!query && !action)
        return done(KV_ERR_PARAM);
    Fault f;
    // Actions have command 0, so their faults are keyed by value, such as 320. A timeout fault
    // returns 0 and schedules nothing: the client sees an accepted command that is never answered.
    if (takeFault(QStringLiteral("SimpleCmd"), d->name, command ? command : value, &f))
        return done(f.timeout ? 0 : f.result);
    if (command == 0 && value == 336) {
        if (!data || length < int(sizeof(ZeroChannelSwitch)))
            return done(KV_ERR_PARAM);
        // This action is carried out at once and has no later answer. Bytes beyond the structure
        // are ignored.
        std::memcpy(&d->zeroSwitch, data, sizeof(ZeroChannelSwitch));
        return done(0);
    }
    schedule(m_controls.replyDelay,
             [this, c, command, value]() { answerCommand(c, command, value); });
    return done(0);
}

void KVSimFleet::answerCommand(Connection* c, int command, int value)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        // The session may have dropped during the reply delay; the answer is then discarded, not
        // kept for the next login.
        if (!m_connections.contains(c) || c->state != Connection::LoggedIn)
            return;
        KVSimDevice* d = deviceOf(c);
        if (!d)
            return;
        QByteArray payload;
        int code = command;
        // Most queries are answered under their own number, but 612 comes back as 205 and 613 as
        // 206.
        switch (command) {
        case 611:
            for (int ch = 0; ch < d->channels.size(); ++ch)
                payload += bytesOf(d->channelEntry(ch));
            break;
        case 610:
        case 614:
            payload = bytesOf(d->alarmStatus);
            break;
        case 612:
            code = 205;
            // Entries are joined in channel order with no channel number added here, and value()
            // supplies a default where none is stored, so an entry's position still tells its
            // channel.
            for (int ch = 0; ch < d->channels.size(); ++ch)
                payload += bytesOf(d->pea.value(ch));
            break;
        case 613:
            code = 206;
            for (int ch = 0; ch < d->channels.size(); ++ch)
                payload += bytesOf(d->osc.value(ch));
            break;
        case 616: {
            KVStatusReport r = {};
            r.size = sizeof(KVStatusReport);
            r.channelCount = d->info.channelCount;
            // The mask has 32 bits, so later channels are left out. With state 2 on channels 0 and
            // 2, it becomes 1 | 4 = 5.
            for (int ch = 0; ch < qMin(32, int(d->channels.size())); ++ch) {
                if (d->channels[ch].state == 2)
                    r.onlineMask |= 1u << ch;
            }
            payload = bytesOf(r);
            break;
        }
        case 0:
            // FTP upgrade: the device fetches its firmware; the worker thread drives it.
            if (value == 320)
                schedule(0, [this, c]() { fetchFirmware(c); });
            return;
        default:
            return;
        }
        out.append(connectionEvent(c, KVSdkEvent::DeviceNotify, code, payload));
    }
    flush(out);
}

void KVSimFleet::raiseAlarm(const QString& name, int code, int channel, bool on)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        KVSimDevice* d = findDevice(name);
        if (!d || (code != 189 && code != 191 && code != 192) || channel < 0 || channel > 255)
            return;
        // What the device reports when asked (610/614) agrees with what it raised.
        d->noteAlarm(code, channel, on);
        deviceEvents(name, KVSdkEvent::DeviceNotify, code, d->alarmMessage(code, channel, on),
                     true, &out);
    }
    flush(out);
}

void KVSimFleet::postNotification(const QString& name, int code, const QByteArray& payload)
{
    postDeviceEvent(name, KVSdkEvent::DeviceNotify, code, payload, false);
}

void KVSimFleet::postChannelState(const QString& name, int channel, quint32 state,
                                  quint32 value1, quint32 value2)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        KVSimDevice* d = findDevice(name);
        if (!d || channel < 0 || channel >= d->channels.size())
            return;
        KVChannelStatus& s = d->channels[channel];
        // Only the low byte is stored, while the message is built from the whole value: 0x102 is
        // kept as 2, which sets the channel's bit in the 616 report.
        s.state = qint8(state & 0xFF);
        s.value190 = value1;
        s.ability = value2;
        deviceEvents(name, KVSdkEvent::DeviceNotify, 190,
                     bytesOf(d->stateMessage(channel, state)), false, &out);
    }
    flush(out);
}

void KVSimFleet::postPlaybackNotice(const QString& name, int code)
{
    postDeviceEvent(name, KVSdkEvent::PlaybackNotice, code, QByteArray(), false);
}

void KVSimFleet::sendMalformedPayload(const QString& name, int code, int length)
{
    // The bytes go out as given, with no record built and no device state changed. A negative
    // length sends an empty payload.
    postNotification(name, code, QByteArray(qMax(0, length), char(0xFF)));
}

// ---------------------------------------------------------------------------------------
