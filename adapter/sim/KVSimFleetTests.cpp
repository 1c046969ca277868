/*
 * Runs the remote tests of simulated devices. A start call checks the connection and leaves a run
 * in m_tests, a timer later takes that run out and sends its result as an event, and the stop and
 * notify calls act on the run in between. Runs are keyed by connection and test id, so a
 * connection has at most one run of a given test at a time. The code here touches m_tests only
 * under m_mutex, and sends events only after the lock is released.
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

// Remote tests
// ---------------------------------------------------------------------------------------

QByteArray KVSimFleet::defaultTestResult(KVSimDevice* d, int testId,
                                         const QByteArray& data) const
{
    KVSimDevice* dev = d;
    if (testId == 336) {
        ZeroChannelReply r = {};
        const int count = dev ? int(dev->info.channelCount) : 0;
        // The window count is rounded up to 4, 9 or 16. With 6 channels it is 9, entries 0 to 5
        // name their channels and the rest hold 32; with 20 channels it stays 16 and only channels
        // 0 to 15 are listed. A null device gives 4 windows, all holding 32.
        r.windowCount = quint8(count <= 4 ? 4 : (count <= 9 ? 9 : 16));
        for (int w = 0; w < 32; ++w)
            r.channels[w] = quint8(w < qMin(count, int(r.windowCount)) ? w : 32);
        // Only the first entry is replaced; the window count and the other entries stay as filled
        // above.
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
        // The step is the second byte of the request data; shorter data counts as step 1.
        const quint8 step = data.size() > 1 ? quint8(data[1]) : 1;
        QByteArray b = bytesOf(r);
        b[1] = char(step == 2 ? 2 : 1);
        const quint32 status = step == 2 ? 6 : 2;
        std::memcpy(b.data() + 4, &status, 4);
        return b;
    }
    case 403: {
        QByteArray b = bytesOf(r);
        // Cut after the conversion to UTF-8, since the limit is in bytes: 35 of them and a zero
        // fill bytes 0 to 35, just before the code that finishTest writes at 36.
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

// Only starts the test: the return value says whether it was taken, and the result comes later
// through finishTest.
int KVSimFleet::remoteTest(void* h, const RemoteTestRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const int testId = request ? request->testId : 0;
    const QString args = QStringLiteral("%1 test %2 data %3 timeout %4")
                             .arg(hex(h)).arg(testId).arg(request ? request->dataSize : 0)
                             .arg(request ? request->timeoutMs : 0);
    // Each return below goes through here, so refused calls are journalled with their result too.
    auto done = [&](int result) {
        journalLocked(QStringLiteral("RemoteTest"), d ? d->name : QString(), args, result);
        return result;
    };
    if (!c || !d || !request)
        return done(KV_FAILED);
    const QPair<Connection*, int> key(c, testId);
    if (m_tests.contains(key))
        return done(KV_TEST_REFUSED);
    const TestScript script = m_testScripts.value(testId);
    Fault f;
    bool silent = false;
    if (takeFault(QStringLiteral("RemoteTest"), d->name, testId, &f)) {
        if (!f.timeout)
            return done(f.result);
        // The start call still succeeds, but no reply is scheduled: only the request's timeout
        // ends the run, and with a timeout of 0 it stays in m_tests until it is removed.
        silent = true;
    }
    if (script.answer == KV_FAILED || script.answer == KV_TEST_REFUSED)
        return done(script.answer);

    TestRun run;
    run.token = std::make_shared<KVSimToken>();
    run.target = Target(request->receiver, request->user);
    run.generation = ++m_testGeneration;
    // A deep copy, because the run outlives this call and the caller's buffer may not.
    if (request->data && request->dataSize)
        run.data = QByteArray(static_cast<const char*>(request->data), int(request->dataSize));
    m_tests.insert(key, run);

    const int delay = script.delayMs >= 0 ? script.delayMs : m_controls.replyDelay;
    const int timeout = int(request->timeoutMs);
    const int generation = run.generation;
    // The earlier of reply and timeout wins: a 3000 ms delay with a 2000 ms timeout reports a
    // time-out at 2000 ms. A timeout of 0 means no limit, so the same delay then replies at 3000
    // ms.
    if ((silent || delay > timeout) && timeout > 0)
        schedule(timeout, [=]() { finishTest(c, testId, generation, true); });
    else if (!silent)
        schedule(delay, [=]() { finishTest(c, testId, generation, false); });
    return done(script.answer);
}

// Timer end of a run. It can fire after the connection has gone or the run was stopped, so c is
// only compared with the known connections before it is dereferenced.
void KVSimFleet::finishTest(Connection* c, int testId, int generation, bool timedOut)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_connections.contains(c))
            return;
        auto it = m_tests.find(qMakePair(c, testId));
        // A test stopped and started again has the same key but a new generation; without this
        // check the old timer would end the new run.
        if (it == m_tests.end() || it->generation != generation)
            return;
        // Copied first, as erasing invalidates the iterator. The run is gone even when the
        // connection is no longer logged in and no event is sent.
        const TestRun run = it.value();
        m_tests.erase(it);
        KVSimDevice* d = deviceOf(c);
        if (c->state != Connection::LoggedIn || !d)
            return;
        // The script is looked up again, so the block sent is the one set when the test ends, not
        // when it started.
        const TestScript script = m_testScripts.value(testId);
        QByteArray block;
        qint32 further = 0;
        if (timedOut) {
            KVRemoteTestResult r = {};
            r.code = -1;
            block = bytesOf(r);
            if (testId == 403) {
                const qint32 code = -1;
                // This test's block starts with the id and has its code at byte 36, so the code
                // written at the general place is wiped first.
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

// Stopping a test that is not running also returns 0; only an unknown handle is an error. With the
// run erased, its pending timer finds nothing and returns.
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

// Moves a running test's result to another receiver: finishTest reads the target only at the end,
// so the last one set gets the event. Returns 1 when moved, and 0 for an unknown handle, a null
// receiver or a test that is not running.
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

// ---------------------------------------------------------------------------------------
