/*
 * Plays a set of simulated recorders and cameras behind the adapter's handle-based calls. A call
 * typically checks handle, device, arguments and scripted faults under m_mutex, writes a journal
 * entry and answers at once; later results come from tasks on one worker thread. Events are
 * collected as Outgoing records under the lock and flushed after its release, through a relay
 * object that lives in the receiver's thread. Handles are the addresses of Connection and Upgrade
 * objects, which are kept until stop() so that late tasks and stale handles can be recognised.
 * Connections and searches are refused unless start() has run.
 */
#include "KVSimFleet.h"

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

namespace {

// Copies four bytes in the host's byte order. memcpy is used because a field inside a caller's
// block need not be aligned for a quint32. The caller guarantees that the four bytes from offset
// on can be read.
quint32 readU32(const void* p, int offset = 0)
{
    quint32 v = 0;
    std::memcpy(&v, static_cast<const char*>(p) + offset, 4);
    return v;
}

// A fixed-width text field may fill its whole width without a terminating zero. The length stops
// at the first zero or at width, so bytes after the field are not read.
QByteArray textField(const char* field, int width)
{
    return QByteArray(field, int(qstrnlen(field, size_t(width))));
}

QString hex(const void* p)
{
    return QStringLiteral("0x%1").arg(quintptr(p), 0, 16);
}

// Raw image of a record as it lies in memory, padding included, so T must be a plain structure
// without pointers or Qt containers.
template <typename T>
QByteArray bytesOf(const T& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(T)));
}

// Index of the channel a 508 or 530 item names: 1 << ch, or 0xFFFF0000 + ch.
int channelOfWord(quint32 word)
{
    // The direct form reaches channels a 32-bit mask cannot: 0xFFFF0028 gives 40. The result can
    // be as high as 65535, so the caller checks it against its own list.
    if ((word & 0xFFFF0000u) == 0xFFFF0000u)
        return int(word & 0xFFFF);
    // Exactly one bit must be set: 0x00000020 gives 5, while 0 and 0x00000030 match no shift and
    // end in -1.
    for (int ch = 0; ch < 32; ++ch) {
        if (word == (1u << ch))
            return ch;
    }
    return -1;
}

// Cuts the bytes or pads them with zeros to exactly `size`, so that copying `size` bytes from the
// result stays inside it. A record of 72 bytes asked for as 152 gains 80 zeros.
QByteArray sized(const QByteArray& bytes, int size)
{
    QByteArray r = bytes.left(size);
    if (r.size() < size)
        r.append(QByteArray(size - r.size(), '\0'));
    return r;
}

} // namespace

// The static is built on the first call, by one thread even if several arrive together, and lives
// until the program ends.
KVSimFleet* KVSimFleet::instance()
{
    static KVSimFleet fleet;
    return &fleet;
}

// Loads the devices only; the worker thread comes with start().
KVSimFleet::KVSimFleet()
{
    loadConfiguredFleet();
}

// ---------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------

void KVSimFleet::start()
{
    QMutexLocker lock(&m_mutex);
    // A second start does nothing, so there is one worker and one engine per run.
    if (m_running)
        return;
    m_worker = new QThread;
    m_worker->setObjectName(QStringLiteral("KVSimFleet"));
    // The engine has no code of its own. It is the context object of the scheduled tasks: timers
    // bound to it fire in the thread it was moved to.
    m_engine = new QObject;
    m_engine->moveToThread(m_worker);
    // The engine belongs to the worker, so it is deleted by way of that thread as it ends and not
    // from the thread that calls stop().
    QObject::connect(m_worker, &QThread::finished, m_engine, &QObject::deleteLater);
    m_worker->start();
    m_running = true;
    // The number lets schedule() tell tasks of an earlier run from those of this one; stop()
    // raises it too.
    ++m_runGeneration;
}

// Ends the run in two stages: under the lock the tokens are marked dead and connections and
// upgrades freed, then without it the worker is joined and the relays removed. All handles given
// out become invalid, while devices, controls, faults and journal stay for the next start. It must
// not be called from the worker, since it waits for that thread.
void KVSimFleet::stop()
{
    QThread* worker = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_running)
            return;
        m_running = false;
        ++m_runGeneration;
        for (Connection* c : std::as_const(m_connections)) {
            // Events already on their way share the tokens, so these are marked before the objects
            // that hold them are freed.
            c->token->alive = false;
            c->state = Connection::Stopped;
        }
        for (Upgrade* u : std::as_const(m_upgrades))
            u->token->alive = false;
        for (const TestRun& t : std::as_const(m_tests))
            t.token->alive = false;
        if (m_searchToken)
            m_searchToken->alive = false;
        m_tests.clear();
        m_searchToken.reset();
        qDeleteAll(m_connections);
        m_connections.clear();
        qDeleteAll(m_upgrades);
        m_upgrades.clear();
        // The pointers are taken and cleared under the lock, but the thread is waited for after
        // it. A task in the worker may be blocked on m_mutex, and waiting with the lock held would
        // then never end.
        worker = m_worker;
        m_worker = nullptr;
        m_engine = nullptr;
    }
    worker->quit();
    worker->wait();
    delete worker;

    QMutexLocker relayLock(&m_relayMutex);
    for (KVEventRelay* r : std::as_const(m_relays)) {
        // An object may be deleted directly only in its own thread; relays of other threads are
        // left to their event loops.
        if (r->thread() == QThread::currentThread())
            delete r;
        else
            r->deleteLater();
    }
    m_relays.clear();
}

bool KVSimFleet::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

// ---------------------------------------------------------------------------------------
// Fleet
// ---------------------------------------------------------------------------------------

void KVSimFleet::loadConfiguredFleet()
{
    // A fleet file that fails to load is only warned about, and the built-in devices take its
    // place.
    const QString path = qEnvironmentVariable("VEXA_FLEET_FILE");
    if (!path.isEmpty()) {
        QString error;
        if (loadFleetFile(path, &error))
            return;
        qWarning() << "Device fleet file" << path << "not used:" << error;
    }
    loadDefaultFleet();
}

// Replaces the whole list, edits to earlier devices included. Sessions hold a device's name and
// not a pointer, so they go on with the new entry of that name.
void KVSimFleet::loadDefaultFleet()
{
    QList<KVSimDevice> fleet;
    fleet << KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Shop DVR 4"),
                                QStringLiteral("192.168.77.11"), 7070,
                                QStringLiteral("00:1A:7E:00:00:11"))
          << KVSimDevice::build(KVSimDevice::Dvr16, QStringLiteral("Warehouse DVR 16"),
                                QStringLiteral("192.168.77.12"), 7070,
                                QStringLiteral("00:1A:7E:00:00:12"))
          << KVSimDevice::build(KVSimDevice::Nvr32, QStringLiteral("Campus NVR 32"),
                                QStringLiteral("192.168.77.13"), 7070,
                                QStringLiteral("00:1A:7E:00:00:13"))
          << KVSimDevice::build(KVSimDevice::Hybrid, QStringLiteral("Office Hybrid 16"),
                                QStringLiteral("192.168.77.14"), 7070,
                                QStringLiteral("00:1A:7E:00:00:14"))
          << KVSimDevice::build(KVSimDevice::IpCamera, QStringLiteral("Gate Camera"),
                                QStringLiteral("192.168.77.21"), 7070,
                                QStringLiteral("00:1A:7E:00:00:21"))
          << KVSimDevice::build(KVSimDevice::IpCamera, QStringLiteral("Yard Camera"),
                                QStringLiteral("192.168.77.22"), 7070,
                                QStringLiteral("00:1A:7E:00:00:22"));
    QMutexLocker lock(&m_mutex);
    m_devices = fleet;
}

// All or nothing: the devices are built in a local list and m_devices is replaced only after the
// last one has passed, so an error leaves the current fleet as it was. `error` may be null and is
// written only on failure.
bool KVSimFleet::loadFleetFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open: %1").arg(file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull())
        return fail(parseError.errorString());
    // A root that is no object, or a devices value that is no array, reads as an empty list and
    // gets the same answer.
    const QJsonArray list = doc.object().value(QStringLiteral("devices")).toArray();
    if (list.isEmpty())
        return fail(QStringLiteral("no \"devices\" list"));

    QList<KVSimDevice> fleet;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        KVSimDevice::Model model;
        const QString name = o.value(QStringLiteral("name")).toString();
        const QString address = o.value(QStringLiteral("address")).toString();
        // Read as an int so that the range check sees the real number: 70000 would pass as 4464
        // once narrowed to quint16.
        const int port = o.value(QStringLiteral("port")).toInt(7070);
        // A failed model lookup has to leave here, before build() uses `model`. The number in the
        // message is the device's position counted from 1, as each earlier device has already been
        // appended.
        if (name.isEmpty() || address.isEmpty()
            || !KVSimDevice::modelFromName(o.value(QStringLiteral("model")).toString(), &model)
            || port <= 0 || port > 65535)
            return fail(QStringLiteral("device %1: needs name, address, port and a known model")
                            .arg(fleet.size() + 1));
        // Without a mac entry the address ends in the device's position as two decimal digits, so
        // the third device ends in 03.
        KVSimDevice d = KVSimDevice::build(model, name, address, quint16(port),
                                           o.value(QStringLiteral("mac")).toString(
                                               QStringLiteral("00:1A:7E:00:01:%1")
                                                   .arg(fleet.size() + 1, 2, 10,
                                                        QLatin1Char('0'))));
        d.factoryType = o.value(QStringLiteral("factoryType")).toInt(0);
        d.httpPort = quint16(o.value(QStringLiteral("httpPort")).toInt(0));
        d.lanPresent = o.value(QStringLiteral("lan")).toBool(true);
        d.up = o.value(QStringLiteral("up")).toBool(true);
        d.refuseCode = o.value(QStringLiteral("refuse")).toInt(0);
        // The seconds are cut to a whole number before the multiplication: 1.5 becomes 1000000
        // microseconds.
        d.clockOffsetUs = qint64(o.value(QStringLiteral("clockOffsetSeconds")).toDouble(0))
                          * 1000000;
        const QJsonObject info = o.value(QStringLiteral("info")).toObject();
        // Overrides single bytes of the device information by offset. A value is a number or a
        // string, where base 0 also takes hexadecimal: "0x1F" sets 31. A value outside 0 to 255 or
        // an offset past the structure refuses the whole file.
        for (auto it = info.begin(); it != info.end(); ++it) {
            bool ok = false;
            const int offset = it.key().toInt(&ok);
            int value = it.value().toInt(-1);
            if (it.value().isString())
                value = it.value().toString().toInt(&ok, 0);
            if (!ok || offset < 0 || offset >= int(sizeof(KVDeviceInfo)) || value < 0
                || value > 255)
                return fail(QStringLiteral("device %1: bad info byte %2").arg(name, it.key()));
            reinterpret_cast<quint8*>(&d.info)[offset] = quint8(value);
        }
        // Done after the info bytes, because without a channels entry the count comes from
        // info.channelCount, which one of those bytes may have changed.
        if (o.contains(QStringLiteral("channels")))
            d.setChannelCount(o.value(QStringLiteral("channels")).toInt());
        else
            d.setChannelCount(d.info.channelCount);
        const QJsonArray accounts = o.value(QStringLiteral("accounts")).toArray();
        // A missing or empty list keeps the accounts as build() made them.
        if (!accounts.isEmpty()) {
            QList<QPair<QByteArray, QByteArray>> list;
            for (const QJsonValue& a : accounts) {
                list.append(qMakePair(
                    a.toObject().value(QStringLiteral("user")).toString().toUtf8(),
                    a.toObject().value(QStringLiteral("password")).toString().toUtf8()));
            }
            d.setAccounts(list);
        }
        fleet.append(d);
    }
    QMutexLocker lock(&m_mutex);
    m_devices = fleet;
    return true;
}

