#pragma once

#include "KVAdapterRecords.h"

#include <QColor>
#include <QDateTime>
#include <QPair>
#include <QVector>

// One found recording of a playback window: its bar colour, its download status (0 not
// queued, 1 waiting, 2 downloading, 3 downloaded; the download dialog keeps it) and the segment
// as the record search delivered it.
struct RulerRecord
{
    QRgb colour = 0;
    int downloadStatus = 0;
    RecordSegmentInfo segment = {};
    // The parts of the recording that finished by-time downloads fetched (device times, in
    // order, merged). A recording they cover whole is downloaded; until then it stays
    // downloadable, and a later span fetches only what they leave out.
    QVector<QPair<QDateTime, QDateTime>> fetched;
};
