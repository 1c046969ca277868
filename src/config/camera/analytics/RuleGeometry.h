#pragma once

#include "KVInAnalysis.h"

#include <QMap>
#include <QRect>

class QPainter;

// The analytics pages' geometry without widgets: scaling between the device's 704 x 576 grid
// and the 375 x 300 video panel, hit boxes, the arrow rotation and the rule overlay painting.
namespace RuleGeometry {

enum { GridWidth = 704, GridHeight = 576, PanelWidth = 375, PanelHeight = 300 };

// Multiplication before division in double precision, truncated toward zero.
int gridToPanel(int value, int panelSize, int gridSize);
int panelToGrid(int value, int panelSize, int gridSize);
// The area pages' form: the same scaling rounded by adding 0.5 before truncating.
int gridToPanelRounded(int value, int panelSize, int gridSize);
int panelToGridRounded(int value, int panelSize, int gridSize);

// (x, y) turned about (x0, y0) by `degrees` (positive: counter-clockwise on a y-down screen),
// with the angle taken from the constant 3.1415 and each coordinate truncated to 16 bits.
void pointRotate(short x, short y, short x0, short y0, double degrees, int *x1, int *y1);

// The square from (x - 3, y - 3) to (x + 2, y + 2) around a rule's first point.
bool hitsFirstPoint(int px, int py, int x, int y);

// A coordinate never recorded as the unset value: it becomes unset + 1.
inline int recordable(int value, int unsetPoint)
{
    return value == unsetPoint ? unsetPoint + 1 : value;
}

// Paints lines with their direction arrows and labels, and perimeters up to their first
// unset point (closed with a marker when all eight are set); selected rules in red.
void paintRules(QPainter &painter, const QMap<int, AnalysisLine> &lines,
                const QMap<int, AnalysisPerimeter> &perimeters, quint8 selected, quint8 twoWay,
                int unsetPoint);

// Inside the area from (x1, y1) to (x2 - 1, y2 - 1).
bool insideArea(int px, int py, const AnalysisArea &area);

// Paints the enabled areas (index rule * 4 + area; x1 = -1 for none) labelled "rule-area",
// selected ones in red, and the rectangle being dragged when `band` is valid.
void paintAreas(QPainter &painter, const AnalysisArea *areas, int count,
                const quint8 *enabled, const quint8 *selected, const QRect &band);

} // namespace RuleGeometry
