#pragma once

#include <QPoint>
#include <QSize>

// The region-of-interest rectangle without widgets: the scaling between the device's
// 704 x 576 grid and the video panel, and the mouse editing of one rectangle (draw a new one,
// move it, or drag its edges).
namespace RoiGeometry {

enum { GridWidth = 704, GridHeight = 576, EdgeZone = 10, EdgeSnap = 2 };

// Drag modes: 5 moves the rectangle; 5 + 1 (left), + 2 (top), + 4 (right), + 8 (bottom)
// drag the edges grabbed within the edge zone.
enum Mode { NoDrag = 0, MoveDrag = 5 };

// Panel pixels, edges included (width = right - left + 1); empty is (0, 0, -1, -1).
struct Rect
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(QPoint p) const
    {
        return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
    }
    bool operator==(const Rect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The grid values of a region as the device stores them.
struct GridBox
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
};

// Grid to panel the device's way: unsigned 32-bit products and divisions.
Rect show(const GridBox &box, QSize panel);
// Panel to grid: signed division, truncating.
GridBox store(const Rect &rect, QSize panel);

// Whether any pixel of the rectangle lies on a panel of that size.
bool onPanel(const Rect &rect, QSize panel);

// One rectangle being edited on a panel.
struct Editor
{
    Rect rect;
    bool drawn = false; // the region has a rectangle: presses may only move or resize it
    QPoint last;
    int mode = NoDrag;
    QSize remembered;   // the size restored when a move pushes against the left or top

    // Shows the device's region. A box with no pixel on the panel (held wholly off it, or
    // no pixel wide) cannot be grabbed: the region then takes a new rectangle, as one without
    // a box does, or the operator could never place it again.
    void load(const GridBox &box, QSize panel);
    // True when the press grabbed the existing rectangle (an edit of the page).
    bool press(QPoint at);
    void move(QPoint at, QSize panel);
    // True when the release completed a new rectangle. A rectangle drawn up or to the left is
    // turned the right way round first.
    bool release();
};

} // namespace RoiGeometry
