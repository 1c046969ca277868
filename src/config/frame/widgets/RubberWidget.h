#pragma once

#include <QPoint>
#include <QWidget>

// A transparent layer over a live picture on which the operator marks cells of a rows x columns
// grid: a click toggles one cell, a drag toggles the rectangle of cells under it once, and
// moving the drag's right or bottom edge back reverts the cells it leaves. The host page paints
// the picture and the cells itself and repaints on DragMouseMove().
//
// Cell n = row * columns + column is bit n % 8 of byte n / 8 of the mask. Rows = columns = 200
// or 201 mean the host uses rectangle areas instead of a grid; those sizes, an empty grid and
// one of more than 1600 cells ignore the mouse and leave the mask as it is.
class RubberWidget : public QWidget
{
    Q_OBJECT
public:
    enum { MaskBytes = 200, MaxCells = MaskBytes * 8 };

    RubberWidget(QWidget *parent, int rows, int columns);

    // Records the size; for a real grid the mask is cleared and rows * columns / 8 + 1 bytes
    // (at most 200) are copied from `bytes`.
    void setMask(const quint8 *bytes, int rows, int columns);
    void clearAll();
    void selectAll();

    const quint8 *cellMask() const { return m_cellMask; }
    bool cellSet(int cell) const;
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool hasGrid() const { return hasGrid(m_rows, m_columns); }
    static bool hasGrid(int rows, int columns);
    // The cell under a widget point, -1 for none; a point on a boundary belongs to the upper or
    // left cell.
    int cellAt(const QPoint &point) const;

signals:
    void DragMouseMove();
    // A press or a drag of the operator changed the cells.
    void cellsEdited();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int rowOf(int y) const;
    int columnOf(int x) const;
    void toggle(int row, int column);
    // Reverts the drag's cells of rows r0..r1 and columns c0..c1.
    void revertBand(int r0, int r1, int c0, int c1);

    quint8 m_cellMask[MaskBytes] = {};
    quint8 m_dragMask[MaskBytes] = {};
    bool m_dragging = false;
    int m_rows = 0;
    int m_columns = 0;
    QPoint m_press;
    QPoint m_lastCorner{-1, -1};
};
