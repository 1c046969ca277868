/*
 * Paints the hour scale and weekday names around a hosted board and passes the schedule data,
 * current type and reported flag on to it. install() places the board beyond the top and left
 * margins, which leaves those strips for paintEvent(). resizeEvent() works out the label spacing
 * from the frame's own size.
 */
#include "WeekScheduleFrame.h"

#include "LanguageTable.h"
#include "WeekScheduleBoard.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

const QColor kTextColour(72, 72, 72, 200);

} // namespace

WeekScheduleFrame::WeekScheduleFrame(QWidget *parent)
    : QFrame(parent)
{
    // The weekday names come from seven consecutive text numbers, 1532 to 1538, in row order.
    for (int day = 0; day < WeekScheduleBoard::Days; ++day)
        m_weekdays << getText(1532 + day);
}

void WeekScheduleFrame::install(WeekScheduleBoard *board)
{
    m_board = board;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, 0, 0);
    layout->addWidget(board);
}

void WeekScheduleFrame::setScheduleData(unsigned char *weekMap)
{
    if (m_board)
        m_board->setScheduleData(weekMap);
}

void WeekScheduleFrame::setRecordType(int type)
{
    if (m_board)
        m_board->setRecordType(type);
}

void WeekScheduleFrame::setModified(bool reported)
{
    if (m_board)
        m_board->setModified(reported);
}

void WeekScheduleFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kTextColour);
    for (int i = 0; i <= WeekScheduleBoard::HalfHours; ++i) {
        const int x = int(i * m_labelCellWidth + Margin);
        if (i % 4 != 0) {
            painter.drawLine(x, 25, x, 30);
            continue;
        }
        // Four half-hour cells make two hours, so mark 8 is labelled 4. The closing mark 48 gets a
        // tick but no number.
        if (i < WeekScheduleBoard::HalfHours)
            painter.drawText(x - 4, 15, QString::number(2 * (i / 4)));
        painter.drawLine(x, 20, x, 30);
    }
    for (int j = 0; j < WeekScheduleBoard::Days; ++j) {
        const int y = int((j + 1) * m_labelRowHeight + Margin);
        painter.drawText(0, y - 5, m_weekdays.value(j));
        painter.drawLine(0, y, Margin, y);
    }
}

void WeekScheduleFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // With the margins these equal the board's own cell width and row height.
    m_labelCellWidth = float(event->size().width() - 31) / WeekScheduleBoard::HalfHours;
    // The 31 is the 30-pixel margin plus the one pixel that the board also takes off.
    m_labelRowHeight = float(event->size().height() - 31) / WeekScheduleBoard::Days;
}
