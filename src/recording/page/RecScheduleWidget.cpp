/*
 * Wraps a RecScheduleBoard in a frame and paints the time scale above it. Schedule bits pass
 * straight through to the board and back, and no copy is kept here. Each paint takes position,
 * cell width and colours from the board, so the scale lines up with the cells as they are laid out
 * at that moment.
 */
#include "RecScheduleWidget.h"

#include "LocalRecordPageRules.h"
#include "RecScheduleBoard.h"

#include <QPainter>
#include <QVBoxLayout>

RecScheduleWidget::RecScheduleWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("RecScheduleWidget"));
    resize(613, 411);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // The 25 px top margin is the room the scale is painted in: long ticks start 8 px above the
    // board and label baselines sit 13 px above it.
    layout->setContentsMargins(4, 25, 0, 0);
    m_pBoard = new RecScheduleBoard(this);
    m_pBoard->setObjectName(QStringLiteral("mScheduleBoard"));
    m_pBoard->setStyleSheet(QString());
    m_pBoard->setFrameShape(QFrame::StyledPanel);
    m_pBoard->setFrameShadow(QFrame::Raised);
    layout->addWidget(m_pBoard);
}

void RecScheduleWidget::setSchedule(const QBitArray &bits)
{
    m_pBoard->setScheduleBits(bits);
}

QBitArray RecScheduleWidget::schedule() const
{
    return m_pBoard->schedule();
}

void RecScheduleWidget::doRefreshSchedule()
{
    m_pBoard->refreshSchedule();
}

void RecScheduleWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const int bx = m_pBoard->x();
    const int by = m_pBoard->y();
    const double w = m_pBoard->cellWidth();
    QColor tick = m_pBoard->scaleColor();
    tick.setAlpha(255);
    painter.setPen(QPen(tick, 1));
    for (int i = 1; i < RecScheduleBoard::kCells; ++i) {
        // The cell width stays a double until this cast, so rounding does not add up along the
        // strip: with 12.5 px cells and the board at 4, tick 3 lands at int(41.5) = 41.
        const int x = int(i * w + bx);
        painter.drawLine(x, by - 3, x, by);
    }
    painter.setPen(QPen(m_pBoard->gridColor(), 1));
    for (int k = 0; k <= RecScheduleBoard::kCells; k += 4) {
        const int x = int(k * w + bx);
        painter.drawLine(x, by - 8, x, by);
    }
    painter.setPen(QPen(m_labelColor));
    painter.setBrush(QBrush(m_labelColor, Qt::SolidPattern));
    for (int k = 0; k <= RecScheduleBoard::kCells; k += 4)
        painter.drawText(QPoint(int(k * w + bx) - 4, by - 13),
                         LocalRecordPageRules::scaleLabel(k));
}
