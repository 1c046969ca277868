/*
 * Draws the two kinds of motion zone onto a painter and converts between stored and screen
 * coordinates. paintGrid() works from a bit mask alone, while paintAreas() reads each rectangle
 * with areaOf() and scales it with toScreen(). toDevice() and setArea() are the way back, from the
 * screen into a record. Both painters save and restore the painter's state, so the caller's pen,
 * brush and font survive.
 */
#include "MotionOverlay.h"

#include <QFont>
#include <QPainter>
#include <QVarLengthArray>

namespace MotionOverlay {

int toScreen(int value, int span, int deviceSpan)
{
    // With span 375 and deviceSpan 704, 100 becomes 53.27 + 0.5, cut to 53. toDevice() turns 53
    // into 99.5 - 0.001 + 0.5, cut to 99, so a round trip can lose a unit.
    return int(double(span) * value / deviceSpan + 0.5);
}

int toDevice(int value, int span, int deviceSpan)
{
    return int(double(value) * deviceSpan / span + 0.5);
}

void paintGrid(QPainter &painter, int width, int height, int left, int top, int rows,
               int columns, const quint8 *mask)
{
    if (rows <= 0 || columns <= 0 || rows * columns > 1600)
        return;
    const float cw = float(width) / float(columns);
    const float ch = float(height) / float(rows);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgba(GridColour), 1));
    for (int i = 0; i < columns; ++i) {
        const int x = int(float(i) * cw);
        painter.drawLine(x, top, x, height);
    }
    for (int j = 0; j < rows; ++j) {
        const int y = int(float(j) * ch);
        painter.drawLine(left, y, width, y);
    }
    // Truncated cells never overlap: each pixel of the chosen cells is blended once.
    QVarLengthArray<QRect, 256> cells;
    // The cell size is cut to whole pixels just as the origins are. At width 375 with 44 columns a
    // cell is 8.52 wide: origins fall at 0, 8 and 17, and each fill is 8 wide.
    const int w = int(cw);
    const int h = int(ch);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int n = c + columns * r;
            if (mask[n / 8] & (1u << (n % 8)))
                cells.append(QRect(int(float(c) * cw), int(float(r) * ch), w, h));
        }
    }
    if (!cells.isEmpty() && w > 0 && h > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(CellColour));
        painter.drawRects(cells.constData(), int(cells.size()));
    }
    painter.restore();
}

void areaOf(const quint8 *record, int i, int out[4])
{
    const quint8 *p = record + 76 + 8 * i;
    // Two bytes, low one first, form a signed value: C0 02 reads as 0x02C0 = 704. Area 2 starts at
    // 76 + 16 = 92.
    for (int k = 0; k < 4; ++k)
        out[k] = qint16(quint16(p[2 * k]) | quint16(p[2 * k + 1]) << 8);
}

void setArea(quint8 *record, int i, const int values[4])
{
    quint8 *p = record + 76 + 8 * i;
    for (int k = 0; k < 4; ++k) {
        const quint16 v = quint16(qint16(values[k]));
        p[2 * k] = quint8(v & 0xFF);
        p[2 * k + 1] = quint8(v >> 8);
    }
}

void paintAreas(QPainter &painter, int width, int height, const Areas &areas)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    painter.setFont(font);
    for (int i = 0; areas.record && i < 4; ++i) {
        // An area needs both its bit in the used mask and a nonzero enable byte in the record.
        if (!(areas.used & (1u << i)) || areas.record[72 + i] == 0)
            continue;
        int a[4];
        areaOf(areas.record, i, a);
        const QColor colour = QColor::fromRgba((areas.selected & (1u << i)) ? SelectedColour
                                                                             : AreaColour);
        const int x = toScreen(a[0], width, DeviceWidth);
        const int y = toScreen(a[1], height, DeviceHeight);
        painter.setPen(QPen(colour, 1));
        painter.drawRect(x, y, toScreen(a[2], width, DeviceWidth),
                         toScreen(a[3], height, DeviceHeight));
        painter.setPen(QColor::fromRgba(SelectedColour));
        // The text rectangle has the size of the whole video area, so a small area does not clip
        // its number.
        painter.drawText(QRect(x, y, width, height), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(i + 1) + QLatin1Char(' '));
    }
    if (areas.dragging) {
        painter.setPen(QPen(QColor::fromRgba(AreaColour), 1));
        painter.drawRect(qMin(areas.start.x(), areas.current.x()),
                         qMin(areas.start.y(), areas.current.y()),
                         qAbs(areas.current.x() - areas.start.x()),
                         qAbs(areas.current.y() - areas.start.y()));
    }
    painter.restore();
}

} // namespace MotionOverlay
