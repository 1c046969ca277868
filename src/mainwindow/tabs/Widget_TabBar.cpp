/*
 * Keeps a row of tabs within its width by moving tabs that do not fit into a popup menu and
 * bringing them back when the row widens. One list of guarded pointers, m_order, holds the pages
 * whether shown or hidden, and a returning tab's index and a menu entry's position are both worked
 * out from it. A resize lets the layout settle, then hides or brings back tabs, then updates the
 * arrow. A page's place must be noted before its tab or entry is positioned, and a tab dragged by
 * hand writes its new place back.
 */
#include "Widget_TabBar.h"

#include "TabBar.h"
#include "Widget_Cpu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>

Widget_TabBar::Widget_TabBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("widget_tabbar"));
    setAutoFillBackground(true);
    m_pMenu = new QMenu(this);
    m_pBtnMenu = new QToolButton(this);
    m_pBtnMenu->setPopupMode(QToolButton::MenuButtonPopup);
    m_pBtnMenu->setMenu(m_pMenu);
    m_pBtnMenu->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px;padding:0px;margin:1px; min-height:40px;}"));
    m_pBtnMenu->hide();
    m_pCpu = new Widget_Cpu(this);
    m_pTabBar = new TabBar(this);
    m_pTabBar->setUsesScrollButtons(false);
    m_pTabBar->setElideMode(Qt::ElideNone);
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pTabBar, 1);
    m_pLayout->addStretch(0);
    m_pLayout->addWidget(m_pBtnMenu);
    m_pLayout->addWidget(m_pCpu);
    connect(m_pTabBar, &QTabBar::tabMoved, this, &Widget_TabBar::followMovedTab);
}

// The raw index in m_order, which still counts entries whose page was deleted. A null page would
// match such an entry, so hasPlace and orderIndex test for null first.
int Widget_TabBar::placeOf(const QWidget *page) const
{
    for (int i = 0; i < m_order.size(); ++i) {
        if (m_order.at(i) == page)
            return i;
    }
    return -1;
}

bool Widget_TabBar::hasPlace(QWidget *page) const
{
    return page && placeOf(page) >= 0;
}

// The page is taken out before its neighbour is looked up, because the removal shifts indexes:
// with A B C, putting C before A leaves A B, finds A at 0 and gives C A B. A neighbour that is not
// listed puts the page last.
void Widget_TabBar::notePage(QWidget *page, QWidget *before)
{
    if (!page)
        return;
    m_order.removeAll(nullptr);
    m_order.removeAll(page);
    const int at = before ? placeOf(before) : -1;
    if (at >= 0)
        m_order.insert(at, page);
    else
        m_order.append(page);
}

void Widget_TabBar::forgetPage(QWidget *page)
{
    m_order.removeAll(page);
    m_order.removeAll(nullptr);
}

void Widget_TabBar::takePlace(QWidget *old, QWidget *page)
{
    if (!old || !page || old == page)
        return;
    if (placeOf(old) < 0) {
        notePage(page, nullptr);
        return;
    }
    m_order.removeAll(page);
    m_order[placeOf(old)] = page;
}

// Skips the entries of deleted pages that placeOf counts: with A, a deleted page and C, placeOf
// gives 2 for C and this gives 1.
int Widget_TabBar::orderIndex(const QWidget *page) const
{
    if (!page)
        return -1;
    int index = 0;
    for (const QPointer<QWidget> &other : m_order) {
        if (other == page)
            return index;
        if (other)
            ++index;
    }
    return -1;
}

// The tab goes after the last shown tab with a lower place: with the order A B C D and tabs for A
// and D, B gets index 1. A page without a place goes to the end.
int Widget_TabBar::tabIndexFor(QWidget *page) const
{
    const int place = placeOf(page);
    if (place < 0)
        return m_pTabBar->count();
    int index = 0;
    for (int i = 0; i < m_pTabBar->count(); ++i) {
        const int other = placeOf(m_pTabBar->pageAt(i));
        if (other >= 0 && other < place)
            index = i + 1;
    }
    return index;
}

void Widget_TabBar::addHiddenEntry(QAction *action)
{
    const int place = placeOf(hiddenData(action).page);
    for (QAction *other : m_pMenu->actions()) {
        const int otherPlace = placeOf(hiddenData(other).page);
        if (place >= 0 && (otherPlace < 0 || otherPlace > place)) {
            m_pMenu->insertAction(other, action);
            return;
        }
    }
    m_pMenu->addAction(action);
}