// Sessions are left alone. Their device name then finds nothing, so calls that need the device
// fail until one of that name is added again.
void KVSimFleet::clearDevices()
{
    QMutexLocker lock(&m_mutex);
    m_devices.clear();
}

// The name is the key. A device of the same name is replaced in its place, which keeps the list
// order, and that order decides which device is the first match for an address.
void KVSimFleet::addDevice(const KVSimDevice& device)
{
    QMutexLocker lock(&m_mutex);
    for (KVSimDevice& d : m_devices) {
        if (d.name == device.name) {
            d = device;
            return;
        }
    }
    m_devices.append(device);
}

bool KVSimFleet::removeDevice(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    for (int k = 0; k < m_devices.size(); ++k) {
        if (m_devices[k].name == name) {
            m_devices.removeAt(k);
            return true;
        }
    }
    return false;
}

QStringList KVSimFleet::deviceNames() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const KVSimDevice& d : m_devices)
        names << d.name;
    return names;
}

bool KVSimFleet::hasDevice(const QString& name) const
{
    return deviceNames().contains(name);
}

// A copy, so the caller can look at it without the lock; changes reach the fleet only through
// editDevice() or addDevice(). An unknown name gives a default-built device.
KVSimDevice KVSimFleet::device(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    for (const KVSimDevice& d : m_devices) {
        if (d.name == name)
            return d;
    }
    return KVSimDevice();
}

// Runs the edit on the stored device with m_mutex held, so other threads see all of it or nothing.
// No event is posted for what it changes.
bool KVSimFleet::editDevice(const QString& name, const std::function<void(KVSimDevice&)>& edit)
{
    QMutexLocker lock(&m_mutex);
    KVSimDevice* d = findDevice(name);
    if (!d)
        return false;
    edit(*d);
    return true;
}

// The pointer leads into m_devices: it holds only under m_mutex and until the list changes.
// Scheduled tasks therefore never capture it and look the device up again.
KVSimDevice* KVSimFleet::findDevice(const QString& name)
{
    for (KVSimDevice& d : m_devices) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Timing and scripts
// ---------------------------------------------------------------------------------------

void KVSimFleet::resetControls()
{
    // The controls return to their defaults and the scripted and recorded data is emptied, while
    // devices, connections and running tests stay. Tasks already scheduled keep the delay they
    // were given.
    QMutexLocker lock(&m_mutex);
    m_controls = Controls();
    m_faults.clear();
    m_testScripts.clear();
    m_extraLan.clear();
    m_journal.clear();
    m_posted.clear();
    m_lastSet.clear();
}

void KVSimFleet::setLoginDelay(int ms)
{
    setLocked(m_controls.loginDelay, qMax(0, ms));
}

// At least 1 ms: a refused login schedules the next attempt itself, so with 0 the worker would
// retry without a pause.
void KVSimFleet::setRetryInterval(int ms)
{
    setLocked(m_controls.retryInterval, qMax(1, ms));
}

void KVSimFleet::setReplyDelay(int ms)
{
    setLocked(m_controls.replyDelay, qMax(0, ms));
}

void KVSimFleet::setSearchInterval(int ms)
{
    setLocked(m_controls.searchInterval, qMax(0, ms));
}

// The number of steps is a divisor in upgradeStep(), hence at least 1.
void KVSimFleet::setUpgradeSteps(int steps, int stepMs)
{
    QMutexLocker lock(&m_mutex);
    m_controls.upgradeSteps = qMax(1, steps);
    m_controls.upgradeStepMs = qMax(0, stepMs);
}

void KVSimFleet::setFtpUpgradeFinalState(int state)
{
    setLocked(m_controls.ftpFinalState, state);
}

void KVSimFleet::setUpgradeFinalStatus(int status)
{
    setLocked(m_controls.upgradeFinal, status);
}

void KVSimFleet::setAcceptNetworkChange(bool accept)
{
    setLocked(m_controls.acceptNetworkChange, accept);
}

void KVSimFleet::setEnforceNetworkTag(bool enforce)
{
    setLocked(m_controls.enforceNetworkTag, enforce);
}

void KVSimFleet::setLogNullBlock(bool on)
{
    setLocked(m_controls.logNullBlock, on);
}

void KVSimFleet::setCloseOnPasswordChange(bool on)
{
    setLocked(m_controls.closeOnPasswordChange, on);
}

// Reported by the next search, after the fleet's own devices. A running search keeps the list it
// took at its start.
void KVSimFleet::addLanRecord(const LanSearchResult& record)
{
    QMutexLocker lock(&m_mutex);
    m_extraLan.append(record);
}

// Indexing creates the script on first use, so the answer and the result of a test can be set in
// either order.
void KVSimFleet::setTestStartAnswer(int testId, int answer)
{
    QMutexLocker lock(&m_mutex);
    m_testScripts[testId].answer = answer;
}

// A negative delayMs leaves the timing to the general reply delay. hasResult is what makes
// finishTest() send this block, so even an empty block replaces the default answer.
void KVSimFleet::setTestResult(int testId, const QByteArray& block, qint32 further, int delayMs)
{
    QMutexLocker lock(&m_mutex);
    TestScript& s = m_testScripts[testId];
    s.hasResult = true;
    s.block = block;
    s.further = further;
    s.delayMs = delayMs;
}

void KVSimFleet::clearTestScripts()
{
    QMutexLocker lock(&m_mutex);
    m_testScripts.clear();
}

// Queues a fault for takeFault() to find: an empty device fits every device and an id of -1 every
// id. Several may be pending at once, and they are tried in the order added.
void KVSimFleet::failOperation(const QString& operation, int result, const QString& device,
                               int id, bool once)
{
    Fault f;
    f.operation = operation;
    f.device = device;
    f.id = id;
    f.result = result;
    f.once = once;
    addFault(f);
}

// Like failOperation(), with KV_ERR_TIMEOUT as the result and the timeout mark set. The call
// decides what the mark does: simpleCmd() accepts the command and never answers it, remoteTest()
// starts a test that gets no reply, and calls that do not look at the mark return the result.
void KVSimFleet::timeoutOperation(const QString& operation, const QString& device, int id,
                                  bool once)
{
    Fault f;
    f.operation = operation;
    f.device = device;
    f.id = id;
    f.result = KV_ERR_TIMEOUT;
    f.timeout = true;
    f.once = once;
    addFault(f);
}

void KVSimFleet::addFault(const Fault& fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults.append(fault);
}

void KVSimFleet::clearFaults()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

// Finds the first fault that fits operation, device and id, and copies it out before a one-time
// fault is removed. A fault for SetParam with id 511 is passed over by a write of 505 and stays in
// the list. Call it with m_mutex held and after the call's own checks, since a match may use the
// fault up.
bool KVSimFleet::takeFault(const QString& operation, const QString& device, int id,
                           Fault* fault)
{
    for (int k = 0; k < m_faults.size(); ++k) {
        const Fault& f = m_faults[k];
        if (f.operation != operation || (!f.device.isEmpty() && f.device != device)
            || (f.id != -1 && f.id != id))
            continue;
        *fault = f;
        if (f.once)
            m_faults.removeAt(k);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Journal
// ---------------------------------------------------------------------------------------

void KVSimFleet::journalLocked(const QString& operation, const QString& device,
                               const QString& args, qint64 result)
{
    // For callers that already hold m_mutex; journalCall() takes the lock for the others.
    JournalEntry e;
    e.operation = operation;
    e.device = device;
    e.arguments = args;
    e.result = result;
    e.thread = quintptr(QThread::currentThreadId());
    m_journal.append(e);
    // The oldest entry goes once 20000 are held, so a long run does not grow without limit.
    if (m_journal.size() > 20000)
        m_journal.removeFirst();
}

void KVSimFleet::journalCall(const char* operation, const QString& arguments, qint64 result)
{
    QMutexLocker lock(&m_mutex);
    journalLocked(QString::fromLatin1(operation), QString(), arguments, result);
}

// The handle serves only to name the device: a stale one is journalled with an empty device name
// and is no error here.
void KVSimFleet::journalUnserved(const char* operation, void* handle, const QString& arguments,
                                 qint64 result)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(handle);
    journalLocked(QString::fromLatin1(operation), c ? c->device : QString(),
                  arguments + QStringLiteral(" (not served by this build)"), result);
}

// Keeps a copy of what is about to be sent, because the event itself is handed over and no longer
// belongs to the fleet. Called with m_mutex held; like the journal it holds the last 20000.
void KVSimFleet::recordEvent(const KVSdkEvent* event, QObject* receiver)
{
    PostedEvent p;
    p.type = int(event->type());
    p.code = event->code;
    p.receiver = receiver;
    p.payload = event->payload;
    m_posted.append(p);
    if (m_posted.size() > 20000)
        m_posted.removeFirst();
}

QList<KVSimFleet::JournalEntry> KVSimFleet::journal() const
{
    QMutexLocker lock(&m_mutex);
    return m_journal;
}

QList<KVSimFleet::JournalEntry> KVSimFleet::calls(const QString& operation) const
{
    QMutexLocker lock(&m_mutex);
    QList<JournalEntry> r;
    for (const JournalEntry& e : m_journal) {
        if (e.operation == operation)
            r.append(e);
    }
    return r;
}

QList<KVSimFleet::PostedEvent> KVSimFleet::postedEvents() const
{
    QMutexLocker lock(&m_mutex);
    return m_posted;
}

void KVSimFleet::clearJournal()
{
    QMutexLocker lock(&m_mutex);
    m_journal.clear();
    m_posted.clear();
}

// The bytes as the client passed them, header first and then the items, before they were merged
// into the stored parameter. Empty when nothing was set since the last resetControls();
// clearJournal() leaves them.
QByteArray KVSimFleet::lastSet(const QString& name, quint32 paramId) const
{
    QMutexLocker lock(&m_mutex);
    return m_lastSet.value(qMakePair(name, paramId));
}

// Zero is skipped when the counter wraps, because the journal uses 0 as the result of a refused
// start. The caller holds m_mutex.
quint32 KVSimFleet::nextId()
{
    if (++m_lastId == 0)
        ++m_lastId;
    return m_lastId;
}

// ---------------------------------------------------------------------------------------
// Delivery
// ---------------------------------------------------------------------------------------

KVEventRelay* KVSimFleet::relayFor(QThread* thread)
{
    // Nothing posted to a finished thread would be handled, so the caller gets null and drops its
    // event.
    if (!thread || thread->isFinished())
        return nullptr;
    QMutexLocker lock(&m_relayMutex);
    KVEventRelay* relay = m_relays.value(thread);
    if (relay)
        return relay;
    // Moved to the receiver's thread before it is entered in the map, so that events posted to it
    // are handled there. One relay serves all receivers of a thread.
    relay = new KVEventRelay;
    relay->moveToThread(thread);
    m_relays.insert(thread, relay);
    // The relay dies with its thread, in that thread.
    QObject::connect(thread, &QThread::finished, [this, thread, relay]() {
        QMutexLocker l(&m_relayMutex);
        // stop() may have removed the relay from the map and seen to its deletion already. Only
        // the relay still entered for this thread is deleted here, so it does not happen twice.
        if (m_relays.value(thread) == relay) {
            m_relays.remove(thread);
            delete relay;
        }
    });
    return relay;
}

// Takes ownership of the event: it is deleted on each early way out and otherwise handed to the
// delivery event, together with the tokens. Call it without holding m_mutex, which it takes
// itself.
void KVSimFleet::deliver(const std::vector<KVSimTokenPtr>& tokens, const Target& target,
                         KVSdkEvent* event)
{
    if (!target.receiver || !target.thread) {
        delete event;
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // A task that was past its own checks when stop() ran ends here.
        if (!m_running) {
            delete event;
            return;
        }
        // Recorded before it is posted, so a receiver that reacts to the event already finds it in
        // postedEvents().
        recordEvent(event, target.receiver.data());
    }
    KVEventRelay* relay = relayFor(target.thread);
    if (!relay) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(relay, new KVDeliveryEvent(tokens, target.receiver, event));
}

// Runs the task in the worker after `ms` milliseconds, by way of a queued call, since a timer is
// started in the thread that is to fire it. The callers hold m_mutex, which guards m_engine and
// m_runGeneration; the task itself runs without it. A raw Connection or Upgrade pointer captured
// by a task must be looked up in its list before it is used.
void KVSimFleet::schedule(int ms, const std::function<void()>& task)
{
    QObject* engine = m_engine;
    if (!engine)
        return;
    const int generation = m_runGeneration;
    QMetaObject::invokeMethod(
        engine,
        [this, engine, ms, task, generation]() {
            QTimer::singleShot(ms, engine, [this, task, generation]() {
                {
                    // Checked when the timer fires. After a stop and a new start a connection may
                    // have been given the address of a freed one, and the generation keeps an old
                    // task from taking it for its own.
                    QMutexLocker lock(&m_mutex);
                    if (!m_running || generation != m_runGeneration)
                        return;
                }
                task();
            });
        },
        Qt::QueuedConnection);
}

// Builds the event without sending it, so it can be used under the lock. Each Outgoing must go
// through flush() once, which passes the ownership of its event on.
KVSimFleet::Outgoing KVSimFleet::connectionEvent(Connection* c, int type, qint32 code,
                                                 const QByteArray& payload, bool nullData)
{
    Outgoing o;
    o.tokens = {c->token};
    o.target = c->target;
    o.event = new KVSdkEvent(type, code, c->target.user, payload, nullData);
    return o;
}

// Makes one event for each logged-in session of the device, as several clients may be connected to
// it. With subscribedOnly, sessions that have not turned alarms on are passed over. Needs m_mutex
// held.
void KVSimFleet::deviceEvents(const QString& name, int type, qint32 code,
                              const QByteArray& payload, bool subscribedOnly,
                              QList<Outgoing>* out)
{
    for (Connection* c : std::as_const(m_connections)) {
        if (c->device != name || c->state != Connection::LoggedIn)
            continue;
        if (subscribedOnly && !c->subscribed)
            continue;
        out->append(connectionEvent(c, type, code, payload));
    }
}

void KVSimFleet::postDeviceEvent(const QString& name, int type, qint32 code,
                                 const QByteArray& payload, bool subscribedOnly)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        deviceEvents(name, type, code, payload, subscribedOnly, &out);
    }
    // Outside the block above, because deliver() locks m_mutex itself.
    flush(out);
}

