/*
 * Keeps a grid's cells as one row-major byte array and changes it only through merge. The
 * constructor fills it with 1, so a new layout is all plain cells; merge then enlarges one cell at
 * a time, and the readers derive the cell count and the places from the same bytes.
 */
#include "KVVideoScreenLayout.h"

KVVideoScreenLayout::KVVideoScreenLayout(quint8 rows, quint8 cols, QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_cols(cols)
    , m_spans(int(rows) * int(cols), char(1))
{
}

void KVVideoScreenLayout::getSize(quint8 &rows, quint8 &cols) const
{
    rows = m_rows;
    cols = m_cols;
}

quint8 KVVideoScreenLayout::spanAt(quint8 row, quint8 col) const
{
    if (row >= m_rows || col >= m_cols)
        return 0;
    return quint8(m_spans.at(int(row) * m_cols + col));
}

int KVVideoScreenLayout::screenCount() const
{
    int n = 0;
    for (char b : m_spans)
        n += b != 0 ? 1 : 0;
    return n;
}

void KVVideoScreenLayout::merge(quint8 row, quint8 col, quint8 size)
{
    if (row >= m_rows || col >= m_cols)
        return;
    int k = spanAt(row, col);
    if (k == 0 || k >= size || int(row) + size > m_rows || int(col) + size > m_cols)
        return;
    // Grown on a copy ring by ring, so a block refused half-way leaves nothing behind.
    QByteArray copy = m_spans;
    const auto take = [&copy, this](int r, int c) {
        char &b = copy[r * m_cols + c];
        if (b != 1)
            return false;
        b = 0;
        return true;
    };
    // Each pass adds the column and the row that turn a k x k block into k + 1, then their shared
    // corner. From 2 to 3 at (0, 0) it takes (0, 2), (2, 0), (1, 2), (2, 1) and (2, 2); the inner
    // four bytes are already the cell's own.
    for (; k < size; ++k) {
        for (int j = 0; j < k; ++j) {
            if (!take(row + j, col + k) || !take(row + k, col + j))
                return;
        }
        if (!take(row + k, col + k))
            return;
    }
    copy[int(row) * m_cols + col] = char(size);
    m_spans = copy;
}

QVector<KVVideoScreenLayout::Place> KVVideoScreenLayout::cellPlaces() const
{
    QVector<Place> places;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_cols; ++c) {
            const int k = quint8(m_spans.at(r * m_cols + c));
            if (k != 0)
                places.append(Place{r, c, k});
        }
    }
    return places;
}
