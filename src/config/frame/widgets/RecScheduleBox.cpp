/*
 * Shows a row or grid of numbered toggle buttons with a check-all button and lets the user switch
 * several by dragging. The buttons ignore the mouse, so presses and moves arrive here, where
 * buttonAt turns the position into an index and toggleUnderLimit changes that button. Pages load
 * and read the state as bit masks. An optional limit allows four checked buttons: on reaching it
 * the unchecked ones are disabled, and they come back when one is released. After mouse or mask
 * changes syncCheckAll brings the check-all button in line.
 */
#include "RecScheduleBox.h"

#include "DragPushButton.h"
#include "PushButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

RecScheduleBox::RecScheduleBox(QWidget *parent, int count, bool gridMode)
    : QWidget(parent)
    , m_count(qBound(0, count, int(MaxButtons)))
    , m_gridMode(gridMode)
{
    // The buttons keep one plain style whatever the application's style sheet does to the
    // rest of the page; the box owns it (QStyle is not owned by the widgets using it).
    m_pStyle = QStyleFactory::create(QStringLiteral("Fusion"));
    if (m_pStyle)
        m_pStyle->setParent(this);
    m_pArea = new QWidget(this);
    if (m_gridMode) {
        m_pGrid = new QGridLayout(m_pArea);
        m_pGrid->setContentsMargins(0, 0, 0, 0);
        m_pGrid->setSpacing(0);
    } else {
        m_pStrip = new QHBoxLayout(m_pArea);
        m_pStrip->setContentsMargins(0, 0, 0, 0);
        m_pStrip->setSpacing(0);
    }
    for (int i = 0; i < m_count; ++i) {
        DragPushButton *b = makeButton(i);
        if (m_gridMode)
            m_pGrid->addWidget(b, 0, i);
        else
            m_pStrip->addWidget(b);
    }
    m_pCheckAll = new PushButton(this);
    m_pCheckAll->setCheckable(true);
    m_pCheckAll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The height follows the number buttons so that the row lines up; 20 stands in when there are
    // none.
    m_pCheckAll->setFixedHeight(m_buttons.isEmpty() ? 20 : m_buttons.first()->height());
    if (m_pStyle)
        m_pCheckAll->setStyle(m_pStyle);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pCheckAll);
    row->addWidget(m_pArea);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    // Any change of the check-all state is passed to all buttons, which is why syncCheckAll has to
    // block this signal.
    connect(m_pCheckAll, &QPushButton::toggled, this, &RecScheduleBox::setAllButtonChecked);
}

// Qt deletes children in the order they were added, and the style was added first. Without these
// explicit deletes it would go while the buttons still use it.
RecScheduleBox::~RecScheduleBox()
{
    // The buttons go before the style they use.
    delete m_pCheckAll;
    delete m_pArea;
}

// Takes the number from m_firstNumber, so buttons rebuilt by setButtonCount continue the numbering
// set earlier. The caller still has to put the button into a layout.
DragPushButton *RecScheduleBox::makeButton(int index)
{
    auto *b = new DragPushButton(m_pArea);
    b->setText(QString::number(m_firstNumber + index));
    if (m_pStyle)
        b->setStyle(m_pStyle);
    m_buttons.append(b);
    return b;
}

DragPushButton *RecScheduleBox::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