// Sends in the order collected, then empties the list, because its event pointers no longer belong
// to the caller.
void KVSimFleet::flush(QList<Outgoing>& out)
{
    for (Outgoing& o : out)
        deliver(o.tokens, o.target, o.event);
    out.clear();
}

// Whether the session is logged in is decided when the time comes and not when the event is
// planned, so a session lost in between gets nothing.
void KVSimFleet::postLater(Connection* c, int ms, int type, qint32 code,
                           const QByteArray& payload)
{
    schedule(ms, [this, c, type, code, payload]() {
        QList<Outgoing> out;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_connections.contains(c) || c->state != Connection::LoggedIn)
                return;
            out.append(connectionEvent(c, type, code, payload));
        }
        flush(out);
    });
}

// ---------------------------------------------------------------------------------------
// Connections
// ---------------------------------------------------------------------------------------

KVSimFleet::Connection* KVSimFleet::liveConnection(void* h) const
{
    if (!h)
        return nullptr;
    // The handle is only compared, and not read through, until it is found in the list, so a stale
    // or foreign pointer is answered with null. Stopped connections remain in the list but count
    // as gone.
    for (Connection* c : m_connections) {
        if (c == h)
            return c->state == Connection::Stopped ? nullptr : c;
    }
    return nullptr;
}

// The device name is filled in at login and stays after a loss, so an offline session still finds
// its device here. loggedInDevice() is the stricter form for calls that need a live session.
KVSimDevice* KVSimFleet::deviceOf(const Connection* c)
{
    return c && !c->device.isEmpty() ? findDevice(c->device) : nullptr;
}

KVSimDevice* KVSimFleet::loggedInDevice(const Connection* c)
{
    return c && c->state == Connection::LoggedIn ? deviceOf(c) : nullptr;
}

// The first match in list order. An address needs its port as well, while a name or P2P identity
// counts only for idType 1 and then with any port. Each login attempt asks again, so a device that
// is added or moved later can still be reached.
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

// Only starts the connection: the handle comes back at once, and the outcome of the login follows
// as a Connection event. A null handle means an invalid request or a scripted failure, and no
// event follows it.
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
    // The strings are copied, so the caller's request need not outlive the call.
    c->address = QByteArray(info->address);
    c->userName = info->userName ? QByteArray(info->userName) : QByteArray();
    c->password = info->password ? QByteArray(info->password) : QByteArray();
    c->port = quint16(info->port);
    c->factoryType = factoryType;
    c->idType = info->idType;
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
    // No device may match yet, and then only a fault without a device name can fit. The object is
    // not in m_connections at this point and no task knows it, so it can simply be deleted.
    if (takeFault(QStringLiteral("ConnectionStartEx"), d ? d->name : QString(), -1, &f)
        && !f.timeout) {
        delete c;
        journalLocked(QStringLiteral("ConnectionStartEx"), d ? d->name : QString(), args, 0);
        return nullptr;
    }
    m_connections.append(c);
    journalLocked(QStringLiteral("ConnectionStartEx"), d ? d->name : QString(), args, c->id);
    // Even with a delay of 0 the attempt runs in the worker and waits for this lock, so the start
    // is journalled before its login.
    scheduleLogin(c, m_controls.loginDelay);
    return c;
}

// Each call makes the attempts planned before it void, so only the newest counts. If attempt 3
// waits for its retry and deviceUp() plans attempt 4, number 3 finds the counter at 4 and returns.
void KVSimFleet::scheduleLogin(Connection* c, int ms)
{
    const int attempt = ++c->attempt;
    schedule(ms, [this, c, attempt]() { loginAttempt(c, attempt); });
}

