/*
 * Shows page numbers ten at a time and keeps the block's position only in the button texts: the
 * first button's number says where the block starts. A click on a number, the spin box and
 * setCurrentPage() all report through one path, a page button's toggled signal, from which
 * sendSelectPageIndex() emits the page and brings the spin box in line. The block buttons and
 * setCurrentPage() uncheck the current page's button and end with refresh(), which checks it again
 * if its page is in the block.
 */
#include "PageButtonBox.h"

#include "LanguageTable.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>

PageButtonBox::PageButtonBox(QWidget *parent)
    : QWidget(parent)
{
    auto makeButton = [this](const QString &text, int width) {
        auto *b = new QPushButton(text, this);
        b->setFixedSize(width, 20);
        return b;
    };
    m_pBtnFirst = makeButton(getText(401), 50);
    m_pBtnLast = makeButton(getText(402), 50);
    m_pBtnPrevious = makeButton(QStringLiteral("<"), 20);
    m_pBtnNext = makeButton(QStringLiteral(">"), 20);
    for (int i = 0; i < BlockSize; ++i) {
        m_pages[i] = makeButton(QString::number(i + 1), 20);
        // Checking one number unchecks its siblings, and a click on the checked one leaves it
        // checked and reports nothing.
        m_pages[i]->setCheckable(true);
        m_pages[i]->setAutoExclusive(true);
    }
    m_pTotal = new QLabel(this);
    m_pSpin = new QSpinBox(this);
    m_pSpin->setRange(1, 1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addWidget(m_pBtnFirst);
    row->addWidget(m_pBtnPrevious);
    row->addSpacing(5);
    for (QPushButton *b : m_pages)
        row->addWidget(b);
    row->addSpacing(5);
    row->addWidget(m_pBtnNext);
    row->addWidget(m_pBtnLast);
    row->addSpacing(5);
    row->addWidget(m_pSpin);
    // The total reads as a word of its own, not as the box's last digit.
    row->addSpacing(5);
    row->addWidget(m_pTotal);

    connect(m_pBtnFirst, &QPushButton::clicked, this, &PageButtonBox::turnToFirst);
    connect(m_pBtnPrevious, &QPushButton::clicked, this, &PageButtonBox::turnToPreviousOrNext);
    connect(m_pBtnNext, &QPushButton::clicked, this, &PageButtonBox::turnToPreviousOrNext);
    connect(m_pBtnLast, &QPushButton::clicked, this, &PageButtonBox::turnToLast);
    connect(m_pSpin, &QSpinBox::valueChanged, this, &PageButtonBox::doSpinBoxValueChanged);
    // toggled, not clicked, so that a button checked by refresh() reports its page as well.
    for (QPushButton *b : m_pages)
        connect(b, &QPushButton::toggled, this, &PageButtonBox::sendSelectPageIndex);
    refresh();
}

int PageButtonBox::pageNumber(int i) const
{
    return m_pages[i]->text().toInt();
}

void PageButtonBox::showBlockFrom(int first)
{
    for (int i = 0; i < BlockSize; ++i)
        m_pages[i]->setText(QString::number(first + i));
}

void PageButtonBox::setTotalText()
{
    m_pTotal->setText(getText(403).replace(QLatin1String("%1"), QString::number(m_pageCount)));
}

// With 23 pages and the block from 21, the numbers 21 to 23 show and 24 to 30 hide; First and
// Previous show, Next and Last do not, as 30 is not below 23.
void PageButtonBox::refresh()
{
    const bool laterBlock = pageNumber(0) != 1;
    m_pBtnFirst->setVisible(laterBlock);
    m_pBtnPrevious->setVisible(laterBlock);
    for (QPushButton *b : m_pages)
        b->setVisible(b->text().toInt() <= m_pageCount);
    const bool moreAfter = pageNumber(BlockSize - 1) < m_pageCount;
    m_pBtnNext->setVisible(moreAfter);
    m_pBtnLast->setVisible(moreAfter);
    if (m_pageCount <= 0) {
        m_pTotal->hide();
    } else {
        setTotalText();
        m_pTotal->show();
    }
    m_pSpin->setVisible(m_pageCount > 0);
    fitButtonWidths();
    // Checking an unchecked button fires toggled, so the page is reported even if it was current
    // before; a button still checked fires nothing.
    if (m_currentPage != 0) {
        const int first = pageNumber(0);
        if (m_currentPage >= first && m_currentPage < first + BlockSize)
            m_pages[m_currentPage - first]->setChecked(true);
    }
}

void PageButtonBox::fitButtonWidths()
{
    // Each number gets the room its digits take in the button's font, with what the style
    // keeps around the words; the box, the room of its widest page number.
    for (QPushButton *b : m_pages) {
        // Measured on a trial rectangle 100 wide: if the style leaves 88 for the contents, its
        // frame takes 12.
        QStyleOptionButton option;
        option.initFrom(b);
        option.rect = QRect(0, 0, 100, b->height());
        option.text = b->text();
        const int frame =
            100 - b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
        b->setFixedWidth(qMax(20, b->fontMetrics().horizontalAdvance(b->text()) + frame + 2));
    }
    // The box keeps room for its step arrows and at least a three-digit page number, so it
    // does not jump as the pages grow; past that, for its highest page.
    const QFontMetrics metrics = m_pSpin->fontMetrics();
    const int shortfall = metrics.horizontalAdvance(QStringLiteral("999"))
                          - metrics.horizontalAdvance(QString::number(m_pSpin->maximum()));
    m_pSpin->setFixedWidth(m_pSpin->sizeHint().width() + qMax(0, shortfall));
}

void PageButtonBox::uncheckCurrent()
{
    if (m_currentPage <= 0)
        return;
    // The position follows from the page alone, whatever block is shown: page 23 gives 22 % 10 =
    // 2, the third button.
    QPushButton *b = m_pages[(m_currentPage - 1) % BlockSize];
    const QSignalBlocker blocker(b);
    // Qt does not uncheck the checked button of an exclusive set, so the button leaves the set for
    // a moment.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

// A negative count is taken as 0. The first pages to arrive make page 1 current. When 5 pages
// shrink to 3 with page 5 current, page 3 becomes current and refresh() reports it.
void PageButtonBox::setPageCount(int count)
{
    m_pageCount = qMax(count, 0);
    if (count > 0 && m_currentPage == 0)
        m_currentPage = 1;
    if (m_pageCount < m_currentPage) {
        // The page that was current leaves the bar: its button must not stay checked.
        uncheckCurrent();
        m_currentPage = m_pageCount;
    }
    {
        // A lower maximum can clamp the value, and valueChanged would then run setCurrentPage() in
        // the middle of this update.
        const QSignalBlocker blocker(m_pSpin);
        m_pSpin->setMaximum(qMax(m_pageCount, 1));
        if (m_pageCount > 0)
            m_pSpin->setMinimum(1);
    }
    refresh();
}

void PageButtonBox::setCurrentPage(int index)
{
    // Has to come before m_currentPage changes, since the button to uncheck is worked out from it.
    uncheckCurrent();
    m_currentPage = qMin(index + 1, m_pageCount);
    // Index 22 of 40 pages is page 23, and 22 / 10 * 10 + 1 = 21 starts its block.
    showBlockFrom((m_currentPage - 1) / BlockSize * BlockSize + 1);
    refresh();
}

// Turns only the block and leaves m_currentPage as it is; if that page lies in the block now
// shown, refresh() checks and reports it again.
void PageButtonBox::turnToFirst()
{
    showBlockFrom(1);
    uncheckCurrent();
    refresh();
}

void PageButtonBox::turnToLast()
{
    showBlockFrom((m_pageCount - 1) / BlockSize * BlockSize + 1);
    uncheckCurrent();
    refresh();
}

void PageButtonBox::turnToPreviousOrNext()
{
    // Blocks count from 0 here: a first number of 11 gives block 1, and Next makes it 2, which
    // starts at 21.
    int block = pageNumber(0) / BlockSize;
    if (sender() == m_pBtnPrevious) {
        if (pageNumber(0) < BlockSize)
            return;
        --block;
    } else {
        if (pageNumber(0) >= m_pageCount)
            return;
        ++block;
    }
    showBlockFrom(block * BlockSize + 1);
    uncheckCurrent();
    refresh();
}

void PageButtonBox::sendSelectPageIndex(bool checked)
{
    // The button that loses its check fires toggled too.
    if (!checked)
        return;
    auto *b = qobject_cast<QPushButton *>(sender());
    if (!b)
        return;
    const int n = b->text().toInt();
    // Emitted before m_currentPage is set, so after a click a directly connected slot still reads
    // the old page from currentPage().
    emit pageIndexChanged(n - 1);
    m_currentPage = n;
    setTotalText();
    {
        // Unblocked, the new value would lead through setCurrentPage() back to this slot.
        const QSignalBlocker blocker(m_pSpin);
        m_pSpin->setValue(n);
    }
    fitButtonWidths();
}

void PageButtonBox::doSpinBoxValueChanged(int value)
{
    setCurrentPage(value - 1);
}
