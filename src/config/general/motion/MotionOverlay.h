#pragma once

#include <QPoint>
#include <QtGlobal>

class QPainter;

// What the motion page draws over each video frame, without widgets: the cell grid with its
// chosen cells, or up to four rectangle areas with the one being drawn. Areas are stored in a
// 704 x 576 space and shown on the video area; both ways round to nearest (+0.5, truncated).
namespace MotionOverlay {

enum : quint32 {
    GridColour = 0xFF49936Du,
    CellColour = 0x3CFF0000u,
    AreaColour = 0xFF0000FFu,
    SelectedColour = 0xFFFF0000u
};
enum { DeviceWidth = 704, DeviceHeight = 576 };

int toScreen(int value, int span, int deviceSpan);
int toDevice(int value, int span, int deviceSpan);

// Lines at the left and top of every cell (none at the right and bottom borders); the chosen
// cells (bit n % 8 of byte n / 8, n = column + columns * row) filled translucent red.
void paintGrid(QPainter &painter, int width, int height, int left, int top, int rows,
               int columns, const quint8 *mask);

struct Areas
{
    const quint8 *record = nullptr; // the shown channel's record: enable bytes at 72
    quint8 used = 0;                // area-used mask
    quint8 selected = 0;            // bit i: area i selected
    bool dragging = false;
    QPoint start;
    QPoint current;
};
// The used areas whose enable byte is set, scaled to width x height, labelled "n " with the
// area number; the rectangle being drawn, unscaled.
void paintAreas(QPainter &painter, int width, int height, const Areas &areas);

// Area i of a record (x, y, width, height in the 704 x 576 space).
void areaOf(const quint8 *record, int i, int out[4]);
void setArea(quint8 *record, int i, const int values[4]);

} // namespace MotionOverlay
