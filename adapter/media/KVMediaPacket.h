#pragma once

#include <QByteArray>

// One encoded unit as a device sends it: an H.264 access unit (Annex B) or a block of
// G.711 mu-law samples, stamped on the device clock (device wall time as UTC µs).
struct KVMediaPacket
{
    enum Kind { Video, Audio };

    QByteArray data;
    qint64 deviceUs = 0;
    Kind kind = Video;
    bool key = false;
};
