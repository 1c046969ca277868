/*
 * Builds a pop-up with a grid of channel or weekday check boxes and turns the checked ones into a
 * bit mask. The constructor creates both sets of boxes, lays out the one the mode asks for and
 * sizes the window to fit. popUnder or popBeside then shows it and takes the current channel out
 * of the choice. resultMask is filled by collectResult, so a reader must call that first;
 * cancelling clears the mask.
 */
#include "CopyWidget.h"

#include "LanguageTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Subtracting 1 flips the lowest set bit and those below it, so the AND is zero for one bit: 8 & 7
// is 0, but 10 & 9 is 8. Zero is excluded separately.
bool isSingleBit(quint64 bits)
{
    return bits != 0 && (bits & (bits - 1)) == 0;
}

} // namespace

CopyWidget::CopyWidget(QWidget *parent, int channels, int mode, quint64 available)
    : Widget_DialogBase(parent)
    , channelCount(qBound(0, channels, int(MaxChannels)))
    , availableChannels(available)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("copyWidget"));
    setWindowFlags(Qt::Popup);
    setWindowTitle(getText(39));
    setFixedSize(246, 160);

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("copyCentralWidget"));
    checkAllBox = new QCheckBox(getText(40), centralWidget);
    auto *checkAllRow = new QHBoxLayout;
    checkAllRow->setContentsMargins(0, 0, 0, 0);
    checkAllRow->setSpacing(0);
    checkAllRow->addSpacing(8);
    checkAllRow->addWidget(checkAllBox);
    checkAllRow->addStretch();
    groupBox = new QGroupBox(centralWidget);

    for (int i = 0; i < channelCount; ++i) {
        const QString number = QString::number(i + 1);
        // From 24 channels on the prefix text is dropped and the box shows its bare number, since
        // the grid gets more columns.
        auto *box = new QCheckBox(channelCount < 24 ? getText(1487) + number : number, this);
        // The shift is done on a 64-bit value; a plain int would not reach channels 32 to 63.
        box->setEnabled(i < 64 && (availableChannels & (quint64(1) << i)));
        channelBoxes[i] = box;
    }
    if (channelCount >= 24)
        setFixedSize(280, channelCount > 32 ? 320 : 160);
    for (int d = 0; d < 7; ++d)
        weekdayBoxes[d] = new QCheckBox(getText(1532 + d), this);
    okButton = new QPushButton(getText(1495), centralWidget);
    okButton->setFixedSize(70, 23);
    cancelButton = new QPushButton(getText(1496), centralWidget);
    cancelButton->setFixedSize(70, 23);

    auto *grid = new QGridLayout(groupBox);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(0);
    if (m_mode == Channels) {
        const int columns = columnsFor(channelCount);
        for (int i = 0; i < channelCount; ++i)
            grid->addWidget(channelBoxes[i], i / columns, i % columns);
        for (QCheckBox *box : weekdayBoxes)
            box->hide();
    } else {
        for (int d = 0; d < 7; ++d)
            grid->addWidget(weekdayBoxes[d], d / 4, d % 4);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addSpacing(30);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto *central = new QVBoxLayout(centralWidget);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    central->addSpacing(8);
    central->addLayout(checkAllRow);
    central->addWidget(groupBox);
    central->addSpacing(6);
    central->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addSpacing(1);
    layout->addWidget(centralWidget);
    // The sizes above are the least the window takes; it grows to what its boxes need: at
    // 246 or 280 pixels "CH10" showed as "CH1(" and "10" as "1(".
    setFixedSize(size().expandedTo(layout->totalMinimumSize()));

    connect(cancelButton, &QPushButton::clicked, this, &CopyWidget::cancelButtonReject);
    // Uses clicked rather than toggled, so checking the box from code does not change the other
    // boxes.
    if (m_mode == Channels && channelCount > 0)
        connect(checkAllBox, &QCheckBox::clicked, this, &CopyWidget::clickCheckAllButton);
    else if (m_mode == Weekdays)
        connect(checkAllBox, &QCheckBox::clicked, this, &CopyWidget::clickWeekCheckAllButton);
    // With a single available channel the check-all box starts checked. Signals are blocked so
    // that nothing reacts to this initial state.
    if (isSingleBit(availableChannels)) {
        const QSignalBlocker blocker(checkAllBox);
        checkAllBox->setChecked(true);
    }
}

// The constructor places box i at row i / columns, column i % columns. With 16 channels there are
// 4 columns, so channel index 6 lands in row 1, column 2.
int CopyWidget::columnsFor(int count)
{
    switch (count) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 4;
    case 9: return 3;
    case 12: return 4;
    case 16: return 4;
    case 24: return 6;
    default: return count < 24 ? 4 : 8;
    }
}

void CopyWidget::cancelButtonReject()
{
    // Clears the mask before closing, so a page that reads it after a cancel finds no channel to
    // copy to.
    for (quint32 &w : resultMask)
        w = 0;
    close();
}

void CopyWidget::clickCheckAllButton(bool checked)
{
    for (int i = 0; i < channelCount; ++i) {
        // Unavailable channels are skipped because their boxes are disabled and must stay
        // unchecked.
        if (channelBoxes[i] && (availableChannels & (quint64(1) << i)))
            channelBoxes[i]->setChecked(checked);
    }
}

void CopyWidget::clickWeekCheckAllButton(bool checked)
{
    for (QCheckBox *box : weekdayBoxes)
        box->setChecked(checked);
}

// Indexes out of range give false. In weekday mode the index is a day from 0 to 6, so the channel
// boxes are not consulted.
bool CopyWidget::isChannelChecked(int channel) const
{
    if (m_mode == Weekdays)
        return channel >= 0 && channel < 7 && weekdayBoxes[channel]->isChecked();
    return channel >= 0 && channel < channelCount && channelBoxes[channel]
        && channelBoxes[channel]->isChecked();
}

void CopyWidget::collectResult()
{
    for (quint32 &w : resultMask)
        w = 0;
    const int n = m_mode == Weekdays ? 7 : channelCount;
    for (int i = 0; i < n; ++i) {
        // One word holds 32 boxes: channel index 40 sets bit 8 of word 1.
        if (isChannelChecked(i))
            resultMask[i / 32] |= 1u << (i % 32);
    }
}

void CopyWidget::popBeside(QWidget *anchor, int current)
{
    if (anchor)
        move(anchor->mapToGlobal(QPoint(anchor->width(), 0)));
    // The null anchor keeps popUnder from moving the window again; it still shows it and locks the
    // current channel's box.
    popUnder(nullptr, current);
}

void CopyWidget::popUnder(QWidget *anchor, int current)
{
    if (anchor)
        move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    if (m_mode == Channels && current >= 0 && current < channelCount && channelBoxes[current]) {
        channelBoxes[current]->setEnabled(false);
        // A box that is not checkable reports unchecked and ignores setChecked. Check-all
        // therefore cannot select the channel being copied from, and collectResult leaves it out.
        channelBoxes[current]->setCheckable(false);
    }
}
