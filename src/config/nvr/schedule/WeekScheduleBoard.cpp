/*
 * Draws a week map as coloured lanes and turns mouse drags into bit changes in the caller's
 * buffer. A press starts a selection, moves stretch it, and the release converts the rectangle to
 * cells, toggles the current type, calls the edit handler and redraws. Cells and grid are kept in
 * pixmaps, so painting only copies the finished picture and adds the selection on top. The sizes
 * set in resizeEvent() drive both drawing and hit testing, and edit notices go to the page as
 * posted events, held back by a flag once sent.
 */
#include "WeekScheduleBoard.h"

#include "PageProtocol.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {

const QColor kLightGrid(100, 100, 100, 80);
const QColor kDarkGrid(100, 100, 100, 200);

} // namespace

WeekScheduleBoard::WeekScheduleBoard(QWidget *parent, int typeMask, int typeCount,
                                     bool reArmOnRelease)
    : QFrame(parent)
    , m_reArmOnRelease(reArmOnRelease)
{
    // Bits at or above typeCount are ignored. Mask 5 enables types 0 and 2, so two lanes share the
    // height of a day.
    for (int type = 0; type < typeCount && type < MaxTypes; ++type) {
        m_enabled[type] = (typeMask & (1 << type)) != 0;
        if (m_enabled[type])
            ++m_laneCount;
    }
}

QColor WeekScheduleBoard::laneColour(int type)
{
    static const QColor colours[MaxTypes] = {QColor(0, 150, 30, 255), QColor(180, 150, 0, 255),
                                             QColor(200, 0, 0, 255), QColor(0, 102, 178, 255),
                                             QColor(0, 0, 128, 255)};
    return type >= 0 && type < MaxTypes ? colours[type] : QColor();
}

bool WeekScheduleBoard::typeEnabled(int type) const
{
    return type >= 0 && type < MaxTypes && m_enabled[type];
}

WeekScheduleBoard::CellRange WeekScheduleBoard::cellsOf(QPoint press, QPoint current,
                                                        float cellWidth, float rowHeight)
{
    CellRange range;
    if (cellWidth <= 0 || rowHeight <= 0)
        return range;
    // Sorting the corners lets a drag run in any direction. With cells 10 wide and 20 high,
    // dragging from (25, 50) to (5, 10) gives columns 0 to 3 and rows 0 to 3, ends excluded. A
    // drag that leaves the board is cut off at its edge.
    const int minX = qMin(press.x(), current.x());
    const int maxX = qMax(press.x(), current.x());
    const int minY = qMin(press.y(), current.y());
    const int maxY = qMax(press.y(), current.y());
    // The end is one past the cell under the far corner, so a click covers its own cell.
    range.firstColumn = qMax(0, int(minX / cellWidth));
    range.endColumn = qMin(int(HalfHours), int(maxX / cellWidth + 1));
    range.firstRow = qMax(0, int(minY / rowHeight));
    range.endRow = qMin(int(Days), int(maxY / rowHeight + 1));
    return range;
}

void WeekScheduleBoard::toggle(unsigned char *weekMap, const CellRange &range, int type)
{
    if (!weekMap || type < 0 || type > 7)
        return;
    // Exclusive-or flips each cell by itself, so a mixed selection comes out inverted, not
    // uniform. For type 2 a cell of 5 becomes 1 and a cell of 1 becomes 5; repeating the drag
    // restores both.
    for (int row = range.firstRow; row < range.endRow; ++row) {
        for (int column = range.firstColumn; column < range.endColumn; ++column)
            weekMap[row * HalfHours + column] ^= (1u << type);
    }
}

void WeekScheduleBoard::setScheduleData(unsigned char *weekMap)
{
    // The board keeps this pointer without owning it, so the buffer must hold MapSize bytes and
    // outlive its use here. Null leaves just the grid and makes the mouse handlers do nothing.
    m_weekMap = weekMap;
    redraw();
}

void WeekScheduleBoard::setRecordType(int type)
{
    m_recordType = type;
}

void WeekScheduleBoard::setModified(bool reported)
{
    m_reported = reported;
}

