/*
 * Converts a region between grid units and panel pixels and keeps the state of one rectangle
 * edited with the mouse. A drag runs as press, move, release: press notes the start point and
 * picks the mode, move changes the rectangle, and release settles whether one exists. The drawn
 * flag separates the two behaviours: while it is false, move spans a new rectangle from the press
 * point.
 */
#include "RoiGeometry.h"

#include <QtGlobal>

#include <climits>

namespace RoiGeometry {

// Divisions truncate, so a round trip can lose a little. On a 375 x 300 panel, x 352 and width 176
// give left 187 and right 93 + 187 - 1 = 279; store turns these into x 351 and width 174.
Rect show(const GridBox &box, QSize panel)
{
    const quint32 pw = quint32(panel.width());
    const quint32 ph = quint32(panel.height());
    Rect r;
    r.left = int(pw * quint32(box.x) / GridWidth);
    r.top = int(ph * quint32(box.y) / GridHeight);
    r.right = int(pw * quint32(box.width) / GridWidth) + r.left - 1;
    r.bottom = int(ph * quint32(box.height) / GridHeight) + r.top - 1;
    return r;
}

GridBox store(const Rect &rect, QSize panel)
{
    // A region shown from a device's value far outside the grid is a rectangle of millions of
    // pixels: the scaling runs in 64 bits and the result is kept within the field's range.
    const qint64 pw = qMax(1, panel.width());
    // At least 1, because the size is a divisor below.
    const qint64 ph = qMax(1, panel.height());
    const auto scaled = [](qint64 value, qint64 grid, qint64 size) {
        return int(qBound(qint64(INT_MIN), value * grid / size, qint64(INT_MAX)));
    };
    GridBox box;
    box.x = scaled(rect.left, GridWidth, pw);
    box.y = scaled(rect.top, GridHeight, ph);
    box.width = scaled(qint64(rect.right) - rect.left + 1, GridWidth, pw);
    box.height = scaled(qint64(rect.bottom) - rect.top + 1, GridHeight, ph);
    return box;
}

bool onPanel(const Rect &rect, QSize panel)
{
    return rect.left <= rect.right && rect.top <= rect.bottom && rect.left < panel.width()
        && rect.top < panel.height() && rect.right >= 0 && rect.bottom >= 0;
}

void Editor::load(const GridBox &box, QSize panel)
{
    rect = show(box, panel);
    drawn = (box.width != 0 || box.height != 0) && onPanel(rect, panel);
    mode = NoDrag;
    remembered = QSize(rect.width(), rect.height());
}

bool Editor::press(QPoint at)
{
    last = at;
    if (!drawn || !rect.contains(at)) {
        mode = NoDrag;
        return false;
    }
    // The mode is a sum, so corners combine: a press near the left and top edges gives 5 + 1 + 2 =
    // 8, near the right and bottom 5 + 4 + 8 = 17.
    mode = at.x() - rect.left <= EdgeZone ? MoveDrag + 1 : MoveDrag;
    if (at.y() - rect.top <= EdgeZone)
        mode += 2;
    if (rect.right - at.x() + 1 <= EdgeZone)
        mode += 4;
    if (rect.bottom - at.y() + 1 <= EdgeZone)
        mode += 8;
    return true;
}

void Editor::move(QPoint at, QSize panel)
{
    const int pw = panel.width();
    const int ph = panel.height();
    // A point off the panel is dropped without touching last, so the next accepted point is
    // measured from the last accepted one and the edge catches up.
    if (at.x() < 0 || at.x() > pw || at.y() < 0 || at.y() > ph)
        return;
    if (!drawn) {
        rect.left = last.x();
        rect.top = last.y();
        rect.right = at.x() - 1;
        rect.bottom = at.y() - 1;
        return;
    }
    const int dx = at.x() - last.x();
    const int dy = at.y() - last.y();
    Rect &r = rect;
    switch (mode) {
    case 6: r.left += dx; break;
    case 7: r.top += dy; break;
    case 9: r.right += dx; break;
    case 13: r.bottom += dy; break;
    case 8: r.left += dx; r.top += dy; break;
    case 11: r.top += dy; r.right += dx; break;
    case 17: r.right += dx; r.bottom += dy; break;
    case 14: r.left += dx; r.bottom += dy; break;
    case MoveDrag:
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        // Near the left or top the far edges are rebuilt from the remembered size, because the
        // clamp below cuts the near edge off at 0. That size is not updated here, so later moves
        // can restore what the clamp took.
        if (r.left <= EdgeSnap || r.top <= EdgeSnap) {
            r.right = r.left + remembered.width() - 1;
            r.bottom = r.top + remembered.height() - 1;
        } else if (r.right + 1 >= pw) {
            // The clamp below sets right to pw - 1, which keeps the width: with pw 375 and width
            // 50 the result is 325 to 374.
            r.left = pw - remembered.width();
        } else if (r.bottom + 1 >= ph) {
            r.top = ph - remembered.height();
        } else {
            remembered = QSize(r.width(), r.height());
        }
        break;
    default:
        // Both side edges (or both top and bottom) within reach: nothing to tell apart.
        break;
    }
    r.left = qMax(0, r.left);
    r.top = qMax(0, r.top);
    r.right = qMin(pw - 1, r.right);
    r.bottom = qMin(ph - 1, r.bottom);
    last = at;
}

bool Editor::release()
{
    const bool drawing = !drawn;
    if (drawing) {
        // Drawn from 100 back to 60, left is 100 and right 59. The swap and the one-pixel
        // corrections give 60 to 99, the same 40 pixels as a drag the other way.
        if (rect.right < rect.left - 1)
            qSwap(rect.left, rect.right), rect.left += 1, rect.right -= 1;
        if (rect.bottom < rect.top - 1)
            qSwap(rect.top, rect.bottom), rect.top += 1, rect.bottom -= 1;
    }
    // A rectangle of at most one pixel both ways counts as none, so the next drag draws a new one.
    drawn = rect.width() > 1 || rect.height() > 1;
    mode = NoDrag;
    // A move against the left or top edge falls back on this size: never on none at all.
    if (drawing && drawn)
        remembered = QSize(rect.width(), rect.height());
    return drawing && drawn;
}

} // namespace RoiGeometry
