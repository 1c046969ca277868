/*
 * Builds the OSD text record for one alarm letter: blankRecord() sets font, size and red, then
 * record() picks the position and colour from the code and state. Nothing is kept between calls,
 * so a resized cell needs its records built again.
 */
#include "AlarmLetters.h"

#include <cstring>

namespace AlarmLetters {

namespace {

// Cells this narrow or narrower get the small font and boxes a seventh of the width.
constexpr int kNarrowCellPx = 210;

int boxWidth(int cellWidth)
{
    // A cell 210 px wide gets boxes of 210 / 7 - 2 = 28 px; from 211 px on they are 30 px.
    return cellWidth <= kNarrowCellPx ? cellWidth / 7 - 2 : 30;
}

void setColour(OsdTextRecord &r, quint8 red, quint8 green, quint8 blue)
{
    r.red = red;
    r.green = green;
    r.blue = blue;
}

} // namespace

OsdTextRecord blankRecord(int cellWidth)
{
    OsdTextRecord r;
    std::memset(&r, 0, sizeof r);
    // Copies at most one byte less than the field, so the zero left by memset still ends the name.
    std::strncpy(r.fontName, "Arial", sizeof r.fontName - 1);
    r.fontSize = cellWidth <= kNarrowCellPx ? 14 : 22;
    setColour(r, 255, 0, 0);
    return r;
}

char letterOf(int code)
{
    switch (code) {
    case Record: return 'R';
    case Motion: return 'M';
    case Input: return 'I';
    case Hdd: return 'H';
    case Pir: return 'P';
    case Audio: return 'A';
    case Other: return 'O';
    default: return 0;
    }
}

OsdTextRecord record(int code, int state, int cellWidth, int cellHeight)
{
    OsdTextRecord r = blankRecord(cellWidth);
    const int e = boxWidth(cellWidth);
    // g and h are the left and right edges of the centre box. In a cell 400 px wide e is 30, g is
    // 185 and h is 215, so the row runs from R at 95 to the end of O at 305.
    const int g = cellWidth / 2 - e / 2;
    const int h = cellWidth / 2 + e / 2;
    int left = 0;
    switch (code) {
    case Record: left = g - 3 * e; break;
    case Motion:
        left = g - 2 * e;
        if (state == 0)
            setColour(r, 0, 255, 0);
        break;
    case Input:
        left = g - e;
        // Tested against 1, unlike the other letters, which test against 0.
        if (state != 1)
            setColour(r, 0, 255, 0);
        break;
    case Hdd: left = g; break;
    case Pir:
        left = h;
        if (state == 0)
            setColour(r, 255, 255, 0);
        break;
    case Audio:
        left = h + e;
        if (state == 0)
            setColour(r, 0, 0, 255);
        break;
    case Other:
        left = h + 2 * e;
        if (state == 0)
            setColour(r, 0, 255, 0);
        break;
    default:
        r.right = -1;
        r.bottom = -1;
        return r;
    }
    const int bottomRow = cellHeight - 1;
    r.left = left;
    r.right = left + e;
    // The box is 22 px high at a fixed distance from the bottom: a cell 300 px high gives top 227
    // and bottom 249.
    r.top = bottomRow - 72;
    r.bottom = bottomRow - 50;
    r.text[0] = letterOf(code);
    return r;
}

} // namespace AlarmLetters
