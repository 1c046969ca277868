/*
 * Runs a fleet of simulated devices inside the client's process: it holds the devices, owns the
 * worker thread for timed work and records calls and posted events. Most state is guarded by
 * m_mutex, while held operations and event relays have mutexes of their own. Events are built as
 * Outgoing items under m_mutex and sent by flush() and deliver() after it is released. schedule()
 * puts delayed tasks on the worker and drops those left from an earlier run. Events are delivered
 * only between start() and stop().
 */
#include "KVSimFleet.h"
#include "KVSimBytes.h"
#include "KVSimFleetFile.h"

#include "KVSdkEvent.h"
#include "QKVAdapter.h"
#include "KVLiveStream.h"
#include "KVMediaLoop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <QtDebug>

#include <cmath>
#include <cstring>


using namespace KVSimBytes;

// The fleet is built on the first call, and its constructor reads the environment, so the fleet
// variables must be set before that.
KVSimFleet* KVSimFleet::instance()
{
    static KVSimFleet fleet;
    return &fleet;
}

KVSimFleet::KVSimFleet()
{
    loadConfiguredFleet();
}

// Ended plays stay listed for the journal until the fleet shuts down. A process that ends
// without shutting it down still frees them; a play still running keeps its player to the end.
KVSimFleet::~KVSimFleet()
{
    QMutexLocker lock(&m_mutex);
    for (Play* p : std::as_const(m_plays)) {
        if (!p->playback)
            delete p;
    }
    m_plays.clear();
}

// ---------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------

void KVSimFleet::start()
{
    // A second start() during a run changes nothing, so there is one worker and one engine per
    // run.
    QMutexLocker lock(&m_mutex);
    if (m_running)
        return;
    // The engine is the context object for timers on the worker. It has no parent, because an
    // object with a parent cannot move to another thread, and it is deleted there when the thread
    // finishes.
    m_worker = new QThread;
    m_worker->setObjectName(QStringLiteral("KVSimFleet"));
    m_engine = new QObject;
    m_engine->moveToThread(m_worker);
    QObject::connect(m_worker, &QThread::finished, m_engine, &QObject::deleteLater);
    m_worker->start();
    m_running = true;
    // Counted up by start() and stop() alike, so a task scheduled in one run never matches the
    // number of a later one.
    ++m_runGeneration;
    startScripts();
    // The default streams' loops are made (or read from the cache) before the first preview.
    static bool prepared = false;
    // Once per process, even when the fleet is stopped and started again. The pool makes the
    // loops, so start() does not wait for them.
    if (!prepared) {
        prepared = true;
        QThreadPool::globalInstance()->start(&KVSimFleet::prepareDefaultMedia);
    }
}

// The two sizes and the rate are the sub and main stream defaults of KVSimDevice. The results are
// not used here; the calls only fill the cache.
void KVSimFleet::prepareDefaultMedia()
{
    KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    KVMediaLoop::get(KVMediaLoop::Camera, 704, 576, 25);
}

// Shuts down in stages: under m_mutex it marks everything dead and empties the tables, then it
// stops streams and plays unlocked, then it frees plays, groups and downloads, and last it ends
// the worker. The worker's tasks lock m_mutex themselves, so waiting for the thread with that
// mutex held could deadlock.
void KVSimFleet::stop()
{
    QThread* worker = nullptr;
    QList<std::shared_ptr<KVLiveStream>> streams;
    QList<std::function<void()>> retired;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_running)
            return;
        m_running = false;
        ++m_runGeneration;
        m_dueSteps.clear();
        endMedia(nullptr, false, &streams, nullptr);
        endPlays(nullptr, &retired);
        qDeleteAll(m_streams);
        m_streams.clear();
        qDeleteAll(m_talks);
        m_talks.clear();
        m_ptz.clear();
        for (Connection* c : std::as_const(m_connections)) {
            // Posted events carry the token, not the connection, so the token is marked dead
            // before the connection is deleted further down.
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
        // The downloads end with the engine, their parent, when the worker stops.
        m_firmwareFetch = nullptr;
        m_firmwareFetches.clear();
        closeWebPages();
        // The thread is kept in a local and the members are cleared, so schedule() finds no engine
        // and takes no new work while the old worker winds down.
        worker = m_worker;
        m_worker = nullptr;
        m_engine = nullptr;
    }
    stopStreams(streams);
    for (const auto& stopIt : std::as_const(retired))
        stopIt();
    {
        QMutexLocker lock(&m_mutex);
        qDeleteAll(m_plays);
        m_plays.clear();
        qDeleteAll(m_groups);
        m_groups.clear();
        qDeleteAll(m_downloads);
        m_downloads.clear();
    }
    worker->quit();
    // A thread cannot wait for itself, so stop() has to be called from a thread other than the
    // worker.
    worker->wait();
    delete worker;

    QMutexLocker relayLock(&m_relayMutex);
    for (KVEventRelay* r : std::as_const(m_relays)) {
        // A QObject may be deleted directly only in the thread it lives in; a relay of another
        // thread is left to that thread's event loop.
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
    // Without the variable the default fleet loads. With it, a file that cannot be read gives a
    // warning and the default fleet is used instead, so a wrong path does not leave the fleet
    // empty.
    const QString path = qEnvironmentVariable("VEXA_FLEET_FILE");
    if (!path.isEmpty()) {
        QString error;
        if (loadFleetFile(path, &error))
            return;
        qWarning() << "Device fleet file" << path << "not used:" << error;
    }
    loadDefaultFleet();
}

