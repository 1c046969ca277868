#pragma once

// Record files written straight from a camera loop (352 x 288, 25 frames a second), for the
// tests that play, probe or list them. A record file holds device times (the device's wall
// clock, its fields counted as if UTC) while the record index holds UTC: a fixture that has a
// moment in hand converts it with MediaFileNames::instantToDeviceTime, as the adapter's edge
// does, so the file and the index agree in every time zone.

#include "KVMediaLoop.h"
#include "KVRecordWriter.h"

#include <QFile>
#include <QString>

// `seconds` of the loop whose first frame is at device time `firstUs`.
inline bool writeRecord(const QString &path, qint64 firstUs, int seconds)
{
    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, 352, 288, 25);
    if (!loop)
        return false;
    // The writer never takes over a name: a fixture writing a file again starts it anew.
    QFile::remove(path);
    KVRecordWriter writer;
    if (!writer.open(path, {loop->extradata, loop->width, loop->height, loop->fps}))
        return false;
    const qint64 frameUs = 1000000 / loop->fps;
    for (int k = 0; k < seconds * loop->fps; ++k) {
        const KVMediaLoop::Packet &p = loop->packets[k % loop->packets.size()];
        KVMediaPacket packet;
        packet.data = p.data;
        packet.key = p.key;
        packet.deviceUs = firstUs + k * frameUs;
        if (!writer.write(packet))
            return false;
    }
    return writer.close();
}

// A recording cut off by a crash, as the drive keeps it: `seconds` of the loop without the
// index the writer leaves at the end, then a hole up to `apparentBytes` (nothing on the drive).
// Its end is found only by reading it through.
inline bool writeRecordWithoutIndex(const QString &path, qint64 firstUs, int seconds,
                                    qint64 apparentBytes)
{
    if (!writeRecord(path, firstUs, seconds))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    // The Matroska index (Cues) and all after it.
    const qsizetype cues = bytes.lastIndexOf(QByteArray::fromHex("1c53bb6b"));
    if (cues <= 0 || !file.resize(cues))
        return false;
    return file.resize(apparentBytes);
}