void KVSimFleet::loginAttempt(Connection* c, int attempt)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_running || !m_connections.contains(c) || c->attempt != attempt)
            return;
        // Sessions that are logged in, ended or stopped do not log in again.
        if (c->state != Connection::Connecting && c->state != Connection::Lost)
            return;
        KVSimDevice* d = matchDevice(c);
        const QString name = d ? d->name : QString();
        Fault f;
        if (takeFault(QStringLiteral("ConnectionStartEx"), name, -1, &f) && f.timeout) {
            // No event is sent: to the client this looks like a device that does not respond, and
            // the attempt is repeated after the retry interval.
            journalLocked(QStringLiteral("login"), name, QStringLiteral("no answer"), 0);
            scheduleLogin(c, m_controls.retryInterval);
            return;
        }
        int code = KV_LOGGED_IN;
        // The order decides the code: a device that is absent, down or of another factory type
        // fails before its scripted refusal is looked at, and the credentials count last.
        if (!d || !d->up || d->factoryType != c->factoryType)
            code = KV_LOGIN_FAILED;
        else if (d->refuseCode)
            code = d->refuseCode;
        else if (!d->checkLogin(c->userName, c->password))
            code = KV_LOGIN_REFUSED;
        journalLocked(QStringLiteral("login"), name, QString(), code);
        if (code == KV_LOGGED_IN) {
            // Each login starts without an alarm subscription, so the client has to renew it after
            // a loss. everLoggedIn stays set and lets getDevInfo() answer while the session is
            // offline.
            c->state = Connection::LoggedIn;
            c->everLoggedIn = true;
            c->subscribed = false;
            c->device = d->name;
            out.append(connectionEvent(c, KVSdkEvent::Connection, code, QByteArray()));
        } else {
            // A lost connection retries quietly while its device cannot be reached.
            const bool quiet = c->state == Connection::Lost && (!d || !d->up);
            if (!quiet)
                out.append(connectionEvent(c, KVSdkEvent::Connection, code, QByteArray()));
            // Every refusal is retried, wrong credentials included, for as long as the connection
            // is not stopped. The state stays what it was, Connecting or Lost.
            scheduleLogin(c, m_controls.retryInterval);
        }
    }
    flush(out);
}

// The object stays in m_connections as Stopped until stop() frees it. Later tasks and calls with
// this handle can then still recognise it, and its address cannot go to a new connection in the
// same run. A second stop of the handle answers KV_ERR_HANDLE.
int KVSimFleet::connectionStop(void* h)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    if (!c) {
        journalLocked(QStringLiteral("ConnectionStop"), QString(), hex(h), KV_ERR_HANDLE);
        return KV_ERR_HANDLE;
    }
    c->token->alive = false;
    c->state = Connection::Stopped;
    // Voids a login attempt that is still waiting for its timer.
    ++c->attempt;
    for (auto it = m_tests.begin(); it != m_tests.end();) {
        // Tests end with their connection. erase() already returns the next entry, so the iterator
        // is advanced only in the other branch.
        if (it.key().first == c) {
            it->token->alive = false;
            it = m_tests.erase(it);
        } else {
            ++it;
        }
    }
    // Upgrades are only marked; the next step of each sees the dead token and plans no further
    // one.
    for (Upgrade* u : std::as_const(m_upgrades)) {
        if (u->connection == c)
            u->token->alive = false;
    }
    journalLocked(QStringLiteral("ConnectionStop"), c->device, hex(h), 0);
    return 0;
}

// Takes the device off the network and drops its sessions with `code`. With `up` cleared, the
// retries that dropSession() plans find the device unreachable and stay silent until deviceUp().
void KVSimFleet::deviceDown(const QString& name, int code)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        KVSimDevice* d = findDevice(name);
        if (!d)
            return;
        d->up = false;
        for (Connection* c : std::as_const(m_connections)) {
            if (c->device != name || c->state != Connection::LoggedIn)
                continue;
            dropSession(c, code, &out);
        }
    }
    flush(out);
}

// KV_SESSION_ENDED is final: loginAttempt() does not accept the state Ended, so the client must
// start a new connection. Any other code makes the session Lost and plans a retry. The event is
// only collected; the caller flushes it after releasing the lock.
void KVSimFleet::dropSession(Connection* c, int code, QList<Outgoing>* out)
{
    c->subscribed = false;
    out->append(connectionEvent(c, KVSdkEvent::Connection, code, QByteArray()));
    if (code == KV_SESSION_ENDED) {
        c->state = Connection::Ended;
    } else {
        c->state = Connection::Lost;
        scheduleLogin(c, m_controls.retryInterval);
    }
}

// Besides setting the flag, it replaces the pending retry of each waiting connection by one after
// the login delay. A connection that never logged in has no device name yet and is found through
// matchDevice().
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
        if (c->device == name || matchDevice(c) == d)
            scheduleLogin(c, m_controls.loginDelay);
    }
}

// Takes effect at the next login attempt; sessions already logged in go on. A code of 0 lifts the
// refusal.
void KVSimFleet::refuseLogins(const QString& name, int code)
{
    QMutexLocker lock(&m_mutex);
    if (KVSimDevice* d = findDevice(name))
        d->refuseCode = code;
}

// Only the event is sent: the sessions stay logged in whatever the code says, unlike with
// deviceDown().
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
    // The structure is addressed byte by byte, so its size is the bound; an offset outside it is
    // ignored.
    if (!d || offset < 0 || offset >= int(sizeof(KVDeviceInfo)))
        return;
    reinterpret_cast<quint8*>(&d->info)[offset] = value;
}

// Changes the stored state silently; postChannelState() is the one that also tells the clients.
void KVSimFleet::setChannelState(const QString& name, int channel, qint8 state)
{
    QMutexLocker lock(&m_mutex);
    KVSimDevice* d = findDevice(name);
    if (d && channel >= 0 && channel < d->channels.size())
        d->channels[channel].state = state;
}

// Works for a session that was logged in once, even while it is offline, because the data comes
// from the device's entry. A null or too small block is refused before the fault is looked up, so
// a bad call does not use up a one-time fault.
int KVSimFleet::getDevInfo(void* h, void* block, int size)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    int result = 0;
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

// Needs a logged-in session. The setting lasts until the session is dropped, and a new login
// starts without it.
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
    return result;
}

// Accepts or refuses the command at once; for most commands the data follows as a DeviceNotify
// event from answerCommand(). A return of 0 thus means accepted, not answered.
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
    // Two shapes are known: a query has its number in `command` and the value 890, an action has
    // command 0 and its number in `value`. Everything else is a parameter error.
    const bool query = value == 890
                       && (command == 610 || command == 611 || command == 612
                           || command == 613 || command == 614 || command == 616);
    const bool action = command == 0 && (value == 320 || value == 336);
    if (!query && !action)
        return done(KV_ERR_PARAM);
    // A fault's id is compared with whichever of the two carries the number: 611 for a query, 336
    // for command 0 with value 336. A timeout fault returns 0 and schedules no answer, so the
    // client waits in vain.
    Fault f;
    if (takeFault(QStringLiteral("SimpleCmd"), d->name, command ? command : value, &f))
        return done(f.timeout ? 0 : f.result);
    // Served on the spot without an event; remote test 336 reads the stored switch later, in
    // defaultTestResult().
    if (command == 0 && value == 336) {
        if (!data || length < int(sizeof(ZeroChannelSwitch)))
            return done(KV_ERR_PARAM);
        std::memcpy(&d->zeroSwitch, data, sizeof(ZeroChannelSwitch));
        return done(0);
    }
    schedule(m_controls.replyDelay,
             [this, c, command, value]() { answerCommand(c, command, value); });
    return done(0);
}

// Runs in the worker after the reply delay and builds the payload from the device as it is then,
// not as it was when the command came. If the session was lost or the device removed meanwhile,
// there is no answer.
void KVSimFleet::answerCommand(Connection* c, int command, int value)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_connections.contains(c) || c->state != Connection::LoggedIn)
            return;
        KVSimDevice* d = deviceOf(c);
        if (!d)
            return;
        QByteArray payload;
        // The answer carries the command's own number unless a case sets another: 612 is answered
        // as 205 and 613 as 206.
        int code = command;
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
            for (const KVPeaAnalysisMessage& m : std::as_const(d->pea))
                payload += bytesOf(m);
            break;
        case 613:
            code = 206;
            for (const KVOscAnalysisMessage& m : std::as_const(d->osc))
                payload += bytesOf(m);
            break;
        case 616: {
            KVStatusReport r = {};
            r.size = sizeof(KVStatusReport);
            r.channelCount = d->info.channelCount;
            // The mask has 32 bits, so channels from 32 on are left out, and only state 2 counts
            // as online. With channels 0 and 3 online the mask is 9.
            for (int ch = 0; ch < qMin(32, int(d->channels.size())); ++ch) {
                if (d->channels[ch].state == 2)
                    r.onlineMask |= 1u << ch;
            }
            payload = bytesOf(r);
            break;
        }
        case 0:
            if (value == 320) {
                // FTP upgrade: rising progress, then the final state.
                const int steps = 4;
                // Five events with 0, 25, 50, 75 and 100 percent, the last with the configured
                // final state. The spacing is at least 1 ms even without a reply delay, so each is
                // due later than the one before. postLater() checks the session again for each.
                for (int k = 0; k <= steps; ++k) {
                    KVFtpUpgradeProgress p = {};
                    p.percent = quint8(k * 100 / steps);
                    p.state = k < steps ? 1 : quint8(m_controls.ftpFinalState);
                    postLater(c, k * qMax(1, m_controls.replyDelay), KVSdkEvent::DeviceNotify, 203,
                              bytesOf(p));
                }
                // The progress events are already planned, so the single answer after the switch
                // is skipped.
                return;
            }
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
        // Only codes 189, 191 and 192 have a payload form here, and 255 is the last channel that
        // eight mask words of 32 bits can hold.
        if (!d || (code != 189 && code != 191 && code != 192) || channel < 0 || channel > 255)
            return;
        QByteArray payload;
        // Flag 0x04 selects the bitmap form, with one word for the channel concerned and one for
        // its state. Channels 0 to 31 use words 0 and 1, higher ones words 6 + k and 14 + k:
        // channel 40 gives k = 1 and bit 8, so words 7 and 15.
        if (d->info.flags247 & 0x04) {
            KVAlarmMessage m = {};
            const int k = channel / 32;
            const quint32 bit = 1u << (channel % 32);
            m.words[k == 0 ? 0 : 6 + k] = bit;
            m.words[k == 0 ? 1 : 14 + k] = on ? bit : 0;
            payload = bytesOf(m);
        } else {
            // The plain form counts channels from 1, so channel 0 is sent as 1. Code 189 sends
            // four words, the others five.
            const quint32 words[5] = {quint32(channel + 1), on ? 1u : 0u, 0, 0, 0};
            payload = QByteArray(reinterpret_cast<const char*>(words), code == 189 ? 16 : 20);
        }
        // Alarms reach subscribed sessions only, whereas postNotification() reaches every
        // logged-in session of the device.
        deviceEvents(name, KVSdkEvent::DeviceNotify, code, payload, true, &out);
    }
    flush(out);
}

