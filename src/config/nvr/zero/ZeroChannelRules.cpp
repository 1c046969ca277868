/*
 * Works out the zero channel's choices from fixed tables and integer arithmetic, with no state
 * between calls. A mode number is turned into a grid by splitMode, and pageCells and lastPage
 * build on that grid, so a table row changes both the layout and the paging. Index or mode values
 * outside a table yield an empty or zero result.
 */
#include "ZeroChannelRules.h"

namespace ZeroChannelRules {

SplitMode splitMode(int mode)
{
    static const SplitMode modes[ModeCount] = {{1, 1, 1, false}, {4, 2, 2, false},
                                               {6, 3, 3, true},  {8, 4, 4, true},
                                               {9, 3, 3, false}, {16, 4, 4, false}};
    return mode >= 0 && mode < ModeCount ? modes[mode] : SplitMode();
}

QVector<const char *> modeNames()
{
    return {"1*1", "2*2", "1*5", "1*7", "3*3", "4*4"};
}

// A page past lastPage is not refused; it comes back made up of fillers.
QVector<Cell> pageCells(int mode, int page)
{
    const SplitMode m = splitMode(mode);
    QVector<Cell> cells;
    if (m.windowsPerPage == 0 || page < 0)
        return cells;
    // Mode 2 on page 5 has base 30, so its six cells hold windows 31 and 32 and four fillers.
    const int base = page * m.windowsPerPage;
    auto windowOrFiller = [](int window) { return window <= WindowCount ? window : 0; };
    if (m.spanning) {
        cells.append({windowOrFiller(base + 1), 0, 0, m.rows - 1, m.columns - 1});
        int k = 0;
        for (int i = 0; i < m.rows; ++i) {
            for (int j = 0; j < m.columns; ++j) {
                // Cells under the large window are skipped, leaving the last row and column: five
                // in a 3 by 3 grid.
                if (i != m.rows - 1 && j != m.columns - 1)
                    continue;
                ++k;
                cells.append({windowOrFiller(base + 1 + k), i, j, 1, 1});
            }
        }
        return cells;
    }
    for (int i = 0; i < m.rows; ++i) {
        for (int j = 0; j < m.columns; ++j)
            cells.append({windowOrFiller(base + i * m.columns + j + 1), i, j, 1, 1});
    }
    return cells;
}

int lastPage(int mode)
{
    const int n = splitMode(mode).windowsPerPage;
    // Rounds up to whole pages: 9 windows a page gives 40 / 9 = 4 pages, so the last is 3.
    return n ? (WindowCount + n - 1) / n - 1 : 0;
}

int bitrateValue(int index)
{
    static const int values[] = {32,  48,  64,   80,   96,   128,  160,  192,
                                 224, 256, 320,  384,  448,  512,  768,  1024,
                                 1280, 1536, 1792, 2048, 4096, 6144, 8192};
    return index >= 0 && index < int(sizeof(values) / sizeof(values[0])) ? values[index] : 0;
}

bool bitrateRange(int frameRate, int *first, int *last)
{
    static const int ranges[6][2] = {{0, 6}, {2, 10}, {3, 13}, {5, 13}, {6, 13}, {6, 13}};
    // On failure the two outputs keep whatever the caller had in them.
    if (frameRate < 1 || frameRate > 6)
        return false;
    *first = ranges[frameRate - 1][0];
    *last = ranges[frameRate - 1][1];
    return true;
}

QVector<int> firstRowTexts(int deviceType)
{
    if (deviceType == 3 || deviceType == 4)
        return {238, 239, 1497};
    return {238, 239, 240, 241, 1497};
}

} // namespace ZeroChannelRules
