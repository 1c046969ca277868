#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// The fixed value lists of the NVR stream pages: the device only says which entries a channel
// offers (a bitrate mask per resolution) and which one is chosen (an index).
namespace StreamTables {

enum Kind { Main, Sub, Mobile };

// Entry i is the bitrate (kbps) bit i of a resolution's mask stands for.
QList<int> bitrateValues(Kind kind);
// The custom entry's value in bitrate mode 2, by frame-rate row (25 entries).
QList<int> mode2Bitrates(Kind kind);
// The fixed bounds of the mode-2 range label.
QPair<int, int> mode2Bounds(Kind kind);

// The bitrates a resolution offers: (value, index into bitrateValues) in the order listed.
// On the main page 3072 (index 28) is listed just before 4096 and only with bit 22.
QList<QPair<int, int>> offeredBitrates(Kind kind, quint32 mask);

// The main stream's default bitrate for a size and frame rate; 0 at rate 0, -1 for sizes
// without a row.
int defaultBitrate(quint16 width, quint16 height, quint8 frameRate);

// "lower~upperKbps".
QString rangeText(int lower, int upper);

} // namespace StreamTables
