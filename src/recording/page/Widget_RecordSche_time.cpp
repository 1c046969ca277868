/*
 * Holds one schedule strip and decides whether it takes input. Schedule calls go down to the inner
 * RecScheduleWidget, while the disabled and locked flags are kept here and meet only in
 * applyEnabled(), so setting one never overwrites the other.
 */
#include "Widget_RecordSche_time.h"

#include "LanguageTable.h"
#include "RecScheduleBoard.h"
#include "RecScheduleWidget.h"

#include <QVBoxLayout>

namespace {
constexpr int TextTickTheDay = 5539;
} // namespace

Widget_RecordSche_time::Widget_RecordSche_time(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_RecordSche_time"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setMinimumHeight(43);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pFrame = new RecScheduleWidget(this);
    m_pFrame->setObjectName(QStringLiteral("frame"));
    m_pFrame->setFrameShape(QFrame::StyledPanel);
    m_pFrame->setFrameShadow(QFrame::Raised);
    layout->addWidget(m_pFrame);
}

void Widget_RecordSche_time::setRowDisabled(bool disabled)
{
    m_disabled = disabled;
    applyEnabled();
}

void Widget_RecordSche_time::setLocked(bool locked)
{
    m_locked = locked;
    applyEnabled();
}

void Widget_RecordSche_time::applyEnabled()
{
    // Disabling this frame disables the strip inside it too. A row that is both disabled and
    // locked gets an empty waiting word; unlocking it brings the word back.
    setEnabled(!m_disabled && !m_locked);
    // A row off only for its day's box says so; a locked row is the user's right, not a box.
    const QString waiting = m_disabled && !m_locked ? getText(TextTickTheDay) : QString();
    m_pFrame->board()->setWaitingWord(waiting);
    setToolTip(waiting);
}

void Widget_RecordSche_time::setSchedule(const QBitArray &bits)
{
    m_pFrame->setSchedule(bits);
}

void Widget_RecordSche_time::clearSchedule()
{
    // A new QBitArray starts with every bit false, so this clears the row while keeping its full
    // length of kCells.
    m_pFrame->setSchedule(QBitArray(RecScheduleBoard::kCells));
}

QBitArray Widget_RecordSche_time::schedule() const
{
    return m_pFrame->schedule();
}
