/*
 * Turns mouse presses and drags into flips of bits in a cell mask. A second mask records which
 * cells the current drag has flipped, so a move can flip a cell once and take it back later. A
 * press starts the drag, each move either extends the marked rectangle or reverts the cells it has
 * left, and the release clears the drag mask while the cell mask keeps the result. Positions
 * become cells by way of the widget's current size, so a resize needs no bookkeeping.
 */
#include "RubberWidget.h"

#include <QMouseEvent>

#include <cstring>

namespace {

bool bitOf(const quint8 *mask, int n)
{
    return n >= 0 && n < RubberWidget::MaxCells && (mask[n / 8] & (1u << (n % 8)));
}

void flip(quint8 *mask, int n)
{
    mask[n / 8] ^= quint8(1u << (n % 8));
}

// The smallest k in 1..count with k * size >= v, minus one; -1 outside.
int cellIndexAt(float v, float size, int count)
{
    if (v < 0)
        return -1;
    // With cells 10 pixels wide, 10 gives index 0 because 1 * 10 >= 10, and 11 gives index 1. A
    // value past the last cell falls out of the loop.
    for (int k = 1; k <= count; ++k) {
        if (float(k) * size >= v)
            return k - 1;
    }
    return -1;
}

} // namespace

RubberWidget::RubberWidget(QWidget *parent, int rows, int columns)
    : QWidget(parent)
    , m_rows(rows)
    , m_columns(columns)
{
}

bool RubberWidget::hasGrid(int rows, int columns)
{
    if ((rows == 200 && columns == 200) || (rows == 201 && columns == 201))
        return false;
    return rows > 0 && columns > 0 && rows * columns <= MaxCells;
}

void RubberWidget::setMask(const quint8 *bytes, int rows, int columns)
{
    // The size is stored before the check because hasGrid() judges these members.
    m_rows = rows;
    m_columns = columns;
    if (!hasGrid() || !bytes)
        return;
    std::memset(m_cellMask, 0, sizeof m_cellMask);
    // 396 cells copy 50 bytes, and 1600 would ask for 201, which qMin() cuts to 200. The source
    // must hold that many bytes, even for 8 cells, which take 2.
    std::memcpy(m_cellMask, bytes, size_t(qMin(int(MaskBytes), rows * columns / 8 + 1)));
}

void RubberWidget::clearAll()
{
    std::memset(m_cellMask, 0, sizeof m_cellMask);
    std::memset(m_dragMask, 0, sizeof m_dragMask);
}

void RubberWidget::selectAll()
{
    // This also sets the bits past rows * columns, so a count over the raw mask has to stop at the
    // grid's last cell.
    std::memset(m_cellMask, 0xFF, sizeof m_cellMask);
}

bool RubberWidget::cellSet(int cell) const
{
    return bitOf(m_cellMask, cell);
}

int RubberWidget::rowOf(int y) const
{
    return cellIndexAt(float(y), float(height()) / float(m_rows), m_rows);
}

int RubberWidget::columnOf(int x) const
{
    return cellIndexAt(float(x), float(width()) / float(m_columns), m_columns);
}

int RubberWidget::cellAt(const QPoint &point) const
{
    if (!hasGrid())
        return -1;
    const int row = rowOf(point.y());
    const int column = columnOf(point.x());
    if (row < 0 || column < 0)
        return -1;
    return row * m_columns + column;
}

void RubberWidget::toggle(int row, int column)
{
    const int n = row * m_columns + column;
    if (n < 0 || n >= MaxCells || bitOf(m_dragMask, n))
        return;
    flip(m_cellMask, n);
    flip(m_dragMask, n);
}

void RubberWidget::revertBand(int r0, int r1, int c0, int c1)
{
    if (r0 < 0 || c0 < 0)
        return;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int n = r * m_columns + c;
            // Only cells this drag flipped are flipped back. Clearing their drag bit lets the same
            // drag mark them again.
            if (bitOf(m_dragMask, n)) {
                flip(m_cellMask, n);
                flip(m_dragMask, n);
            }
        }
    }
}

void RubberWidget::mousePressEvent(QMouseEvent *event)
{
    if (!hasGrid())
        return;
    m_dragging = true;
    m_press = event->position().toPoint();
    const int n = cellAt(m_press);
    if (n >= 0 && n < MaxCells) {
        flip(m_cellMask, n);
        // Without this bit the first move would flip the pressed cell back.
        m_dragMask[n / 8] |= quint8(1u << (n % 8));
        emit cellsEdited();
    }
}

void RubberWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !hasGrid())
        return;
    quint8 before[MaskBytes];
    std::memcpy(before, m_cellMask, sizeof before);
    const QPoint pos = event->position().toPoint();
    // Clamping to 1 keeps a drag past the left or top edge on the grid; past the right or bottom
    // edge the lookup gives -1.
    const QPoint corner(qMax(1, pos.x()), qMax(1, pos.y()));
    const int left = qMin(m_press.x(), corner.x());
    const int right = qMax(m_press.x(), corner.x());
    const int top = qMin(m_press.y(), corner.y());
    const int bottom = qMax(m_press.y(), corner.y());
    const bool hasLast = m_lastCorner != QPoint(-1, -1);
    if (hasLast && (right < m_lastCorner.x() || bottom < m_lastCorner.y())) {
        // Only the right and bottom edges are watched: the cells they leave recover.
        const int lastRow = rowOf(m_lastCorner.y());
        const int lastColumn = columnOf(m_lastCorner.x());
        if (lastRow >= 0 && lastColumn >= 0) {
            // If rows and columns 0..3 shrink to 0..1, the first band reverts columns 2..3 in rows
            // 0..3 and the second reverts columns 0..1 in rows 2..3.
            const int rightColumn = columnOf(right);
            const int bottomRow = rowOf(bottom);
            if (rightColumn >= 0)
                revertBand(qMax(0, rowOf(top)), lastRow, rightColumn + 1, lastColumn);
            if (bottomRow >= 0)
                revertBand(bottomRow + 1, lastRow, qMax(0, columnOf(left)),
                           rightColumn >= 0 ? rightColumn : lastColumn);
        }
    } else {
        const int r0 = rowOf(top), c0 = columnOf(left);
        const int r1 = rowOf(bottom), c1 = columnOf(right);
        if (r0 >= 0 && c0 >= 0 && r1 >= 0 && c1 >= 0) {
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c)
                    toggle(r, c);
            }
        }
    }
    m_lastCorner = QPoint(right, bottom);
    emit DragMouseMove();
    if (std::memcmp(before, m_cellMask, sizeof before) != 0)
        emit cellsEdited();
}

void RubberWidget::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging || !hasGrid())
        return;
    std::memset(m_dragMask, 0, sizeof m_dragMask);
    m_dragging = false;
    m_lastCorner = QPoint(-1, -1);
}