void Widget_TabBar::followMovedTab(int /*from*/, int to)
{
    QWidget *page = m_pTabBar->pageAt(to);
    if (!page || !hasPlace(page))
        return;
    // Placed before the tab that now follows it, or after the one that now precedes it.
    if (to + 1 < m_pTabBar->count()) {
        // Hidden pages keep their order around the move: with A H B C and H hidden, dragging A
        // behind B gives H B A C.
        notePage(page, m_pTabBar->pageAt(to + 1));
    } else if (to > 0) {
        const QWidget *previous = m_pTabBar->pageAt(to - 1);
        m_order.removeAll(page);
        const int at = placeOf(previous);
        m_order.insert(at >= 0 ? at + 1 : m_order.size(), page);
    }
}

void Widget_TabBar::setHiddenTabHandler(std::function<void(QAction *)> handler)
{
    m_hiddenHandler = std::move(handler);
}

QAction *Widget_TabBar::makeHiddenAction(QObject *parent, const QIcon &icon, const QString &text,
                                         int width, QWidget *page)
{
    auto *action = new QAction(icon, text, parent);
    action->setData(QVariant::fromValue(HiddenTabData{width, page}));
    connect(action, &QAction::triggered, this, [this, action]() {
        if (m_hiddenHandler)
            m_hiddenHandler(action);
    });
    return action;
}

HiddenTabData Widget_TabBar::hiddenData(const QAction *action)
{
    return action ? action->data().value<HiddenTabData>() : HiddenTabData();
}

int Widget_TabBar::arrowRoom() const
{
    // isHidden tells whether the button itself was hidden; isVisible would also be false while the
    // window is not shown yet.
    return m_pBtnMenu->isHidden() ? m_pBtnMenu->sizeHint().width() : 0;
}

void Widget_TabBar::updateOverflowButton()
{
    m_pBtnMenu->setVisible(!m_pMenu->actions().isEmpty());
}

void Widget_TabBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    QSize old = event->oldSize();
    // An event without an old size falls back to the remembered one, which starts at -1, so the
    // first layout counts as widening.
    if (old == QSize(-1, -1))
        old = QSize(m_lastWidth, m_lastHeight);
    m_lastWidth = event->size().width();
    m_lastHeight = event->size().height();
    // The bar's own width follows the row only once the layout ran.
    m_pLayout->activate();
    if (event->size().width() < old.width()) {
        hideFromRight();
    } else if (event->size().width() > old.width()) {
        bringBack();
        // The first layout of a window whose tabs were put back unseen may find too many.
        hideFromRight();
    }
    updateOverflowButton();
}

void Widget_TabBar::hideFromRight()
{
    TabBar *bar = m_pTabBar;
    const int count = bar->count();
    if (count == 0)
        return;
    const int last = count - 1;
    int excess = 0;
    if (bar->currentIndex() == last) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += bar->tabRect(i).width();
        excess = sum - bar->width();
    } else {
        // With three tabs of 100 in a bar of 250 and the first one current, right is 299 and the
        // excess 49. An arrow of 20 makes it 69, and hiding one tab ends the pass.
        excess = bar->tabRect(last).right() - bar->width();
    }
    // A tab hidden brings the arrow, which takes its room from the bar.
    if (excess > 0)
        excess += arrowRoom();
    // Only the current tab is spared; the pass ends when nothing else is left to hide.
    while (excess > 0 && bar->count() > 1) {
        int index = bar->count() - 1;
        if (index == bar->currentIndex())
            --index;
        const int width = bar->tabRect(index).width();
        QAction *action = makeHiddenAction(this, bar->tabIcon(index), bar->tabText(index), width,
                                           bar->pageAt(index));
        addHiddenEntry(action);
        bar->removeTab(index);
        excess -= width;
    }
}

void Widget_TabBar::bringBack()
{
    TabBar *bar = m_pTabBar;
    if (m_pMenu->actions().isEmpty())
        return;
    int room = bar->width() - (bar->count() > 0 ? bar->tabRect(bar->count() - 1).right() : 0);
    for (QAction *action : m_pMenu->actions()) {
        const HiddenTabData data = hiddenData(action);
        // Stopping at the first entry that does not fit keeps the order: a narrower entry further
        // down does not jump ahead of it.
        if (room < data.width)
            break;
        if (data.page) {
            const int index =
                bar->insertTab(tabIndexFor(data.page), action->icon(), action->text());
            bar->setTabData(index, QVariant::fromValue<void *>(data.page.data()));
        }
        m_pMenu->removeAction(action);
        action->deleteLater();
        room -= data.width;
    }
}
