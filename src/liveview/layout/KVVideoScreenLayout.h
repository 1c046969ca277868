#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>

// One way of dividing a video grid into cells: a square raster of rows x columns in which some
// square blocks are merged into one large cell. A raster byte k >= 1 is the top-left corner of
// a cell k x k positions large; 0 is a position covered by a cell whose corner lies elsewhere.
// The non-zero bytes always tile the raster. Any player with a grid uses it, not only live view.
class KVVideoScreenLayout : public QObject
{
    Q_OBJECT
public:
    // Where one cell sits: its corner and its size in raster positions (rows = columns).
    struct Place
    {
        int row = 0;
        int col = 0;
        int span = 1;
    };

    KVVideoScreenLayout(quint8 rows, quint8 cols, QObject *parent = nullptr);

    void getSize(quint8 &rows, quint8 &cols) const;
    quint8 rows() const { return m_rows; }
    quint8 cols() const { return m_cols; }
    // The raster byte at (row, col); 0 outside the raster.
    quint8 spanAt(quint8 row, quint8 col) const;
    // The number of cells (non-zero bytes).
    int screenCount() const;
    // Grows the cell at (row, col) to size x size. Refused - the raster stays as it was - when
    // the block would leave the raster, the position is covered, the cell is already that
    // large, or the block would take in a position that is not a plain cell.
    void merge(quint8 row, quint8 col, quint8 size);
    // The cells in raster reading order (row by row, column by column): the grid's cell order.
    QVector<Place> cellPlaces() const;
    // The raster, row-major (tests and saved layouts).
    QByteArray raster() const { return m_spans; }

private:
    quint8 m_rows;
    quint8 m_cols;
    QByteArray m_spans;
};
