/*
 * Converts points between grid and panel units, tests mouse positions against shapes and paints
 * rules and areas in panel pixels. The functions work on their arguments alone and take no locks,
 * so a caller whose tables change in another thread has to pass copies, as PEAPage::drawRules
 * does. The hit tests and the painting share the same pixel sizes and have to be changed together.
 */
#include "RuleGeometry.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace RuleGeometry {

// Truncates, so a round trip can lose units: with a panel of 300 and a grid of 1000, 333 becomes
// 99 and comes back as 330.
int gridToPanel(int value, int panelSize, int gridSize)
{
    return int(double(value) * panelSize / gridSize);
}

int panelToGrid(int value, int panelSize, int gridSize)
{
    return int(double(value) * gridSize / panelSize);
}

// Adding one half rounds positive values to the nearest: 333 in the same sizes becomes 100 and
// returns as 333. A value of -1 would become 0, so an unset mark must be tested before the
// conversion.
int gridToPanelRounded(int value, int panelSize, int gridSize)
{
    return int(double(value) * panelSize / gridSize + 0.5);
}

int panelToGridRounded(int value, int panelSize, int gridSize)
{
    return int(double(value) * gridSize / panelSize + 0.5);
}

// The right and bottom edges lie outside: an area from 10 to 20 is hit from 10 to 19. It needs its
// corners in order, as swapped ones match nothing.
bool insideArea(int px, int py, const AnalysisArea &area)
{
    return px >= area.v[0] && px <= area.v[2] - 1 && py >= area.v[1] && py <= area.v[3] - 1;
}

// Turns (x, y) around (x0, y0), counter-clockwise on a screen whose y grows downwards: (110, 100)
// around (100, 100) by 90 degrees gives (100, 90). Results are truncated to whole pixels.
void pointRotate(short x, short y, short x0, short y0, double degrees, int *x1, int *y1)
{
    const double a = degrees * 3.1415 / 180;
    const double dx = x - x0;
    const double dy = y - y0;
    *x1 = qint16(int(dx * std::cos(a) + dy * std::sin(a) + x0));
    *y1 = qint16(int(dy * std::cos(a) - dx * std::sin(a) + y0));
}

// Covers the 6 by 6 pixels of the marker circle that paintRules draws around a first point: for x
// = 100, from 97 to 102.
bool hitsFirstPoint(int px, int py, int x, int y)
{
    return px >= x - 3 && px <= x + 2 && py >= y - 3 && py <= y + 2;
}

namespace {

void arrowHead(QPainter &painter, int tx, int ty, int ox, int oy)
{
    // Takes the point seven eighths of the way from the tail to the tip and turns it 45 degrees to
    // either side of the tip. An arrow from (0, 0) to (80, 0) gives (70, 0), and strokes ending at
    // (72, 7) and (72, -7).
    const int hx = int(7 * 0.125 * (tx - ox) + ox);
    const int hy = int(7 * 0.125 * (ty - oy) + oy);
    for (double degrees : {45.0, 315.0}) {
        int rx = 0;
        int ry = 0;
        pointRotate(short(hx), short(hy), short(tx), short(ty), degrees, &rx, &ry);
        painter.drawLine(tx, ty, rx, ry);
    }
}

QFont labelFont()
{
    QFont font(QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93"));
    font.setPointSize(9);
    // The hint guides Qt's choice of a substitute where the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

void paintRules(QPainter &painter, const QMap<int, AnalysisLine> &lines,
                const QMap<int, AnalysisPerimeter> &perimeters, quint8 selected, quint8 twoWay,
                int unsetPoint)
{
    // Built once and kept, as this runs for every frame.
    static const QFont font = labelFont();
    const QPen marker(QColor::fromRgba(0xFF00FF00), 1);
    const QPen direction(QColor::fromRgba(0xFF50F1F1), 1);
    const QColor textColour = QColor::fromRgba(0xFF00FFFF);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    auto rulePen = [selected](int r) {
        return QPen(QColor::fromRgba((selected >> r) & 1 ? 0xFFFF0000 : 0xFFFFFF00), 1);
    };
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        const int r = it.key();
        const qint16 *v = it.value().v;
        painter.setPen(rulePen(r));
        painter.drawLine(v[0], v[1], v[2], v[3]);
        painter.drawEllipse(v[2] - 3, v[3] - 3, 6, 6);
        painter.setPen(marker);
        painter.drawEllipse(v[0] - 3, v[1] - 3, 6, 6);
        painter.setPen(textColour);
        painter.drawText(QRect(v[0] + 1, v[1] + 1, 40, 20), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(r + 1) + QLatin1Char(' '));
        painter.setPen(direction);
        // A one-way arrow runs from v[4], v[5] to a head at v[6], v[7]. A two-way one starts at
        // v[8], v[9] instead and has a head at both ends.
        const bool both = (twoWay >> r) & 1;
        const int ox = both ? v[8] : v[4];
        const int oy = both ? v[9] : v[5];
        painter.drawLine(v[6], v[7], ox, oy);
        arrowHead(painter, v[6], v[7], ox, oy);
        if (both)
            arrowHead(painter, v[8], v[9], v[6], v[7]);
    }
    for (auto it = perimeters.constBegin(); it != perimeters.constEnd(); ++it) {
        const qint16 *v = it.value().v;
        painter.setPen(rulePen(it.key()));
        int count = 0;
        // Counts the points up to the first unset one. Fewer than eight are drawn as an open
        // chain; only a full set gets the closing side and the marker.
        while (count < 8 && v[2 * count] > unsetPoint && v[2 * count + 1] > unsetPoint)
            ++count;
        for (int k = 1; k < count; ++k)
            painter.drawLine(v[2 * k - 2], v[2 * k - 1], v[2 * k], v[2 * k + 1]);
        if (count == 8) {
            painter.drawLine(v[14], v[15], v[0], v[1]);
            painter.setPen(marker);
            painter.drawEllipse(v[0] - 3, v[1] - 3, 6, 6);
        }
    }
}

void paintAreas(QPainter &painter, const AnalysisArea *areas, int count,
                const quint8 *enabled, const quint8 *selected, const QRect &band)
{
    static const QFont font = labelFont();
    const QColor textColour = QColor::fromRgba(0xFF00FFFF);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < count; ++k) {
        // Areas lie four to a rule, and enabled and selected need one byte for each rule covered
        // by count. Entry 6 is rule 1, area 2, and is labelled 2-3.
        const int rule = k / 4;
        const int area = k % 4;
        const qint16 *v = areas[k].v;
        if (!((enabled[rule] >> area) & 1) || v[0] == -1)
            continue;
        const bool picked = (selected[rule] >> area) & 1;
        painter.setPen(QPen(QColor::fromRgba(picked ? 0xFFFF0000 : 0xFF0000FF), 1));
        painter.drawRect(v[0], v[1], v[2] - v[0], v[3] - v[1]);
        painter.setPen(textColour);
        painter.drawText(QRect(v[0] + 1, v[1] + 1, 40, 20), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("%1-%2").arg(rule + 1).arg(area + 1));
    }
    // Drawn last, so the rectangle being dragged lies over the areas; an empty one is skipped.
    if (band.isValid()) {
        painter.setPen(QPen(QColor::fromRgba(0xFF0000FF), 1));
        painter.drawRect(band.normalized());
    }
}

} // namespace RuleGeometry