void WeekScheduleBoard::redraw()
{
    // Before the first resize there is no pixmap to draw on; resizeEvent() redraws then, so data
    // set earlier still appears.
    if (m_pixmap.isNull())
        return;
    m_pixmap.fill(QColor(0, 0, 0, 0));
    QPainter painter(&m_pixmap);
    if (m_weekMap) {
        int lane = 0;
        for (int type = 0; type < MaxTypes; ++type) {
            if (!m_enabled[type])
                continue;
            // fillRect takes the raster engine's solid span path, cheaper than a brushed rect.
            const QColor colour = laneColour(type);
            // On a 481 by 211 board with two lanes, the second lane's cell in column 3 of row 1 is
            // drawn at x 30, y 45, 10 wide and 15 high.
            const float offset = lane * m_laneHeight;
            const int w = int(m_cellWidth + 0.5f);
            const int h = int(m_laneHeight + 0.5f);
            for (int row = 0; row < Days; ++row) {
                for (int column = 0; column < HalfHours; ++column) {
                    if (m_weekMap[row * HalfHours + column] & (1u << type)) {
                        painter.fillRect(int(column * m_cellWidth),
                                         int(row * m_rowHeight + offset), w, h, colour);
                    }
                }
            }
            // Only enabled types advance the lane, so a disabled type leaves no gap.
            ++lane;
        }
    }
    painter.drawPixmap(0, 0, m_grid);
    painter.end();
    update();
}

void WeekScheduleBoard::drawGrid()
{
    // Translucent lines cost the raster engine a blend call per pixel row; drawn every time,
    // they were nine tenths of a redraw. One layer per size, laid over the cells, looks the same.
    m_grid = QPixmap(size());
    m_grid.fill(QColor(0, 0, 0, 0));
    QPainter painter(&m_grid);
    painter.setPen(kLightGrid);
    for (int i = 0; i <= HalfHours; ++i) {
        // Every fourth line is left to the dark pass; drawing both translucent lines there would
        // blend them.
        if (i % 4 != 0) {
            const int x = int(m_cellWidth * i);
            painter.drawLine(x, 0, x, m_height);
        }
    }
    painter.setPen(kDarkGrid);
    for (int i = 0; i <= HalfHours / 4; ++i) {
        const int x = int(m_cellWidth * 4 * i);
        painter.drawLine(x, 0, x, m_height);
    }
    for (int j = 0; j <= Days; ++j) {
        const int y = int(j * m_rowHeight);
        painter.drawLine(0, y, m_width, y);
    }
}

void WeekScheduleBoard::reportEdit()
{
    // Nothing is reported until the page is ready, nor twice while the flag is set.
    if (m_reported || !RemoteConfig::pageReady())
        return;
    if (QWidget *page = RemoteConfig::kitReceiver(this)) {
        // The event queue takes ownership of the event. The flag is set only when a receiver was
        // found, so otherwise a later move or release tries again.
        QCoreApplication::postEvent(
            page, new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
        m_reported = true;
    }
}

void WeekScheduleBoard::mousePressEvent(QMouseEvent *event)
{
    if (!m_weekMap)
        return;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_press = m_current = event->position().toPoint();
    m_selecting = true;
    event->accept();
}

void WeekScheduleBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_weekMap || !m_selecting)
        return;
    m_current = event->position().toPoint();
    reportEdit();
    update();
    event->accept();
}

void WeekScheduleBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_weekMap || !m_selecting)
        return;
    // A click without a move is an edit too, reported here since no move reported it.
    reportEdit();
    // The toggle comes before the handler, which therefore sees the new bits in the map.
    toggle(m_weekMap, cellsOf(m_press, m_current, m_cellWidth, m_rowHeight), m_recordType);
    if (m_onEdit)
        m_onEdit(m_recordType);
    redraw();
    m_press = m_current = QPoint();
    m_selecting = false;
    // Re-arming at the end of the drag keeps its many moves down to one report while letting the
    // next drag report again.
    if (m_reArmOnRelease)
        m_reported = false;
    event->accept();
}

void WeekScheduleBoard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (!m_pixmap.isNull())
        painter.drawPixmap(0, 0, m_pixmap);
    // The selection is painted straight onto the widget, so a move needs no redraw of the cells.
    if (m_selecting) {
        painter.setPen(QPen(QColor(0, 85, 225, 255), 1, Qt::SolidLine, Qt::SquareCap,
                            Qt::BevelJoin));
        painter.setBrush(QColor(0, 85, 255, 85));
        painter.drawRect(qMin(m_press.x(), m_current.x()), qMin(m_press.y(), m_current.y()),
                         std::abs(m_press.x() - m_current.x()),
                         std::abs(m_press.y() - m_current.y()));
    }
}

void WeekScheduleBoard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_pixmap = QPixmap(size());
    m_width = event->size().width();
    m_height = event->size().height();
    // Taking one pixel off keeps the closing grid line inside the widget: a width of 481 gives
    // cells of 10 and a last line at x 480. These sizes must be set before drawGrid() and
    // redraw(), which read them.
    m_cellWidth = float(m_width - 1) / HalfHours;
    m_rowHeight = float(m_height - 1) / Days;
    m_laneHeight = m_laneCount > 0 ? float(m_height) / (Days * m_laneCount) : 0;
    drawGrid();
    redraw();
}