void KVSimFleet::postNotification(const QString& name, int code, const QByteArray& payload)
{
    postDeviceEvent(name, KVSdkEvent::DeviceNotify, code, payload, false);
}

// Stores the new state and announces it as code 190. The device keeps only the low byte of the
// state, while the message is built with the full word. An unknown channel changes nothing and
// sends nothing.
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

// Sends 0xFF bytes of the wanted length by the normal way, whether or not the length fits the
// record of that code. A negative length gives an empty payload.
void KVSimFleet::sendMalformedPayload(const QString& name, int code, int length)
{
    postNotification(name, code, QByteArray(qMax(0, length), char(0xFF)));
}

// ---------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------

namespace {

// Whether a 36-byte channel selector asks for item `index`. Other selectors (own records,
// the 24-byte form, none) ask for everything.
bool selects(const void* selector, quint32 paramId, int index)
{
    if (!selector || readU32(selector) != sizeof(ParamSelector))
        return true;
    // The first word has two readings for 508: 0xFFFF0028 names channel 40, but 0xFFFF0005 stays a
    // mask, here of channels 0, 2 and 16 to 31.
    const quint32 first = readU32(selector, 4);
    // 508 may name one channel from 32 on as 0xFFFF0000 + ch instead of a mask bit.
    if (paramId == 508 && (first & 0xFFFF0000u) == 0xFFFF0000u && (first & 0xFFFF) >= 32
        && (first & 0xFFFF) < 256)
        return index == int(first & 0xFFFF);
    if (index >= 256)
        return false;
    // Eight mask words follow the size word, enough for 256 items. Index 40 is looked up in the
    // word at offset 4 + 4 * 1 = 8, bit 8.
    return readU32(selector, 4 + 4 * (index / 32)) & (1u << (index % 32));
}

// Only parameters with one item per channel, and 591 whatever its shape says, are filtered; for
// the others the selector is ignored and every item is given.
bool channelSelected(const KVSimParamShape& shape, const void* selector, int index)
{
    const bool filtered = shape.perChannel || shape.id == 591;
    return !filtered || selects(selector, shape.id, index);
}

// Splits microseconds since the epoch into six fields in UTC, so the result does not depend on the
// host's time zone. `f` must have room for six ints.
void dateFields(qint64 us, int* f)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    f[0] = t.date().year();
    f[1] = t.date().month();
    f[2] = t.date().day();
    f[3] = t.time().hour();
    f[4] = t.time().minute();
    f[5] = t.time().second();
}

