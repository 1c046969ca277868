/*
 * Keeps a siren schedule as one byte per half-hour cell, draws it as a grid and lets the left
 * mouse button invert cells. Press and move only record two corners in widget pixels; release
 * passes them to toggle, which changes m_cells, and then render redraws the grid into a pixmap.
 * paintEvent puts that pixmap over the labels and adds the selection rectangle during a drag. Cell
 * sizes follow the widget size, so drawing and hit testing must use the same values.
 */
#include "AlarmKitSub2.h"

#include "AlarmKitSensor.h"
#include "LanguageTable.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

const QColor kLabel(72, 72, 72, 200);
const QColor kCell(255, 0, 0, 255);
const QColor kMajor(100, 100, 100, 200);
const QColor kMinor(100, 100, 100, 80);

// Truncates toward zero, so 2.9 gives 2 and -0.4 gives 0.
int toPixel(double v)
{
    return int(std::trunc(v));
}

} // namespace

AlarmKitSub2::AlarmKitSub2(QWidget *parent)
    : QFrame(parent)
    , m_cells(AlarmKitSensor::ScheduleSize, '\0')
{
    for (int id = 1532; id <= 1538; ++id)
        m_days << getText(id);
    setFixedSize(600, 400);
    // 31 is the origin of 30 plus one pixel for the closing grid line. At 600 by 400 a cell is 569
    // / 48, about 11.85 wide, and 369 / 7, about 52.71 high.
    m_cellWidth = float(width() - 31) / 48;
    m_cellHeight = float(height() - 31) / 7;
}

void AlarmKitSub2::setSchedule(const QByteArray &block)
{
    m_cells = block.left(AlarmKitSensor::ScheduleSize);
    // A short block is padded with empty cells, because render indexes the array without a bounds
    // check.
    m_cells.resize(AlarmKitSensor::ScheduleSize, '\0');
    render();
}

// The end column and row are exclusive. With cells of 11.85 by 52.71, a drag from (40, 40) to (60,
// 90) gives columns 0 up to 3 and rows 0 up to 2, so 6 cells are inverted.
void AlarmKitSub2::toggle(QByteArray &cells, int x0, int y0, int x1, int y1, float cellWidth,
                          float cellHeight)
{
    if ((x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) || cellWidth <= 0 || cellHeight <= 0)
        return;
    const int firstColumn = qMax(0, toPixel((qMin(x0, x1) - Origin) / cellWidth));
    const int firstRow = qMax(0, toPixel((qMin(y0, y1) - Origin) / cellHeight));
    // Adding 1 before truncating includes the cell under the far corner, yet leaves a click in the
    // margin empty: x = 25 gives -0.42 + 1 = 0.58, so the end is column 0 and the loop has nothing
    // to do.
    const int endColumn = qMin(48, toPixel((qMax(x0, x1) - Origin) / cellWidth + 1));
    const int endRow = qMin(7, toPixel((qMax(y0, y1) - Origin) / cellHeight + 1));
    if (firstRow >= endRow)
        return;
    for (int d = firstRow; d < endRow; ++d) {
        for (int k = firstColumn; k < endColumn; ++k) {
            const int at = d * AlarmKitSensor::ScheduleColumns + k;
            if (at < cells.size())
                cells[at] = char(cells[at] ? 0 : 1);
        }
    }
}

void AlarmKitSub2::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_cellWidth = float(width() - 31) / 48;
    m_cellHeight = float(height() - 31) / 7;
    m_pixmap = QPixmap(size());
    render();
}

void AlarmKitSub2::render()
{
    // setSchedule can get here before the first resize event, while the pixmap is still null.
    if (m_pixmap.size() != size())
        m_pixmap = QPixmap(size());
    // The background stays transparent so that the labels painted beneath the pixmap show through.
    m_pixmap.fill(Qt::transparent);
    QPainter p(&m_pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(kCell);
    for (int d = 0; d < AlarmKitSensor::ScheduleDays; ++d) {
        for (int k = 0; k < AlarmKitSensor::ScheduleColumns; ++k) {
            if (!m_cells[d * AlarmKitSensor::ScheduleColumns + k])
                continue;
            // Each position is computed from its index, so rounding errors do not add up across
            // the row. Adding 0.5 rounds the size: 11.85 becomes 12.
            p.drawRect(toPixel(Origin + k * m_cellWidth), toPixel(Origin + d * m_cellHeight),
                       toPixel(m_cellWidth + 0.5), toPixel(m_cellHeight + 0.5));
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(kMinor);
    for (int i = 0; i <= 48; ++i) {
        // Every fourth line is left to the stronger pen below.
        if (i % 4 != 0) {
            const int x = toPixel(m_cellWidth * i) + Origin;
            p.drawLine(x, 0, x, height());
        }
    }
    p.setPen(kMajor);
    for (int i = 0; i <= 12; ++i) {
        const int x = toPixel(m_cellWidth * 4 * i) + Origin;
        p.drawLine(x, 0, x, height());
    }
    for (int i = 0; i <= 7; ++i) {
        const int y = toPixel(i * m_cellHeight) + Origin;
        p.drawLine(0, y, width(), y);
    }
    p.end();
    update();
}

void AlarmKitSub2::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(kLabel);
    for (int i = 0; i <= 48; ++i) {
        const int x = toPixel(i * m_cellWidth + Origin);
        if (i % 4 != 0) {
            p.drawLine(x, 25, x, 30);
        } else {
            // Four columns make two hours, so column 20 is labelled 10. The closing line at 48
            // gets no number.
            if (i != 48)
                p.drawText(QPoint(x - 4, 15), QString::number(i / 4 * 2));
            p.drawLine(x, 20, x, 30);
        }
    }
    for (int d = 0; d < AlarmKitSensor::ScheduleDays; ++d) {
        const int y = toPixel((d + 1) * m_cellHeight + Origin);
        p.drawText(QPoint(0, y - 5), m_days.value(d));
        p.drawLine(0, y, 30, y);
    }
    p.drawPixmap(0, 0, m_pixmap);
    // Four zeros mean that no selection is in progress.
    if (m_x0 || m_y0 || m_x1 || m_y1) {
        p.setPen(QPen(QColor(0, 85, 225, 255), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(QColor(0, 85, 255, 85));
        p.drawRect(qMin(m_x0, m_x1), qMin(m_y0, m_y1), qAbs(m_x1 - m_x0), qAbs(m_y1 - m_y0));
    }
}

void AlarmKitSub2::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Both corners start at the same point, so a click without movement spans just the cell under
    // it.
    m_x0 = m_x1 = at.x();
    m_y0 = m_y1 = at.y();
    m_selecting = true;
    event->accept();
}

void AlarmKitSub2::mouseMoveEvent(QMouseEvent *event)
{
    // Only a left press starts a selection; other buttons' drags change nothing.
    if (!m_selecting) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    m_x1 = at.x();
    m_y1 = at.y();
    update();
    event->accept();
}

void AlarmKitSub2::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        event->ignore();
        return;
    }
    m_selecting = false;
    toggle(m_cells, m_x0, m_y0, m_x1, m_y1, m_cellWidth, m_cellHeight);
    // The corners may be cleared only after toggle has read them; the zeros also stop paintEvent
    // from drawing the rectangle.
    m_x0 = m_y0 = m_x1 = m_y1 = 0;
    render();
    event->accept();
}