// Replaces the buttons rather than adding or removing a few, so checked states are lost and
// pointers from button() become invalid. A negative count changes nothing.
void RecScheduleBox::setButtonCount(int n)
{
    if (n < 0)
        return;
    n = qMin(n, int(MaxButtons));
    // Size and style sheet are remembered in members, so they survive a count of 0 and are applied
    // when buttons exist again.
    if (!m_buttons.isEmpty()) {
        m_buttonSize = m_buttons.first()->size();
        m_styleSheet = m_buttons.first()->styleSheet();
    }
    const QString leftSheet = m_styleSheet + QStringLiteral("QPushButton {text-align:left;}");
    for (DragPushButton *b : std::as_const(m_buttons)) {
        if (m_pStrip)
            m_pStrip->removeWidget(b);
        else
            m_pGrid->removeWidget(b);
        b->setParent(nullptr);
        delete b;
    }
    m_buttons.clear();
    m_count = n;
    // The old index refers to a deleted button and must not be a starting point for a drag.
    m_lastToggled = -1;
    for (int i = 0; i < n; ++i) {
        DragPushButton *b = makeButton(i);
        if (m_buttonSize.isValid())
            b->setFixedSize(m_buttonSize);
        if (m_gridMode) {
            b->setStyleSheet(m_styleSheet);
            m_pGrid->addWidget(b, i / GridColumns, i % GridColumns);
        } else {
            // Strips of more than 16 buttons get left-aligned texts.
            b->setStyleSheet(n > 16 ? leftSheet : m_styleSheet);
            m_pStrip->addWidget(b);
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        b->show();
    }
    // With the limit on, check-all could select more than four buttons, so the strip disables it
    // above that count.
    if (!m_gridMode)
        m_pCheckAll->setEnabled(!(m_limit && n > 4));
}

void RecScheduleBox::setFirstNumber(int n)
{
    m_firstNumber = n;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setText(QString::number(n + i));
}

void RecScheduleBox::setButtonSize(int w, int h)
{
    for (DragPushButton *b : std::as_const(m_buttons))
        b->setFixedSize(w, h);
    if (!m_buttons.isEmpty())
        m_pCheckAll->setFixedHeight(m_buttons.first()->height());
}

void RecScheduleBox::setCheckAllText(const QString &text)
{
    m_pCheckAll->setText(text);
}

void RecScheduleBox::setCheckAllWidth(int w)
{
    m_pCheckAll->setFixedSize(w, m_buttons.isEmpty() ? m_pCheckAll->height()
                                                     : m_buttons.first()->height());
}

void RecScheduleBox::hideCheckAll()
{
    m_pCheckAll->hide();
}

void RecScheduleBox::setButtonsStyleSheet(const QString &sheet)
{
    m_pCheckAll->setStyleSheet(sheet);
    for (DragPushButton *b : std::as_const(m_buttons))
        b->setStyleSheet(sheet);
}

QString RecScheduleBox::checkedBlueSheet()
{
    return QStringLiteral(":checked {background-color: rgb(0, 147, 220);}");
}

void RecScheduleBox::setCheckedMask32(quint32 bits)
{
    // A shift by 32 or more is undefined for a 32-bit value, so larger boxes must use
    // setCheckedMask.
    if (m_buttons.size() > 32)
        return;
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setChecked(bits & (1u << i));
        m_buttons[i]->update();
    }
    syncCheckAll();
}

// The caller must supply one word for every 32 buttons begun: 40 buttons read two words, the last
// from bit 7 of word 1. A null pointer leaves the buttons unchanged.
void RecScheduleBox::setCheckedMask(const quint32 *words)
{
    if (!words)
        return;
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setChecked(words[i / 32] & (1u << (i % 32)));
        m_buttons[i]->update();
    }
    syncCheckAll();
}

// Returns the box's own array, rebuilt on each call. Copy the words if they must outlast the next
// call or the box.
const quint32 *RecScheduleBox::checkedMask()
{
    for (quint32 &w : m_mask)
        w = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->isChecked())
            m_mask[i / 32] |= 1u << (i % 32);
    }
    return m_mask;
}

int RecScheduleBox::checkedCount() const
{
    int n = 0;
    for (const DragPushButton *b : m_buttons)
        n += b->isChecked() ? 1 : 0;
    return n;
}

// Just records the limit. The check-all button changes when applyCheckAllDisabled or
// setButtonCount runs afterwards.
void RecScheduleBox::setCheckAllDisabled(bool limit)
{
    m_limit = limit;
}

void RecScheduleBox::applyCheckAllDisabled()
{
    if (m_buttons.size() > 4)
        m_pCheckAll->setEnabled(!m_limit);
}

// Mode 0 enables and unchecks every button. Mode 1 disables the rest when exactly four are
// checked, which is needed after loading a mask because the mask setters do not touch the enabled
// state.
void RecScheduleBox::limitChecked(int mode)
{
    if (mode == 0) {
        for (DragPushButton *b : std::as_const(m_buttons)) {
            b->setEnabled(true);
            b->setChecked(false);
        }
    } else if (mode == 1 && checkedCount() == 4) {
        setUncheckedEnabled(false);
    }
}