// A number for comparing only, not a count of seconds. With fields in their usual ranges each
// factor exceeds the highest value of its field, 13 for months up to 12 and 32 for days up to 31,
// so a later time has the larger key.
qint64 logTimeKey(const DeviceLogTime& t)
{
    return ((((qint64(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60
           + t.second;
}

// Goes through dateFields(), so log times are in UTC as well.
DeviceLogTime logTimeFromUs(qint64 us)
{
    int f[6];
    dateFields(us, f);
    DeviceLogTime t = {};
    t.year = quint16(f[0]);
    t.month = quint8(f[1]);
    t.day = quint8(f[2]);
    t.hour = quint8(f[3]);
    t.minute = quint8(f[4]);
    t.second = quint8(f[5]);
    return t;
}

// Lists the parameters that a byte of the 521 record restores to their defaults. The argument is
// the offset of that byte, and an offset without a group gives an empty list.
QList<quint32> restoreGroup(int flagByte)
{
    switch (flagByte) {
    case 4: return {501, 507, 526, 545, 570, 571, 572, 573, 587};
    case 5: return {503, 519, 520, 585, 598, 599};
    case 6: return {511, 512, 514, 527, 529, 548, 549, 551, 552, 563, 564};
    case 7: return {516, 517, 518, 531, 566, 567, 568, 578, 582};
    case 8: return {508, 509, 510};
    case 9: return {505};
    case 10: return {524, 525, 556, 558, 581, 583, 584, 586, 591, 592, 601, 1003};
    default: return {};
    }
}

} // namespace

// Works on a copy, so what is filled in here reaches the reader without changing the stored
// parameter. An id the device does not hold gives an empty image.
KVSimParamImage KVSimFleet::imageFor(KVSimDevice* d, quint32 id, bool defaults)
{
    KVSimParamImage img = defaults ? d->defaults.value(id) : d->current.value(id);
    // A web port written by a page or a network change would otherwise lead the client's
    // web request to a real host at the simulated address.
    if (id == 511 && img.header.size() >= 24) {
        qToLittleEndian<quint32>(d->reportedWebPort(), img.header.data() + 20);
    }
    // The clock moves on, so its fields are filled in at each read: a 16-bit year counted from
    // 2000 at bytes 8 and 9, then month, day, hour, minute and second at bytes 10 to 14. The year
    // 2025 is stored as 25.
    if (id == 524 && img.header.size() >= 16) {
        int f[6];
        dateFields(d->nowUs(), f);
        const quint16 year = quint16(f[0] - 2000);
        std::memcpy(img.header.data() + 8, &year, 2);
        for (int k = 1; k < 6; ++k)
            img.header[9 + k] = char(f[k]);
    }
    return img;
}

// The checks both query calls share, in the order handle, session, parameter, fault; m_mutex must
// be held. The device is handed out even when a later check fails, because the caller journals its
// name. The image is filled only when the result is 0. A null id stands for a missing request.
int KVSimFleet::readTarget(void* h, const QString& operation, const quint32* id, bool defaults,
                           KVSimDevice** device, const KVSimParamShape** shape,
                           KVSimParamImage* image)
{
    Connection* c = liveConnection(h);
    *device = loggedInDevice(c);
    if (!c)
        return KV_ERR_HANDLE;
    if (!*device)
        return KV_ERR_OFFLINE;
    *shape = id ? KVSimParamTable::find(*id) : nullptr;
    if (!*shape || !(*shape)->readable)
        return KV_ERR_PARAM;
    Fault f;
    if (takeFault(operation, (*device)->name, int(*id), &f))
        return f.result;
    *image = imageFor(*device, *id, defaults);
    return 0;
}

// Prepares the records under the lock and calls back only after its release, so a callback can
// itself call the fleet. The pointer a callback gets leads into a local buffer and is gone once
// this call returns.
int KVSimFleet::queryParam(void* h, const ParamQueryRequest* request, bool defaults)
{
    QList<QPair<QKVParamCallback, QByteArray>> calls;
    void* user = request ? request->user : nullptr;
    {
        QMutexLocker lock(&m_mutex);
        const QString op = defaults ? QStringLiteral("QueryDefaultParam")
                                    : QStringLiteral("QueryParam");
        const quint32 id = request ? request->paramId : 0;
        const QString args = QStringLiteral("%1 param %2 selector %3 header %4 item %5")
                                 .arg(hex(h)).arg(id).arg(hex(request ? request->selector
                                                                      : nullptr))
                                 .arg(request ? request->headerSize : 0)
                                 .arg(request ? request->itemSize : 0);
        KVSimDevice* d = nullptr;
        const KVSimParamShape* shape = nullptr;
        KVSimParamImage img;
        const int checked = readTarget(h, op, request ? &id : nullptr, defaults, &d, &shape,
                                       &img);
        auto done = [&](int result) {
            journalLocked(op, d ? d->name : QString(), args, result);
            return result;
        };
        if (checked != 0)
            return done(checked);
        const bool singleRecord = shape->singleRecord();
        const bool singleItem = shape->singleItem();
        if (singleRecord || singleItem) {
            const QByteArray rec = singleRecord ? img.header : img.items.value(0);
            // The record is given at its own size or at the size asked for, whichever is larger,
            // so a callback that reads the requested size stays inside the buffer.
            const int want = int(singleRecord ? request->headerSize : request->itemSize);
            // Through whichever callback is present, the one of the record's kind first.
            QKVParamCallback cb = singleRecord
                ? (request->headerCallback ? request->headerCallback : request->itemCallback)
                : (request->itemCallback ? request->itemCallback : request->headerCallback);
            if (cb) {
                calls.append(qMakePair(cb, sized(rec, qMax(int(rec.size()), want))));
            } else if (request->selector
                       && (readU32(request->selector) == quint32(rec.size())
                           || request->headerSize == quint32(rec.size()))) {
                // A request without callbacks names the record to fill as its selector.
                std::memcpy(request->selector, rec.constData(), size_t(rec.size()));
            }
        } else {
            // For parameters made of a header and items, the header callback comes first and then
            // one call for each selected item. A part without a callback is left out and is no
            // error.
            if (!img.header.isEmpty() && request->headerCallback) {
                calls.append(qMakePair(request->headerCallback,
                                       sized(img.header, qMax(int(img.header.size()),
                                                              int(request->headerSize)))));
            }
            if (request->itemCallback) {
                for (int k = 0; k < img.items.size(); ++k) {
                    if (!channelSelected(*shape, request->selector, k))
                        continue;
                    calls.append(qMakePair(request->itemCallback,
                                           sized(img.items[k], qMax(int(img.items[k].size()),
                                                                    int(request->itemSize)))));
                }
            }
        }
        done(0);
    }
    for (const auto& call : std::as_const(calls))
        call.first(call.second.constData(), user);
    return 0;
}

// Fills the caller's buffers directly instead of calling back. Header and items are independent: a
// part with a null pointer or a size of zero is passed over.
int KVSimFleet::queryParamEx(void* h, const ParamQueryExRequest* request, bool defaults)
{
    QMutexLocker lock(&m_mutex);
    const QString op = defaults ? QStringLiteral("QueryDefaultParamEx")
                                : QStringLiteral("QueryParamEx");
    const quint32 id = request ? request->paramId : 0;
    const QString args = QStringLiteral("%1 param %2 header %3 items %4 x %5")
                             .arg(hex(h)).arg(id).arg(request ? request->headerSize : 0)
                             .arg(request ? request->itemCount : 0)
                             .arg(request ? request->itemSize : 0);
    KVSimDevice* d = nullptr;
    const KVSimParamShape* shape = nullptr;
    KVSimParamImage img;
    const int checked = readTarget(h, op, request ? &id : nullptr, defaults, &d, &shape, &img);
    auto done = [&](int result) {
        journalLocked(op, d ? d->name : QString(), args, result);
        return result;
    };
    if (checked != 0)
        return done(checked);
    const bool singleRecord = shape->singleRecord();
    const bool singleItem = shape->singleItem();
    if (request->header && request->headerSize) {
        // A parameter that is a single item may have no header, and then a header request gets
        // that item. With nothing to give the call is refused and does not return a zeroed buffer.
        QByteArray src = img.header;
        if (src.isEmpty() && singleItem)
            src = img.items.value(0);
        if (src.isEmpty())
            return done(KV_ERR_PARAM);
        std::memcpy(request->header, sized(src, int(request->headerSize)).constData(),
                    request->headerSize);
    }
    if (request->items && request->itemSize && request->itemCount) {
        QVector<QByteArray> list;
        if (singleRecord) {
            list.append(img.header);
        } else {
            for (int k = 0; k < img.items.size(); ++k) {
                if (channelSelected(*shape, request->selector, k))
                    list.append(img.items[k]);
            }
        }
        char* out = static_cast<char*>(request->items);
        // Selected items are packed from slot 0 on: with channels 2 and 5 selected they land in
        // slots 0 and 1. Slots beyond the list are filled with zeros, so no old bytes remain in
        // the caller's buffer.
        for (quint32 slot = 0; slot < request->itemCount; ++slot) {
            const QByteArray item = sized(int(slot) < list.size() ? list[int(slot)]
                                                                  : QByteArray(),
                                          int(request->itemSize));
            std::memcpy(out + size_t(slot) * request->itemSize, item.constData(),
                        request->itemSize);
        }
    }
    return done(0);
}

// Works on a copy of the stored image and writes it back only after the last check, so a refused
// write leaves the parameter as it was. Then come the side effects, the record for lastSet() and,
// once the lock is released, the events.
int KVSimFleet::setParam(void* h, const ParamSetRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const quint32 id = request ? request->paramId : 0;
    const QString args = QStringLiteral("%1 param %2 header %3 items %4 count %5")
                             .arg(hex(h)).arg(id).arg(hex(request ? request->header : nullptr))
                             .arg(hex(request ? request->items : nullptr))
                             .arg(request ? request->itemCount : 0);
    auto done = [&](int result) {
        // -1 means "handled by the page" to the configuration frame: never answer it.
        if (result == -1)
            result = KV_FAILED;
        journalLocked(QStringLiteral("SetParam"), d ? d->name : QString(), args, result);
        return result;
    };
    if (!c)
        return done(KV_ERR_HANDLE);
    if (!d)
        return done(KV_ERR_OFFLINE);
    const KVSimParamShape* shape = request ? KVSimParamTable::find(id) : nullptr;
    if (!shape || !shape->writable || (!request->header && !request->items))
        return done(KV_ERR_PARAM);
    Fault f;
    if (takeFault(QStringLiteral("SetParam"), d->name, int(id), &f))
        return done(f.result);

    const bool singleRecord = shape->singleRecord();
    const bool singleItem = shape->singleItem();
    // The size of a single record; 524 comes in two layouts told apart by the size word.
    auto recordSize = [&](const void* p) -> int {
        if (id != 524)
            return int(shape->headerSize);
        // The size word decides how many bytes are read from the client's pointer, so a value
        // other than 152 or 72 becomes -1 and the write is refused.
        const quint32 size = readU32(p);
        return size == 152 || size == 72 ? int(size) : -1;
    };
    KVSimParamImage img = d->current.value(id);
    QByteArray raw;
    if (request->header) {
        // Single-item parameters accept their item through the header pointer too; its length
        // comes from the shape and not from the request.
        if (singleItem) {
            img.items = {QByteArray(static_cast<const char*>(request->header),
                                    int(shape->itemSize))};
            raw += img.items[0];
        } else if (shape->headerSize) {
            const int n = recordSize(request->header);
            if (n < 0)
                return done(KV_ERR_PARAM);
            img.header = QByteArray(static_cast<const char*>(request->header), n);
            raw += img.header;
        }
    }
    if (request->items) {
        const char* items = static_cast<const char*>(request->items);
        const int size = int(shape->itemSize);
        const int count = int(request->itemCount);
        if (singleRecord) {
            // The record may come as the item pointer, with a count of 0 or 1.
            const int n = recordSize(items);
            if (n < 0)
                return done(KV_ERR_PARAM);
            img.header = QByteArray(items, n);
            raw += img.header;
        } else if (size && count > 0) {
            QVector<QByteArray> given;
            // At most 256 items are read, whatever the count says.
            for (int k = 0; k < qMin(count, 256); ++k)
                given.append(QByteArray(items + size_t(k) * size, size));
            // lastSet() shows all items read, including those that the cases below leave out.
            for (const QByteArray& g : std::as_const(given))
                raw += g;
            switch (shape->count) {
            case KVSimParamShape::Channels:
                if (id == 508 || id == 530) {
                    for (const QByteArray& g : std::as_const(given)) {
                        // These two parameters name the channel inside each item, in the word at
                        // offset 4, so items may come in any order and for some channels only. One
                        // unknown channel refuses the whole write.
                        const int ch = channelOfWord(readU32(g.constData(), 4));
                        if (ch < 0 || ch >= img.items.size())
                            return done(KV_ERR_PARAM);
                        img.items[ch] = g;
                        // A nonzero byte 12 in a 508 item asks for the defaults of its channel,
                        // which then take the place of the item just stored.
                        if (id == 508 && g[12] != 0) {
                            img.items[ch] = d->defaults.value(508).items.value(ch);
                        }
                    }
                } else {
                    // Here the position is the channel. Surplus items are dropped, and channels
                    // without an item keep what they had.
                    for (int k = 0; k < qMin(int(given.size()), int(img.items.size())); ++k)
                        img.items[k] = given[k];
                }
                break;
            case KVSimParamShape::Analog:
                for (int k = 0; k < qMin(int(given.size()), int(img.items.size())); ++k)
                    img.items[k] = given[k];
                break;
            case KVSimParamShape::Fixed:
                // A fixed list keeps its length: entries are replaced in place, and items beyond
                // it are ignored.
                given.resize(qMin(int(given.size()), int(shape->fixedCount)));
                for (int k = 0; k < given.size(); ++k) {
                    if (k < img.items.size())
                        img.items[k] = given[k];
                }
                break;
            case KVSimParamShape::IpFilter:
                img.items.clear();
                // The given list replaces the old one and ends at the first entry whose byte 8 is
                // zero; what follows is ignored.
                for (const QByteArray& g : std::as_const(given)) {
                    if (g[8] == 0)
                        break;
                    img.items.append(g);
                }
                break;
            default:
                img.items = given;
                break;
            }
        }
    }
    // Taken before the effects run, because writing 530 sets the channel states and only those
    // that differ afterwards are announced.
    QVector<qint8> statesBefore;
    for (const KVChannelStatus& st : std::as_const(d->channels))
        statesBefore.append(st.state);
    d->current[id] = img;
    applySetEffects(d, id, d->current[id]);
    m_lastSet[qMakePair(d->name, id)] = raw;

    // A camera added or removed on a channel is announced like any channel state change.
    QList<Outgoing> out;
    for (int ch = 0; ch < d->channels.size(); ++ch) {
        const qint8 state = d->channels[ch].state;
        if (state == statesBefore.value(ch))
            continue;
        // The step through quint8 keeps a negative state within the low byte: -1 is sent as 255
        // and not as 0xFFFFFFFF.
        deviceEvents(d->name, KVSdkEvent::DeviceNotify, 190,
                     bytesOf(d->stateMessage(ch, quint32(quint8(state)))), false, &out);
    }
    if (id == 505 && m_controls.closeOnPasswordChange) {
        // Sessions whose credentials no longer match are closed; their retries are refused
        // until the client starts them again with the new password.
        for (Connection* other : std::as_const(m_connections)) {
            if (other->device != d->name || other->state != Connection::LoggedIn
                || d->checkLogin(other->userName, other->password))
                continue;
            dropSession(other, KV_CONNECTION_CLOSED, &out);
        }
    }
    const int result = done(0);
    // flush() needs the lock free. The device pointer is not used from here on, as it holds only
    // under the lock.
    lock.unlock();
    flush(out);
    return result;
}

// Carries out what a written parameter means for the rest of the device; parameters without a case
// are merely stored. `image` is the stored record itself, so what is changed in it here is what
// later reads return. Called with m_mutex held.
void KVSimFleet::applySetEffects(KVSimDevice* d, quint32 id, KVSimParamImage& image)
{
    switch (id) {
    case 524:
        if (image.header.size() >= 16) {
            // Reads the layout that imageFor() writes, so a clock written back unchanged sets the
            // same time.
            quint16 year = 0;
            std::memcpy(&year, image.header.constData() + 8, 2);
            const auto b = [&](int k) { return int(quint8(image.header[k])); };
            d->setClockFromFields(2000 + year, b(10), b(11), b(12), b(13), b(14));
        }
        break;
    case 530:
        // Byte 90 of an item decides the state of its channel: nonzero gives 2, which the status
        // report counts as online, and zero gives 0.
        for (int ch = 0; ch < qMin(int(image.items.size()), int(d->channels.size())); ++ch)
            d->channels[ch].state = image.items[ch][90] != 0 ? 2 : 0;
        break;
    case 601:
        // Byte 43 is mirrored into bit 0x02 of flags247, so that device information read
        // afterwards agrees with the parameter.
        if (image.header.size() > 43) {
            if (image.header[43])
                d->info.flags247 |= 0x02;
            else
                d->info.flags247 &= quint8(~0x02);
        }
        break;
    case 521:
        // Bytes 4 to 10 are switches for one group each: a record with only byte 9 set restores
        // 505 and nothing else. The defaults are copied over the current values, but the effects
        // of those parameters are not run.
        for (int k = 4; k <= 10 && k < image.header.size(); ++k) {
            if (!image.header[k])
                continue;
            for (quint32 p : restoreGroup(k))
                d->current[p] = d->defaults.value(p);
        }
        break;
    case 580: {
        // The search runs while its conditions are being written, and the hits are stored as the
        // header of parameter 324, where a later query reads them. A record that is too short runs
        // no search and leaves the earlier hits.
        ensureLogs(d);
        if (image.header.size() < int(sizeof(DeviceLogSearch)))
            break;
        DeviceLogSearch s;
        std::memcpy(&s, image.header.constData(), sizeof(s));
        auto key = [](const qint32* t) {
            DeviceLogTime l = {};
            // The search counts years from 1900, so 125 stands for 2025.
            l.year = quint16(t[0] + 1900);
            l.month = quint8(t[1]);
            l.day = quint8(t[2]);
            l.hour = quint8(t[3]);
            l.minute = quint8(t[4]);
            l.second = quint8(t[5]);
            return logTimeKey(l);
        };
        DeviceLogList list = {};
        list.size = sizeof(DeviceLogList);
        int n = 0;
        for (const DeviceLogRecord& r : std::as_const(d->logs)) {
            const qint64 t = logTimeKey(r.time);
            // Both ends are included. At most 300 hits are kept, the first ones in the order of
            // the log.
            if (t < key(s.start) || t > key(s.end) || n >= 300)
                continue;
            // Type 0 takes everything. Otherwise the main types are folded by the remainder of 5,
            // so type 1 finds main types 1 and 6.
            if (s.type != 0 && r.mainType % 5 != s.type)
                continue;
            const QByteArray when = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                        .arg(r.time.year)
                                        .arg(r.time.month, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.day, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.hour, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.minute, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.second, 2, 10, QLatin1Char('0'))
                                        .toLatin1();
            const QByteArray what = QByteArray("event ") + QByteArray::number(r.logType);
            // qstrncpy ends the text with a zero inside the 32 bytes and cuts it where necessary.
            qstrncpy(list.entries[n][0], when.constData(), 32);
            qstrncpy(list.entries[n][1], what.constData(), 32);
            ++n;
        }
        d->current[324].header = bytesOf(list);
        break;
    }
    case 1003:
        if (image.header.size() > 74) {
            // Bytes 73 and 74 are orders and not state: a number from 1 to 3 sets or clears the
            // flag at 69 plus that number, so 2 acts on byte 71. Removal comes second and wins
            // when both name the same flag. The orders are then zeroed, so a later read shows only
            // the flags.
            const int install = quint8(image.header[73]);
            const int remove = quint8(image.header[74]);
            if (install >= 1 && install <= 3)
                image.header[70 + install - 1] = 1;
            if (remove >= 1 && remove <= 3)
                image.header[70 + remove - 1] = 0;
            image.header[73] = 0;
            image.header[74] = 0;
        }
        break;
    default:
        break;
    }
}

// Only parameter 310 is answered. The input word is journalled but does not filter the records.
// They are copied under the lock and handed over after its release, as in queryParam().
int KVSimFleet::queryTemporaryParam(void* h, const TemporaryParamRequest* request)
{
    QList<QByteArray> records;
    {
        QMutexLocker lock(&m_mutex);
        Connection* c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        const quint32 input = request && request->input ? readU32(request->input) : 0;
        const QString args = QStringLiteral("%1 param %2 input %3 item %4")
                                 .arg(hex(h)).arg(request ? request->paramId : 0).arg(input)
                                 .arg(request ? request->itemSize : 0);
        int result = 0;
        Fault f;
        if (!c)
            result = KV_ERR_HANDLE;
        else if (!d)
            result = KV_ERR_OFFLINE;
        else if (!request || request->paramId != 310)
            result = KV_ERR_PARAM;
        else if (takeFault(QStringLiteral("QueryTemporaryParam"), d->name, 310, &f))
            result = f.result;
        journalLocked(QStringLiteral("QueryTemporaryParam"), d ? d->name : QString(), args,
                      result);
        if (result)
            return result;
        if (request->itemCallback) {
            for (const IpcSearchRecord& r : std::as_const(d->ipcFound))
                records.append(sized(bytesOf(r), qMax(int(sizeof(r)),
                                                      int(request->itemSize))));
        }
    }
    // Reaching this point means that the request is not null, and without a callback the list is
    // empty.
    for (const QByteArray& r : std::as_const(records))
        request->itemCallback(r.constData(), request->user);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Remote tests
// ---------------------------------------------------------------------------------------

QByteArray KVSimFleet::defaultTestResult(KVSimDevice* d, int testId,
                                         const QByteArray& data) const
{
    KVSimDevice* dev = d;
    if (testId == 336) {
        ZeroChannelReply r = {};
        const int count = dev ? int(dev->info.channelCount) : 0;
        // The smallest of the layouts 4, 9 and 16 that holds the channels: 8 channels give 9
        // windows. Above 16 channels the layout stays at 16.
        r.windowCount = quint8(count <= 4 ? 4 : (count <= 9 ? 9 : 16));
        // A window without a channel is marked with 32: for 8 channels the entries 0 to 7 hold
        // their own index and the other 24 hold 32.
        for (int w = 0; w < 32; ++w)
            r.channels[w] = quint8(w < qMin(count, int(r.windowCount)) ? w : 32);
        // A single-channel view needs the switch on, `alone` set and a channel other than 200;
        // that channel then takes the first window.
        if (dev && dev->zeroSwitch.on && dev->zeroSwitch.alone && dev->zeroSwitch.channel != 200) {
            r.alone = 1;
            r.channels[0] = dev->zeroSwitch.channel;
        }
        return bytesOf(r);
    }
    KVRemoteTestResult r = {};
    QByteArray text = "OK";
    switch (testId) {
    case 303:
        text = "Rebooting";
        break;
    case 321:
        text = "https://cloud.example.net/activate";
        break;
    case 337: {
        // Step 2 is answered with 2 in byte 1 and status 6 at offset 4, every other step with 1
        // and status 2. Data shorter than two bytes counts as step 1.
        const quint8 step = data.size() > 1 ? quint8(data[1]) : 1;
        QByteArray b = bytesOf(r);
        b[1] = char(step == 2 ? 2 : 1);
        const quint32 status = step == 2 ? 6 : 2;
        std::memcpy(b.data() + 4, &status, 4);
        return b;
    }
    case 403: {
        QByteArray b = bytesOf(r);
        // At most 35 bytes go into a zeroed block, so a zero always follows the text.
        const QByteArray id = dev ? dev->p2pId.toUtf8().left(35) : QByteArray();
        std::memcpy(b.data(), id.constData(), size_t(id.size()));
        return b;
    }
    default:
        break;
    }
    qstrncpy(r.text, text.constData(), sizeof(r.text));
    return bytesOf(r);
}

// Answers only whether the test was started; its result comes later from finishTest(). The run is
// registered after the last check, so a refused start leaves no entry behind.
int KVSimFleet::remoteTest(void* h, const RemoteTestRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const int testId = request ? request->testId : 0;
    const QString args = QStringLiteral("%1 test %2 data %3 timeout %4")
                             .arg(hex(h)).arg(testId).arg(request ? request->dataSize : 0)
                             .arg(request ? request->timeoutMs : 0);
    auto done = [&](int result) {
        journalLocked(QStringLiteral("RemoteTest"), d ? d->name : QString(), args, result);
        return result;
    };
    if (!c || !d || !request)
        return done(KV_FAILED);
    const QPair<Connection*, int> key(c, testId);
    // One run per connection and test number: a second start is refused while the first is
    // pending, but other tests can run beside it.
    if (m_tests.contains(key))
        return done(KV_TEST_REFUSED);
    const TestScript script = m_testScripts.value(testId);
    Fault f;
    bool silent = false;
    // A timeout fault lets the start succeed and only holds back the reply; any other fault is the
    // answer of the call itself.
    if (takeFault(QStringLiteral("RemoteTest"), d->name, testId, &f)) {
        if (!f.timeout)
            return done(f.result);
        silent = true;
    }
    // A scripted refusal ends the call here. Any other scripted answer is returned at the end,
    // with the test running.
    if (script.answer == KV_FAILED || script.answer == KV_TEST_REFUSED)
        return done(script.answer);

    TestRun run;
    run.token = std::make_shared<KVSimToken>();
    run.target = Target(request->receiver, request->user);
    // Tells this run from an earlier one of the same test, whose timer may still fire after a stop
    // and a new start.
    run.generation = ++m_testGeneration;
    if (request->data && request->dataSize)
        run.data = QByteArray(static_cast<const char*>(request->data), int(request->dataSize));
    m_tests.insert(key, run);

    const int delay = script.delayMs >= 0 ? script.delayMs : m_controls.replyDelay;
    const int timeout = int(request->timeoutMs);
    const int generation = run.generation;
    // Whichever comes first is scheduled: a delay of 500 with a timeout of 300 gives the timed-out
    // result after 300. A timeout of 0 sets no limit, so a slow reply still comes; a silent test
    // without a timeout gets no result and stays registered until it or its connection is stopped.
    if ((silent || delay > timeout) && timeout > 0)
        schedule(timeout, [=]() { finishTest(c, testId, generation, true); });
    else if (!silent)
        schedule(delay, [=]() { finishTest(c, testId, generation, false); });
    return done(script.answer);
}

// Ends a run in the worker. The entry is removed before the session is checked, so the test can be
// started again even when the session was lost and no event is sent.
void KVSimFleet::finishTest(Connection* c, int testId, int generation, bool timedOut)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_connections.contains(c))
            return;
        auto it = m_tests.find(qMakePair(c, testId));
        if (it == m_tests.end() || it->generation != generation)
            return;
        const TestRun run = it.value();
        m_tests.erase(it);
        KVSimDevice* d = deviceOf(c);
        if (c->state != Connection::LoggedIn || !d)
            return;
        // The script is looked up again here, so a result set after the start still applies;
        // answer and delay were fixed at the start.
        const TestScript script = m_testScripts.value(testId);
        QByteArray block;
        qint32 further = 0;
        if (timedOut) {
            KVRemoteTestResult r = {};
            r.code = -1;
            block = bytesOf(r);
            // For test 403 the block is cleared and the -1 goes to offset 36, behind the text of
            // its normal reply.
            if (testId == 403) {
                const qint32 code = -1;
                block.fill('\0');
                std::memcpy(block.data() + 36, &code, 4);
            }
        } else if (script.hasResult) {
            block = script.block;
            further = script.further;
        } else {
            block = defaultTestResult(d, testId, run.data);
        }
        auto* event = new KVSdkEvent(KVSdkEvent::RemoteTestResult, testId, run.target.user,
                                     block);
        // For this event the length slot carries the test's further value.
        event->length = further;
        Outgoing o;
        // With both tokens, stopping either the connection or the test marks an event that is
        // already on its way.
        o.tokens = {c->token, run.token};
        o.target = run.target;
        o.event = event;
        out.append(o);
        journalLocked(QStringLiteral("RemoteTestResult"), d->name,
                      QStringLiteral("test %1%2").arg(testId)
                          .arg(timedOut ? QStringLiteral(" timed out") : QString()),
                      0);
    }
    flush(out);
}

// Stopping a test that is not running still answers 0; only a dead handle is an error. The timer
// is left to fire, and finishTest() then finds no entry or one of another generation.
int KVSimFleet::remoteTestStop(void* h, int testId)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    int result = 0;
    if (!c) {
        result = KV_ERR_HANDLE;
    } else {
        auto it = m_tests.find(qMakePair(c, testId));
        if (it != m_tests.end()) {
            it->token->alive = false;
            m_tests.erase(it);
        }
    }
    journalLocked(QStringLiteral("RemoteTestStop"), c ? c->device : QString(),
                  QStringLiteral("%1 test %2").arg(hex(h)).arg(testId), result);
    return result;
}

// Redirects the pending result of a running test to another receiver. Returns 1 when that was done
// and 0 otherwise, a dead handle included. Timer, token and data of the run stay as they are.
int KVSimFleet::remoteTestNotify(void* h, QObject* receiver, void* user, int testId)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    int result = 0;
    if (c) {
        auto it = m_tests.find(qMakePair(c, testId));
        if (it != m_tests.end() && receiver) {
            it->target = Target(receiver, user);
            result = 1;
        }
    }
    journalLocked(QStringLiteral("GetRemoteTestNotify"), c ? c->device : QString(),
                  QStringLiteral("%1 receiver %2 test %3").arg(hex(h), hex(receiver)).arg(testId),
                  result);
    return result;
}

