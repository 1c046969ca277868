#pragma once

// Shared fixture of the playback tests: record files written straight from a camera loop,
// with known device times, and the plays' control-interface view.

#include "AdapterTestSupport.h"

#include "KVMediaLoop.h"
#include "PlayClockStep.h"
#include "RecordFileWriter.h"
#include "KVVideoDecoder.h"

#include <QDateTime>

constexpr qint64 kSecondUs = 1000000;
constexpr qint64 kFrameUs = 40000;              // 25 frames a second
// Waits for plays: long, as they run under AddressSanitizer on busy machines too.
constexpr int kWaitMs = kTestWaitMs;

inline std::shared_ptr<const KVMediaLoop> smallLoop()
{
    return KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
}

// The picture of frame `k` of such a file, decoded on its own.
inline QImage frameOfRecord(int k)
{
    const auto loop = smallLoop();
    int key = k;
    while (key > 0 && !loop->packets[key % loop->packets.size()].key)
        --key;
    QList<QByteArray> units;
    for (int i = key; i <= k; ++i)
        units.append(loop->packets[i % loop->packets.size()].data);
    return KVVideoDecoder::decodeRun(loop->extradata, units);
}

// Yesterday 00:00:00 on the device clock of the default fleet (no offset).
inline qint64 yesterdayUs()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime wall(now.date().addDays(-1), QTime(0, 0), Qt::UTC);
    return wall.toMSecsSinceEpoch() * 1000;
}

inline SdkDateTime sdkTime(qint64 us)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    SdkDateTime r = {};
    r.year = quint16(t.date().year());
    r.month = quint8(t.date().month());
    r.day = quint8(t.date().day());
    r.hour = quint8(t.time().hour());
    r.minute = quint8(t.time().minute());
    r.second = quint8(t.time().second());
    return r;
}

inline qint64 usOf(const SdkDateTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC)
               .toMSecsSinceEpoch()
           * 1000;
}

inline KVSimFleet::PlayInfo playInfo(quint32 id)
{
    return KVSimFleet::instance()->play(id);
}

// Moves the manual play clock in small steps until `done` holds (or 60 s of play time).
template <typename F>
bool runClockUntil(F done, qint64 stepMs = 100)
{
    for (int k = 0; k < 600; ++k) {
        if (done())
            return true;
        if (!stepPlayClock(stepMs))
            return false;
    }
    return done();
}