bool KVSimFleet::quietFleet()
{
    // Only the integer value 1 counts; an unset variable reads as 0 and leaves the scripts on.
    return qEnvironmentVariableIntValue("VEXA_FLEET_QUIET") == 1;
}

void KVSimFleet::loadDefaultFleet()
{
    QList<KVSimDevice> fleet;
    // The 16-channel recorder keeps a system ID and runs analytics rules (line and perimeter,
    // abnormal video, object status, with their week schedule), as such recorders do.
    KVSimDevice warehouse = KVSimDevice::build(KVSimDevice::Dvr16,
                                               QStringLiteral("Warehouse DVR 16"),
                                               QStringLiteral("192.168.77.12"), 7070,
                                               QStringLiteral("00:1A:7E:00:00:12"));
    warehouse.info.flags229 |= 0x20;
    warehouse.info.flags230 |= 0x40;
    warehouse.setChannelCount(warehouse.info.channelCount);
    fleet << KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Shop DVR 4"),
                                QStringLiteral("192.168.77.11"), 7070,
                                QStringLiteral("00:1A:7E:00:00:11"))
          << warehouse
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
    // The kinds of device the client treats apart: a recorder of factory type 1, one that asks
    // for its factory password to be changed and reports firmware upgrades, a vehicle recorder,
    // a camera of another maker and one whose web page names Simplified Chinese. That one sits
    // on the loopback address, where its page is served without leaving the machine.
    KVSimDevice branch = KVSimDevice::build(KVSimDevice::Dvr16, QStringLiteral("Branch TQ-DVR 8"),
                                            QStringLiteral("192.168.77.15"), 7070,
                                            QStringLiteral("00:1A:7E:00:00:15"));
    branch.factoryType = 1;
    branch.setChannelCount(8);
    KVSimDevice lobby = KVSimDevice::build(KVSimDevice::Dvr16, QStringLiteral("Lobby DVR 8"),
                                           QStringLiteral("192.168.77.16"), 7070,
                                           QStringLiteral("00:1A:7E:00:00:16"));
    lobby.info.changePassword = 1;
    lobby.info.flags231 |= 0x40;
    lobby.setChannelCount(8);
    fleet << branch << lobby
          << KVSimDevice::build(KVSimDevice::MobileDvr, QStringLiteral("Bus Recorder 4"),
                                QStringLiteral("192.168.77.17"), 7070,
                                QStringLiteral("00:1A:7E:00:00:17"))
          << KVSimDevice::build(KVSimDevice::OtherCamera, QStringLiteral("Dock Camera"),
                                QStringLiteral("192.168.77.23"), 7070,
                                QStringLiteral("00:1A:7E:00:00:23"));
    KVSimDevice depot = KVSimDevice::build(KVSimDevice::OtherCamera,
                                           QStringLiteral("Depot Camera"),
                                           QStringLiteral("127.0.0.24"), 7070,
                                           QStringLiteral("00:1A:7E:00:00:24"));
    depot.webLanguages = QStringLiteral("CHS;ENU");
    fleet << depot;
    QList<KVSimScript::Event> script;
    if (!quietFleet()) {
        // The lines are parsed against the new local list, before it becomes m_devices. A line
        // that does not parse is left out without a message.
        for (const QString& line : KVSimScript::defaultScript()) {
            KVSimScript::Event e;
            if (KVSimScript::parse(line, fleet, &e, nullptr))
                script.append(e);
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_devices = fleet;
    }
    setScripts(script);
}