// Changes nothing in the device: the command is checked and journalled with its arguments, which
// is where it can be seen. Faults are matched by the command number.
int KVSimFleet::ptzControl(void* h, int command, const PtzControlRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    int result = 0;
    Fault f;
    if (!d || !request)
        result = KV_FAILED;
    else if (takeFault(QStringLiteral("PTZControl"), d->name, command, &f))
        result = f.result;
    journalLocked(QStringLiteral("PTZControl"), d ? d->name : QString(),
                  request ? QStringLiteral("%1 command %2 channel %3 word1 %4 word2 %5")
                                .arg(hex(h)).arg(command).arg(request->channel)
                                .arg(request->word1).arg(request->word2)
                          : QStringLiteral("%1 command %2 null").arg(hex(h)).arg(command),
                  result);
    return result;
}

// ---------------------------------------------------------------------------------------
// LAN search and network change
// ---------------------------------------------------------------------------------------

int KVSimFleet::searchDevices(int parameter, const LanSearchRequest* request)
{
    QMutexLocker lock(&m_mutex);
    const QString args = QStringLiteral("parameter %1 receiver %2")
                             .arg(parameter).arg(hex(request ? request->receiver : nullptr));
    if (!m_running || !request || !request->receiver) {
        journalLocked(QStringLiteral("SearchDev"), QString(), args, KV_ERR_PARAM);
        return KV_ERR_PARAM;
    }
    Fault f;
    if (takeFault(QStringLiteral("SearchDev"), QString(), -1, &f)) {
        journalLocked(QStringLiteral("SearchDev"), QString(), args, f.result);
        return f.result;
    }
    // One search at a time: a new one kills the token of the old, which then ends without its
    // closing event.
    if (m_searchToken)
        m_searchToken->alive = false;
    m_searchToken = std::make_shared<KVSimToken>();
    const Target target(request->receiver, request->user);
    // A snapshot: devices added or changed during the search do not alter it, and the records of
    // addLanRecord() come last.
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

// Sends entry k and plans entry k + 1, so one timer is pending at a time. Two records give events
// for k = 0 and 1 and the closing one for k = 2, each searchInterval after the last. Target and
// list travel with the steps, so ending a search takes no more than marking its token.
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
    // Locked only now, because deliver() takes the lock itself while schedule() relies on its
    // caller for it.
    QMutexLocker lock(&m_mutex);
    schedule(m_controls.searchInterval, [=]() { searchStep(token, target, list, k + 1); });
}

