/*
 * Lets the user paint a day's half-hour cells with the mouse and draws the result. The bits in
 * m_schedule are the state; m_cellRegion is the same state in pixels, rebuilt by refreshSchedule
 * when the bits are replaced or the size changes. A press fixes the start cell and the mode, and
 * each move to another cell emits checkStatusRequest, whose slot recomputes the drag rectangle.
 * Until the release the drag lives only in that rectangle, which painting lays over the stored
 * cells; the release then writes it into both bits and region.
 */
#include "RecScheduleBoard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

RecScheduleBoard::RecScheduleBoard(QWidget *parent)
    : QFrame(parent)
{
    // One pixel is held back for the closing grid line: at width 481 a cell is 10 wide and tick 48
    // falls on x 480, the last column.
    m_cellWidth = (width() - 1) / double(kCells);
    m_rowHeight = height() - 1;
    connect(this, &RecScheduleBoard::checkStatusRequest, this, &RecScheduleBoard::doCheckStatus);
    refreshSchedule();
}

void RecScheduleBoard::setScheduleBits(const QBitArray &bits)
{
    QBitArray day(kCells);
    for (int i = 0; i < kCells && i < bits.size(); ++i)
        day.setBit(i, bits.testBit(i));
    m_schedule = day;
    refreshSchedule();
}

void RecScheduleBoard::setWaitingWord(const QString &word)
{
    if (word == m_waitingWord)
        return;
    m_waitingWord = word;
    update();
}

void RecScheduleBoard::refreshSchedule()
{
    m_cellRegion = QRegion();
    for (int i = 0; i < kCells; ++i) {
        if (!m_schedule.testBit(i))
            continue;
        // A QRect built from two points includes both corners, so with cells 10 wide, cell 2
        // covers x 20 to 30 and touches cell 3 without a gap.
        m_cellRegion += QRect(QPoint(int(i * m_cellWidth), 0),
                              QPoint(int((i + 1) * m_cellWidth), int(m_rowHeight)));
    }
    update();
}

void RecScheduleBoard::cellOf(const QPoint &point, int *row, int *column) const
{
    *column = m_cellWidth > 0 ? int(point.x() / m_cellWidth) : 0;
    *row = m_rowHeight > 0 ? int(point.y() / m_rowHeight) : 0;
}

void RecScheduleBoard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressPoint = event->position().toPoint();
    cellOf(m_pressPoint, &m_startRow, &m_startColumn);
    // The last pixel column lies one past the last cell; it counts as that cell.
    m_startColumn = std::clamp(m_startColumn, 0, kCells - 1);
    m_curRow = m_startRow;
    m_curColumn = m_startColumn;
    // The mode is fixed here for the whole drag, so cells crossed later take this value whatever
    // they held.
    m_setMode = !m_schedule.testBit(m_startColumn);
    m_dragging = true;
    emit checkStatusRequest();
    event->accept();
}

void RecScheduleBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    int row = 0;
    int column = 0;
    cellOf(event->position().toPoint(), &row, &column);
    if (row != m_curRow || column != m_curColumn) {
        m_curRow = row;
        m_curColumn = column;
        emit checkStatusRequest();
    }
    event->accept();
}

void RecScheduleBoard::doCheckStatus()
{
    // The pointer can leave the strip during a drag, so its cell is clamped here. Dragging from
    // column 13 back to 10 gives left 10 and right 14, one past the last cell.
    const int top = std::max(std::min(m_startRow, m_curRow), 0);
    const int bottom = std::min(std::max(m_startRow, m_curRow), 0) + 1;
    const int left = std::max(std::min(m_startColumn, m_curColumn), 0);
    const int right = std::min(std::max(m_startColumn, m_curColumn), kCells - 1) + 1;
    m_prevDragRect = m_dragRect;
    m_dragRect = QRect(QPoint(int(left * m_cellWidth), int(top * m_rowHeight)),
                       QPoint(int(right * m_cellWidth), int(bottom * m_rowHeight)));
    // Only pixels in one rectangle and not the other change: growing from x 100-140 to 100-150
    // repaints 141-150.
    m_lastDirty = QRegion(m_dragRect).xored(QRegion(m_prevDragRect));
    update(m_lastDirty);
}

void RecScheduleBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = false;
    const int lo = std::max(std::min(m_startColumn, m_curColumn), 0);
    const int hi = std::min(std::max(m_startColumn, m_curColumn), kCells - 1);
    for (int i = lo; i <= hi; ++i)
        m_schedule.setBit(i, m_setMode);
    if (m_setMode)
        m_cellRegion += m_dragRect;
    else
        m_cellRegion -= m_dragRect;
    // Left set, it would become the next drag's previous rectangle and keep hiding stored cells in
    // paintEvent.
    m_dragRect = QRect();
    event->accept();
}

void RecScheduleBoard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // A strip that takes no painting must not look as if it did: grey hours, grey lines.
    const bool on = isEnabled();
    const QColor disabledInk = palette().color(QPalette::Disabled, QPalette::WindowText);
    if (!on)
        painter.fillRect(rect(), palette().color(QPalette::Disabled, QPalette::Window));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(on ? m_fillColor : disabledInk, Qt::SolidPattern));
    // Stored cells under the drag are left out, so an erasing drag, drawn with a transparent
    // brush, shows them already empty.
    for (const QRect &r : m_cellRegion.subtracted(QRegion(m_dragRect)))
        painter.drawRect(r);
    if (!m_setMode)
        painter.setBrush(QBrush(QColor(0, 0, 0, 0), Qt::SolidPattern));
    if (!m_dragRect.isNull())
        painter.drawRect(m_dragRect);
    painter.setPen(QPen(on ? m_gridColor : disabledInk, 1, Qt::SolidLine, Qt::SquareCap,
                        Qt::BevelJoin));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(0, int(m_rowHeight), width(), int(m_rowHeight));
    // A line every four cells marks two hours.
    for (int k = 0; k <= kCells; k += 4) {
        const int x = int(k * m_cellWidth);
        painter.drawLine(x, 0, x, height());
    }
    if (!on && !m_waitingWord.isEmpty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        const QString word = painter.fontMetrics().elidedText(m_waitingWord, Qt::ElideRight,
                                                              width() - 8);
        painter.drawText(rect(), Qt::AlignCenter, word);
    }
}

void RecScheduleBoard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_cellWidth = (event->size().width() - 1) / double(kCells);
    m_rowHeight = event->size().height() - 1;
    refreshSchedule();
}
