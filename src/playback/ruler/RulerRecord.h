#pragma once

#include "KVAdapterRecords.h"

#include <QColor>

// One found recording of a playback window: its bar colour, its download status (0 not
// queued, 1 waiting, 2 downloading, 3 downloaded; the download dialog keeps it) and the segment
// as the record search delivered it.
struct RulerRecord
{
    QRgb colour = 0;
    int downloadStatus = 0;
    RecordSegmentInfo segment = {};
};
