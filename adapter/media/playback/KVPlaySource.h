#pragma once

#include "KVMediaPacket.h"

#include <QByteArray>
#include <QSize>

// Where a play takes its video units from: record files on the PC or a device's recordings.
// Units come in order, stamped on the device clock. Used by one play thread at a time.
class KVPlaySource
{
public:
    struct Format
    {
        int codecId = 0;           // libavcodec id; 0 = H.264
        QByteArray extradata;      // H.264: SPS and PPS, Annex B
        QSize size;
        int fps = 25;
    };

    virtual ~KVPlaySource() = default;

    // The format of the units next() returns now; `generation` changes with it (the next
    // file of a list may differ).
    virtual Format format() const = 0;
    virtual int formatGeneration() const { return 0; }
    virtual bool next(KVMediaPacket* packet) = 0;
    // Positions at the key frame at or before `us`; returns the moment to show, which is
    // later than `us` when `us` falls in a gap (-1 when there is nothing at or after it).
    virtual qint64 seek(qint64 us) = 0;
    // After next() crossed into another file or recording: the moment where it starts to
    // count (units before it are decoded, not shown); -1 when nothing was crossed.
    virtual qint64 takeStartOfPart() { return -1; }
    virtual qint64 firstUs() const = 0;
    virtual qint64 lastUs() const = 0;
};