void RecScheduleBox::setUncheckedEnabled(bool enabled)
{
    for (DragPushButton *b : std::as_const(m_buttons)) {
        if (!b->isChecked())
            b->setEnabled(enabled);
    }
}

void RecScheduleBox::setAllButtonChecked(bool checked)
{
    for (DragPushButton *b : std::as_const(m_buttons))
        b->setChecked(checked);
}

// Assumes equal cells. Ten buttons in a strip 200 wide are 20 each, so x = 45 gives index 2.
// Returns -1 outside the area.
int RecScheduleBox::hitTest(double x, double y, double areaWidth, double areaHeight, int count,
                            bool gridMode)
{
    if (count <= 0 || x < 0 || y < 0 || x >= areaWidth || y >= areaHeight)
        return -1;
    if (!gridMode) {
        const int i = int(x / (areaWidth / count));
        return i < count ? i : -1;
    }
    const int columns = qMin(count, int(GridColumns));
    // Rounds up so that a partly filled last row counts as a full one; its empty cells are
    // rejected by the final check against count.
    const int rows = (count + GridColumns - 1) / GridColumns;
    const int column = int(x / (areaWidth / columns));
    const int row = int(y / (areaHeight / rows));
    if (column >= columns || row >= rows)
        return -1;
    const int i = column + GridColumns * row;
    return i < count ? i : -1;
}

int RecScheduleBox::buttonAt(const QPoint &point) const
{
    // The area starts right after the check-all button, so that width is taken off the x position
    // unless the button is hidden.
    const double x = m_pCheckAll->isVisible() ? point.x() - m_pCheckAll->width() : point.x();
    return hitTest(x, point.y(), m_pArea->width(), m_pArea->height(), m_buttons.size(),
                   m_gridMode);
}

void RecScheduleBox::toggleUnderLimit(int index)
{
    DragPushButton *b = m_buttons.at(index);
    // At the limit a checked button may still be released, but an unchecked one is refused. Going
    // from four to three enables the unchecked buttons again.
    if (m_limit && checkedCount() >= 4) {
        if (b->isChecked()) {
            b->setChecked(false);
            if (checkedCount() == 3)
                setUncheckedEnabled(true);
        }
        return;
    }
    b->setChecked(!b->isChecked());
    if (m_limit && checkedCount() == 4)
        setUncheckedEnabled(false);
}

// With the signal let through, unchecking one of several checked buttons would turn check-all off
// and so uncheck the others too. A box without buttons counts as fully checked.
void RecScheduleBox::syncCheckAll()
{
    bool all = true;
    for (const DragPushButton *b : std::as_const(m_buttons))
        all = all && b->isChecked();
    const QSignalBlocker blocker(m_pCheckAll);
    m_pCheckAll->setChecked(all);
}

void RecScheduleBox::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    const int i = buttonAt(event->position().toPoint());
    // Stores -1 for a press beside the buttons, so a drag that starts there toggles the first
    // button it enters.
    m_lastToggled = i;
    m_overStrip = i >= 0;
    if (i >= 0) {
        toggleUnderLimit(i);
        syncCheckAll();
    }
    event->accept();
}

void RecScheduleBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const int i = buttonAt(event->position().toPoint());
        const bool stayedOver = m_overStrip;
        m_overStrip = i >= 0;
        // Moving within one button must not toggle it again. The last index is kept when the
        // pointer leaves, so coming back to the same button does nothing either.
        if (i >= 0 && i != m_lastToggled) {
            // A quick drag reports the pointer a few buttons further on: the buttons it
            // passed over in the strip were entered too. A pointer that left the strip and
            // came back elsewhere entered none of those between.
            if (!m_gridMode && m_lastToggled >= 0 && stayedOver) {
                // Walks the skipped buttons in drag direction: from 3 to 6 it toggles 4 and 5, and
                // 6 follows below. The order decides which ones still fit under the limit.
                const int step = i > m_lastToggled ? 1 : -1;
                for (int j = m_lastToggled + step; j != i; j += step)
                    toggleUnderLimit(j);
            }
            m_lastToggled = i;
            toggleUnderLimit(i);
            syncCheckAll();
        }
    }
    event->ignore();
}

void RecScheduleBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the drag; m_lastToggled can stay because the next press overwrites it.
    m_dragging = false;
    event->accept();
}
