#pragma once

#include <QVector>

// The zero channel's tables and its preview layout as plain functions: split modes, the pages
// of windows each mode shows, the bitrates a frame rate allows and the first-row choices.
namespace ZeroChannelRules {

enum { WindowCount = 32, FillerCount = 10, NoChannel = 32, ModeCount = 6, IntervalCount = 7 };

struct SplitMode
{
    int windowsPerPage = 0;
    int rows = 0;
    int columns = 0;
    bool spanning = false; // "1*5" and "1*7": the first window spans all but one row/column
};

// Mode 0..5 ("1*1", "2*2", "1*5", "1*7", "3*3", "4*4"); an invalid mode gives an empty mode.
SplitMode splitMode(int mode);
QVector<const char *> modeNames();

// One grid cell of a preview page: window 1..32, or 0 for a filler.
struct Cell
{
    int window = 0;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};
// The cells of preview page `page` in the order they are placed.
QVector<Cell> pageCells(int mode, int page);
// The last preview page of a mode.
int lastPage(int mode);

// The bitrate table (23 entries, kbit/s) and the table indexes a frame rate 1..6 offers
// (both ends included); an unknown rate offers none.
int bitrateValue(int index);
bool bitrateRange(int frameRate, int *first, int *last);

// The first-row list's text ids for a device type.
QVector<int> firstRowTexts(int deviceType);

} // namespace ZeroChannelRules
