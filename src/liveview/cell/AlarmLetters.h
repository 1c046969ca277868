#pragma once

#include "KVAdapterRecords.h"

// The alarm letters a cell shows at the bottom of its picture through the adapter's OSD texts:
// R M I H P A O side by side, centred on H, each one box wide.
namespace AlarmLetters {

// The alarm codes the device side sends, one per letter.
enum Code {
    Motion = 191,      // M
    Input = 192,       // I
    Pir = 194,         // P
    Audio = 195,       // A
    Other = 204,       // O
    Record = 212,      // R
    Hdd = 213,         // H
};

// The record as reset for a cell of this size before any letter is put in: "Arial", size 22
// (14 in a cell at most 210 px wide), red, everything else zero.
OsdTextRecord blankRecord(int cellWidth);
// The letter for the code in the cell's coordinates, coloured by the alarm state. An unknown
// code gives the blank record with an empty text and the box (0, 0, -1, -1).
OsdTextRecord record(int code, int state, int cellWidth, int cellHeight);
// The letter of a code, 0 for an unknown one.
char letterOf(int code);

} // namespace AlarmLetters