// The next step sees the dead token and returns, so no closing event follows. Without a running
// search there is nothing to do and the answer is 0 as well.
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

// Works without a connection, so the device is found by its own data and the credentials are
// checked here. Returns 1 for a change that was accepted and 0 for everything else, a null request
// included.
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
        args = QStringLiteral("tag %1 user %2 mac %3 old %4 new %5 ports %6/%7")
                   .arg(QString::fromLatin1(textField(info->tag, sizeof(info->tag))))
                   .arg(QString::fromUtf8(textField(info->user, sizeof(info->user))))
                   .arg(mac, oldIp, dotted(info->newIp))
                   .arg(info->mediaPort).arg(info->webPort);
        // The first device that fits by mac or by old address is taken. An empty mac is not
        // compared, since it would equal that of a device without one.
        for (KVSimDevice& candidate : m_devices) {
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
            // Zero means leave as it is, for the address as for both ports. The address also
            // changes only when the device's LAN record has address mode 2.
            const bool anyIp = info->newIp[0] || info->newIp[1] || info->newIp[2]
                               || info->newIp[3];
            if (d->lanRecord().addressMode == 2 && anyIp)
                d->address = dotted(info->newIp);
            if (info->mediaPort)
                d->port = info->mediaPort;
            if (info->webPort)
                d->httpPort = info->webPort;
            // Parameter 511 holds the network settings a second time; without this a query would
            // still give the old ones.
            d->writeNetwork(d->current[511].header);
            result = 1;
        }
    }
    journalLocked(QStringLiteral("SetNewDevInfo"), d ? d->name : QString(), args, result);
    return result;
}

// ---------------------------------------------------------------------------------------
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
    // The fault is looked up last, so only a valid request can use it up. The path is journalled
    // but no file is opened.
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
    // Steps count from 1, so the first progress event already shows a share of the whole.
    schedule(m_controls.upgradeStepMs, [this, u]() { upgradeStep(u, 1); });
    journalLocked(QStringLiteral("StartRemoteUpgrade"), d->name, args, u->id);
    return u;
}

// Each step sends one event and plans the next. With upgradeSteps at 4 the values are 25, 50, 75
// and 100 with code 394; step 5 then sends the final status with 100 and plans nothing. A stopped
// upgrade or a lost session ends the chain without a final event.
void KVSimFleet::upgradeStep(Upgrade* u, int step)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        // The pointer is looked up in the list before it is read, because stop() frees the
        // upgrades.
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

// The object stays until stop(), so only its token is marked. The caller's handle is cleared even
// when it was unknown, and `h` is just journalled.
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
// Device logs
// ---------------------------------------------------------------------------------------

void KVSimFleet::ensureLogs(KVSimDevice* d)
{
    // Made on first use and then kept, so repeated queries see the same records and not ones that
    // move with the clock.
    if (!d->logs.isEmpty())
        return;
    // A day of plausible history: one entry an hour, main types in turn.
    const qint64 now = d->nowUs();
    // Counts down from 23 hours ago to now, so the records are appended in rising time.
    for (int k = 23; k >= 0; --k) {
        DeviceLogRecord r = {};
        r.time = logTimeFromUs(now - qint64(k) * 3600 * 1000000);
        r.mainType = quint8(k % 7);
        r.logType = quint16(k % 74);
        qstrncpy(reinterpret_cast<char*>(r.detail), "admin", 12);
        d->logs.append(r);
    }
}

// Returns 1 when the query was taken and 0 when it was refused; the records follow in one
// DeviceLog event. They are collected now, so the answer shows the log at the time of the call and
// not at the end of the reply delay.
int KVSimFleet::queryLog(void* h, const DeviceLogQueryRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    Fault f;
    const bool refused = !d || !request || !request->query
                         || takeFault(QStringLiteral("QueryLog"), d->name, -1, &f);
    journalLocked(QStringLiteral("QueryLog"), d ? d->name : QString(),
                  request && request->query
                      ? QStringLiteral("%1 type %2 sub %3").arg(hex(h))
                            .arg(request->query->mainType).arg(request->query->subType)
                      : QStringLiteral("%1 null").arg(hex(h)),
                  refused ? 0 : 1);
    if (refused)
        return 0;
    ensureLogs(d);
    const DeviceLogQuery q = *request->query;
    QByteArray block;
    if (!m_controls.logNullBlock) {
        QByteArray records;
        int n = 0;
        for (const DeviceLogRecord& r : std::as_const(d->logs)) {
            const qint64 t = logTimeKey(r.time);
            // Both ends are included, and a start after the end finds nothing.
            if (t < logTimeKey(q.start) || t > logTimeKey(q.end))
                continue;
            // 255 asks for all main types. The sub type is journalled but does not filter.
            if (q.mainType != 255 && r.mainType != q.mainType)
                continue;
            if (n >= 4000)
                break;
            records += bytesOf(r);
            ++n;
        }
        // The count and the record size come first and the records follow without a gap. A query
        // that finds nothing still gives this head with a count of 0, which differs from the null
        // block.
        DeviceLogResult head = {n, int(sizeof(DeviceLogRecord))};
        block = bytesOf(head) + records;
    }
    const Target target(request->receiver, nullptr);
    const bool nullBlock = m_controls.logNullBlock;
    schedule(m_controls.replyDelay, [this, c, target, block, nullBlock]() {
        KVSimTokenPtr token;
        {
            // The list is checked and the token taken under the lock; deliver() comes after it,
            // since it locks for itself.
            QMutexLocker l(&m_mutex);
            if (!m_connections.contains(c))
                return;
            token = c->token;
        }
        deliver({token}, target,
                new KVSdkEvent(KVSdkEvent::DeviceLog, 0, nullptr, block, nullBlock));
    });
    return 1;
}
