/*
 * Answers a log query with an event that comes after a delay, built from records held on the
 * device. queryLog resolves the handle to a connection and its logged-in device, has ensureLogs
 * fill an empty log, and filters the records into one byte block while holding the mutex. The call
 * itself returns only 1 or 0; the block travels in a DeviceLog event after replyDelay, provided
 * the connection is still listed by then.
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

// Device logs
// ---------------------------------------------------------------------------------------

void KVSimFleet::ensureLogs(KVSimDevice* d)
{
    // Only an empty log is filled, so the generated hours count back from the query that first
    // needed them.
    if (!d->logs.isEmpty())
        return;
    // A day of plausible history: one entry an hour, main types in turn.
    const qint64 now = d->nowUs();
    // Counting down appends the oldest record first. For k = 23 the entry is 23 hours old with
    // main type 2, log type 23 and channel 3; k = 0 is the present moment.
    for (int k = 23; k >= 0; --k) {
        DeviceLogRecord r = {};
        r.time = logTimeFromUs(now - qint64(k) * 3600 * 1000000);
        r.mainType = quint8(k % 7);
        r.logType = quint16(k % 74);
        // Detail offsets count from the record's start; detail[0] is offset 16.
        char* detail = reinterpret_cast<char*>(r.detail);
        const quint32 channel = quint32(k % 4);
        switch (r.mainType) {
        case 0:
            qstrncpy(detail, "admin", 12);
            qstrncpy(detail + 28, "192.168.77.5", 20);
            break;
        // Both start with a 12-byte name. Type 1 follows it with a 4-byte channel, which puts the
        // address at 16; type 3 has a second 12-byte name, which puts it at 24.
        case 1:
        case 3:
            qstrncpy(detail, "admin", 12);
            if (r.mainType == 1)
                std::memcpy(detail + 12, &channel, 4);
            else
                qstrncpy(detail + 12, "operator", 12);
            qstrncpy(detail + (r.mainType == 1 ? 16 : 24), "192.168.77.5", 16);
            break;
        case 2:
            std::memcpy(detail, &channel, 4);
            detail[4] = char(k % 2);
            break;
        case 4: {
            qstrncpy(detail, "admin", 12);
            std::memcpy(detail + 12, &channel, 4);
            std::memcpy(detail + 16, &r.time, 8);
            // The end is 30 seconds on, capped at 59 so that the minute needs no carry: second 10
            // gives 40, second 45 gives 59. The year is stored counting from 2000 to fit one byte.
            const qint8 end[6] = {qint8(r.time.year - 2000), qint8(r.time.month),
                                  qint8(r.time.day), qint8(r.time.hour), qint8(r.time.minute),
                                  qint8(qMin(59, r.time.second + 30))};
            std::memcpy(detail + 24, end, 6);
            const quint16 sizeMb = 128;
            std::memcpy(detail + 30, &sizeMb, 2);
            qstrncpy(detail + 32, "192.168.77.5", 16);
            break;
        }
        case 5: {
            qstrncpy(detail, "admin", 12);
            const quint32 disk = 1;
            std::memcpy(detail + 12, &disk, 4);
            qstrncpy(detail + 16, "WD-SIM0001", 15);
            qstrncpy(detail + 32, "192.168.77.5", 16);
            break;
        }
        default:
            qstrncpy(detail, "admin", 12);
            qstrncpy(detail + 32, "192.168.77.5", 16);
            break;
        }
        d->logs.append(r);
    }
}

int KVSimFleet::queryLog(void* h, const DeviceLogQueryRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    Fault f;
    // The order matters: d is known to be set before its name is read, and takeFault is asked only
    // for a query that is otherwise valid.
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
        // Both time bounds are inclusive, and main type 255 takes every type. On a generated day,
        // main type 0 over the whole range matches k = 21, 14, 7 and 0, so n ends at 4.
        for (const DeviceLogRecord& r : std::as_const(d->logs)) {
            const qint64 t = logTimeKey(r.time);
            if (t < logTimeKey(q.start) || t > logTimeKey(q.end))
                continue;
            if (q.mainType != 255 && r.mainType != q.mainType)
                continue;
            if (n >= 4000)
                break;
            records += bytesOf(r);
            ++n;
        }
        // The record count and record size come first, then the records end to end. No match still
        // gives this header, with a count of 0, whereas logNullBlock leaves the block without any
        // bytes.
        DeviceLogResult head = {n, int(sizeof(DeviceLogRecord))};
        block = bytesOf(head) + records;
    }
    const Target target(request->receiver, nullptr);
    // Read together with the block, so the two agree even if the control changes before the reply
    // goes out.
    const bool nullBlock = m_controls.logNullBlock;
    schedule(m_controls.replyDelay, [this, c, target, block, nullBlock]() {
        KVSimTokenPtr token;
        {
            QMutexLocker l(&m_mutex);
            // The connection may have gone during the delay, so the pointer is looked up before it
            // is dereferenced.
            if (!m_connections.contains(c))
                return;
            token = c->token;
        }
        deliver({token}, target,
                new KVSdkEvent(KVSdkEvent::DeviceLog, 0, nullptr, block, nullBlock));
    });
    return 1;
}