bool KVSimFleet::loadFleetFile(const QString& path, QString* error)
{
    // Read into a local object first, so a failed read leaves the present devices and scripts as
    // they were. Problems in script lines are only logged and do not refuse the file.
    KVSimFleetFile file;
    if (!file.read(path, error))
        return false;
    for (const QString& problem : std::as_const(file.problems))
        qWarning().noquote() << "Device fleet file" << path << "script" << problem;
    {
        QMutexLocker lock(&m_mutex);
        m_devices = file.devices;
    }
    setScripts(quietFleet() ? QList<KVSimScript::Event>() : file.scripts);
    return true;
}

void KVSimFleet::clearDevices()
{
    QMutexLocker lock(&m_mutex);
    m_devices.clear();
}

// The name is the key: a device of the same name is replaced whole, with its state, at its old
// place in the list; a new name goes to the end.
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

// Returns a copy, so changes to it do not reach the fleet; editDevice() is the way to make them.
// An unknown name gives a default-built device with an empty name, which hasDevice() can tell
// apart.
KVSimDevice KVSimFleet::device(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    for (const KVSimDevice& d : m_devices) {
        if (d.name == name)
            return d;
    }
    return KVSimDevice();
}

// The edit runs with m_mutex held, so other threads see the device before or after it, never half
// changed, and wait as long as it takes.
bool KVSimFleet::editDevice(const QString& name, const std::function<void(KVSimDevice&)>& edit)
{
    QMutexLocker lock(&m_mutex);
    KVSimDevice* d = findDevice(name);
    if (!d)
        return false;
    edit(*d);
    return true;
}

// Takes no lock. The caller must hold m_mutex for as long as it uses the pointer, since adding or
// removing a device can move the others in memory.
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
    // Calls waiting on a hold are let go first, before m_mutex is taken, so the two mutexes are
    // not nested. Devices and connections stay as they are; only the controls, scripts, faults and
    // records are cleared.
    releaseHeld();
    QMutexLocker lock(&m_mutex);
    m_controls = Controls();
    m_upgradeBytesRead = 0;
    m_scripts.clear();
    ++m_scriptGeneration;
    m_manualScripts = false;
    m_dueSteps.clear();
    m_faults.clear();
    m_testScripts.clear();
    m_extraLan.clear();
    m_journal.clear();
    m_posted.clear();
    m_lastSet.clear();
    m_answered.clear();
}

void KVSimFleet::setLoginDelay(int ms)
{
    setLocked(m_controls.loginDelay, qMax(0, ms));
}

void KVSimFleet::setRetryInterval(int ms)
{
    // Unlike the delays, which may be 0, this interval is at least 1 ms: 0 and -5 both become 1.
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

void KVSimFleet::setUpgradeSteps(int steps, int stepMs)
{
    // Both values change under one lock, so a reader holding it never pairs a new step count with
    // an old duration. A count of 0 becomes 1.
    QMutexLocker lock(&m_mutex);
    m_controls.upgradeSteps = qMax(1, steps);
    m_controls.upgradeStepMs = qMax(0, stepMs);
}

qint64 KVSimFleet::upgradeBytesRead() const
{
    QMutexLocker lock(&m_mutex);
    return m_upgradeBytesRead;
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

void KVSimFleet::addLanRecord(const LanSearchResult& record)
{
    QMutexLocker lock(&m_mutex);
    m_extraLan.append(record);
}

void KVSimFleet::setTestStartAnswer(int testId, int answer)
{
    QMutexLocker lock(&m_mutex);
    // The index operator creates the entry when the test has none, so answer and result can be set
    // in either order without undoing each other.
    m_testScripts[testId].answer = answer;
}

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

void KVSimFleet::timeoutOperation(const QString& operation, const QString& device, int id,
                                  bool once)
{
    Fault f;
    f.operation = operation;
    f.device = device;
    f.id = id;
    f.result = KV_ERR_TIMEOUT;
    // The flag goes along with the result code, so a timeout differs from a failOperation() fault
    // that was given the same code.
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

// Holds have their own mutex: a held call sleeps on m_holdMutex, so the rest of the fleet can go
// on using m_mutex. Holding an operation twice is the same as once.
void KVSimFleet::holdOperation(const QString& operation)
{
    QMutexLocker lock(&m_holdMutex);
    m_heldOperations.insert(operation);
}

int KVSimFleet::heldCalls() const
{
    QMutexLocker lock(&m_holdMutex);
    return m_heldCalls;
}

void KVSimFleet::releaseHeld()
{
    QMutexLocker lock(&m_holdMutex);
    // The set is emptied before the wake-up, because each sleeper looks in it again and would go
    // back to sleep if its operation were still there.
    m_heldOperations.clear();
    m_holdReleased.wakeAll();
}

// Blocks the calling thread until the operation is released. It must not be entered with m_mutex
// held, or the other users of that mutex would be stuck as well.
void KVSimFleet::waitWhileHeld(const QString& operation)
{
    QMutexLocker lock(&m_holdMutex);
    if (!m_heldOperations.contains(operation))
        return;
    // Counts the calls asleep right now, so heldCalls() tells another thread when a call has
    // reached the hold.
    ++m_heldCalls;
    // wait() gives up the mutex while it sleeps. The loop covers wake-ups without a release, and
    // an operation that is held again before this thread gets to run.
    while (m_heldOperations.contains(operation))
        m_holdReleased.wait(&m_holdMutex);
    --m_heldCalls;
}

// Finds the first fault, in the order they were added, that fits the call; an empty device or an
// id of -1 in the fault fits any. Two one-time faults for one operation therefore hit its first
// and second call in turn. The caller must hold m_mutex.
bool KVSimFleet::takeFault(const QString& operation, const QString& device, int id,
                           Fault* fault)
{
    for (int k = 0; k < m_faults.size(); ++k) {
        const Fault& f = m_faults[k];
        if (f.operation != operation || (!f.device.isEmpty() && f.device != device)
            || (f.id != -1 && f.id != id))
            continue;
        *fault = f;
        // f refers into the list, so it has been copied out before the entry is removed.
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
    // The caller holds m_mutex. The thread id is that of the caller, which shows where an
    // operation was run.
    JournalEntry e;
    e.operation = operation;
    e.device = device;
    e.arguments = args;
    e.result = result;
    e.thread = quintptr(QThread::currentThreadId());
    m_journal.append(e);
    // Keeps the newest 20000 entries: the 20001st pushes out the oldest, so a long run does not
    // grow without limit.
    if (m_journal.size() > 20000)
        m_journal.removeFirst();
}

// For calls that belong to no one device: the device name stays empty.
void KVSimFleet::journalCall(const char* operation, const QString& arguments, qint64 result)
{
    QMutexLocker lock(&m_mutex);
    journalLocked(QString::fromLatin1(operation), QString(), arguments, result);
}

void KVSimFleet::recordEvent(const KVSdkEvent* event, QObject* receiver)
{
    // The caller holds m_mutex. The payload is noted here because the event itself is handed on
    // and may be gone when the list is read.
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
    m_answered.clear();
}

QByteArray KVSimFleet::lastSet(const QString& name, quint32 paramId) const
{
    // An empty array comes back both when nothing was recorded for this device and parameter and
    // when what was recorded is empty.
    QMutexLocker lock(&m_mutex);
    return m_lastSet.value(qMakePair(name, paramId));
}

KVSimParamImage KVSimFleet::answered(const QString& name, quint32 paramId) const
{
    QMutexLocker lock(&m_mutex);
    return m_answered.value(qMakePair(name, paramId));
}

// Gathers an answer piece by piece: a null header or null bytes leave that part as it was.
void KVSimFleet::noteAnswer(const KVSimDevice* d, quint32 id, const QByteArray* header,
                            int item, const QByteArray* bytes)
{
    KVSimParamImage& img = m_answered[qMakePair(d->name, id)];
    if (header)
        img.header = *header;
    if (bytes && item >= 0 && item < 256) {
        // The list grows to reach the item: if item 3 comes first, it gets four entries, with 0 to
        // 2 empty. The limit of 256 keeps a stray index from growing it further.
        if (img.items.size() <= item)
            img.items.resize(item + 1);
        img.items[item] = *bytes;
    }
}

quint32 KVSimFleet::nextId()
{
    // Zero is skipped, so no caller gets it as an id; when the counter wraps round, the next id is
    // 1.
    if (++m_lastId == 0)
        ++m_lastId;
    return m_lastId;
}

// ---------------------------------------------------------------------------------------
// Delivery
// ---------------------------------------------------------------------------------------

KVEventRelay* KVSimFleet::relayFor(QThread* thread)
{
    // A finished thread handles no more posted events, so no relay is made for it and the caller
    // has to drop its event.
    if (!thread || thread->isFinished())
        return nullptr;
    QMutexLocker lock(&m_relayMutex);
    KVEventRelay* relay = m_relays.value(thread);
    if (relay)
        return relay;
    relay = new KVEventRelay;
    // Events posted to the relay are handled in the thread it lives in, which is how they reach
    // the receiver's thread. Each thread has one relay, shared by its receivers.
    relay->moveToThread(thread);
    m_relays.insert(thread, relay);
    // The relay dies with its thread, in that thread.
    QObject::connect(thread, &QThread::finished, [this, thread, relay]() {
        QMutexLocker l(&m_relayMutex);
        // stop() may have emptied the table already and taken care of the relay; the check keeps
        // it from being deleted a second time.
        if (m_relays.value(thread) == relay) {
            m_relays.remove(thread);
            delete relay;
        }
    });
    return relay;
}

// Takes over the event: each path either posts it or deletes it. It locks m_mutex itself, which is
// why callers collect events under the lock and send them after letting go.
void KVSimFleet::deliver(const std::vector<KVSimTokenPtr>& tokens, const Target& target,
                         KVSdkEvent* event)
{
    if (!target.receiver || !target.thread) {
        delete event;
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (!m_running) {
            delete event;
            return;
        }
        // Noted before the relay is looked up, so postedEvents() can also list an event that is
        // then dropped because the receiver's thread has finished.
        recordEvent(event, target.receiver.data());
    }
    KVEventRelay* relay = relayFor(target.thread);
    if (!relay) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(relay, new KVDeliveryEvent(tokens, target.receiver, event));
}

// Takes two hops: a queued call moves to the worker, and the timer starts there, since a timer
// needs the event loop of its own thread. The delay therefore counts from when the worker takes
// the call.
void KVSimFleet::schedule(int ms, const std::function<void()>& task)
{
    QObject* engine = m_engine;
    if (!engine)
        return;
    // A task scheduled in generation 1 is dropped after a restart: stop() makes it 2 and start()
    // 3, and 1 no longer matches.
    const int generation = m_runGeneration;
    QMetaObject::invokeMethod(
        engine,
        [this, engine, ms, task, generation]() {
            QTimer::singleShot(ms, engine, [this, task, generation]() {
                {
                    // The lock covers only the check. It is released before the task runs, because
                    // tasks such as the one in postLater() lock m_mutex themselves.
                    QMutexLocker lock(&m_mutex);
                    if (!m_running || generation != m_runGeneration)
                        return;
                }
                task();
            });
        },
        Qt::QueuedConnection);
}

// Reads the connection, so the caller holds m_mutex. The new event belongs to whoever takes the
// Outgoing and must go through flush(), where deliver() posts or deletes it.
KVSimFleet::Outgoing KVSimFleet::connectionEvent(Connection* c, int type, qint32 code,
                                                 const QByteArray& payload, bool nullData)
{
    Outgoing o;
    o.tokens = {c->token};
    o.target = c->target;
    o.event = new KVSdkEvent(type, code, c->target.user, payload, nullData);
    return o;
}

// Adds one event for each logged-in connection to the device, since several clients may be
// connected to it. Nothing is sent yet; the caller holds m_mutex and flushes afterwards.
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
    flush(out);
}

void KVSimFleet::flush(QList<Outgoing>& out)
{
    // The list is emptied afterwards because the events are no longer its own; flushing it again
    // would hand out pointers already given away.
    for (Outgoing& o : out)
        deliver(o.tokens, o.target, o.event);
    out.clear();
}

void KVSimFleet::postLater(Connection* c, int ms, int type, qint32 code,
                           const QByteArray& payload)
{
    schedule(ms, [this, c, type, code, payload]() {
        QList<Outgoing> out;
        {
            QMutexLocker lock(&m_mutex);
            // The connection may have been deleted during the delay, so the pointer is looked up
            // in the table before it is read. One that has logged out meanwhile gets nothing.
            if (!m_connections.contains(c) || c->state != Connection::LoggedIn)
                return;
            out.append(connectionEvent(c, type, code, payload));
        }
        flush(out);
    });
}

// ---------------------------------------------------------------------------------------
