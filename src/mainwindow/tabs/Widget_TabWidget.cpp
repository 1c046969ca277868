/*
 * Joins a tab row to a stack of pages and keeps both in step with the overflow menu. The stack
 * decides whether a page belongs to the window; a page in it has either a tab, whose data points
 * to the page, or a menu entry. Selecting a tab leads to setWidget, which builds a deferred page
 * if needed and raises it in the stack. Choosing a menu entry leads through showHideTab to
 * insertTab, which may in turn push other tabs into the menu. Code that blocks the bar's signals
 * has to call setWidget itself.
 */
#include "Widget_TabWidget.h"

#include "KVDeferredPage.h"
#include "ShellPageAccess.h"
#include "TabBar.h"
#include "Widget_TabBar.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Names the pages that overflowPass leaves in the row. The row's own hideFromRight does not ask
// here and spares just the current tab.
bool isAlwaysShown(const QWidget *page)
{
    return page && (page->objectName() == QLatin1String("controlpanel")
                    || page->objectName() == QLatin1String("alarm"));
}
}

Widget_TabWidget::Widget_TabWidget(QWidget *parent)
    : QWidget(parent)
{
    m_pTabBarFrame = new Widget_TabBar(this);
    m_pStack = new QStackedWidget(this);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pTabBarFrame);
    // The pages take the height; the tab row keeps its own.
    m_pLayout->addWidget(m_pStack, 1);
    m_pTabBar = m_pTabBarFrame->tabBar();
    m_pTabBar->setIconSize(QSize(32, 32));
    m_pTabBarFrame->setHiddenTabHandler([this](QAction *action) { showHideTab(action); });
    connect(m_pTabBar, &QTabBar::tabCloseRequested, this,
            qOverload<int>(&Widget_TabWidget::removeTab));
    connect(m_pTabBar, &QTabBar::currentChanged, this, &Widget_TabWidget::setWidget);
}

int Widget_TabWidget::tabsWidth() const
{
    int sum = 0;
    for (int i = 0; i < m_pTabBar->count(); ++i)
        sum += m_pTabBar->tabRect(i).width();
    return sum;
}

bool Widget_TabWidget::isSpared(QWidget *page, const QList<QWidget *> &spared) const
{
    return isAlwaysShown(page) || spared.contains(page);
}

// Null when the page has a tab or is not in this window. Callers pass a real page, since null
// would match an entry whose page is gone.
QAction *Widget_TabWidget::actionFor(QWidget *page) const
{
    for (QAction *action : m_pTabBarFrame->overflowMenu()->actions()) {
        if (Widget_TabBar::hiddenData(action).page == page)
            return action;
    }
    return nullptr;
}

void Widget_TabWidget::dropHiddenEntry(QAction *action)
{
    if (!action)
        return;
    m_pTabBarFrame->overflowMenu()->removeAction(action);
    // Deleted later because this can run inside the action's own triggered signal, when the menu
    // entry was the thing clicked.
    action->deleteLater();
}

// Membership is read from the stack and not from the bar, so a hidden page counts as well.
bool Widget_TabWidget::hasPage(QWidget *page) const
{
    return page && m_pStack->indexOf(page) >= 0;
}

// Hides tabs from the left; the index stays put after a removal because the next tab slides into
// it. With four tabs of 100, the last one spared, a limit of 300 and an arrow of 20, the limit
// becomes 280: hiding one leaves 300, hiding two leaves 200, and the pass stops. The width is
// tested after a removal, so callers check first that the tabs do not fit. If the spared tabs
// alone are too wide, the row stays too wide.
void Widget_TabWidget::overflowPass(int limit, const QList<QWidget *> &spared)
{
    // The arrow this pass shows narrows the bar: the tabs left must fit beside it.
    limit -= m_pTabBarFrame->arrowRoom();
    int index = 0;
    while (index < m_pTabBar->count()) {
        QWidget *page = m_pTabBar->pageAt(index);
        if (isSpared(page, spared)) {
            ++index;
            continue;
        }
        m_pTabBarFrame->addHiddenEntry(m_pTabBarFrame->makeHiddenAction(
            this, m_pTabBar->tabIcon(index), m_pTabBar->tabText(index),
            m_pTabBar->tabRect(index).width(), page));
        m_pTabBar->removeTab(index);
        if (tabsWidth() < limit || m_pTabBar->count() < 2)
            break;
    }
    m_pTabBarFrame->overflowButton()->show();
}

void Widget_TabWidget::insertTab(int index, QWidget *page, const QIcon &icon,
                                 const QString &text)
{
    if (!page)
        return;
    if (hasPage(page)) {
        const int existing = m_pTabBar->indexOfPage(page);
        if (existing >= 0) {
            // A page that already has a tab is just selected; the icon and text passed in are not
            // applied.
            m_pTabBar->setCurrentIndex(existing);
            return;
        }
        dropHiddenEntry(actionFor(page));
    } else {
        m_pStack->addWidget(page);
    }
    // A page coming back from the overflow menu takes its place among the tabs; a page put at
    // an index takes the place of the tab there.
    if (index >= 0 && index < m_pTabBar->count()) {
        m_pTabBarFrame->notePage(page, m_pTabBar->pageAt(index));
    } else if (m_pTabBarFrame->hasPlace(page)) {
        index = m_pTabBarFrame->tabIndexFor(page);
    } else {
        m_pTabBarFrame->notePage(page, nullptr);
        index = m_pTabBar->count();
    }
    // Filled before the tab exists in full: inserting may make it current at once.
    const QSignalBlocker block(m_pTabBar);
    index = m_pTabBar->insertTab(index, icon, text);
    m_pTabBar->setTabData(index, QVariant::fromValue<void *>(page));
    if (m_pTabBar->count() <= 1) {
        m_pTabBarFrame->overflowButton()->hide();
    } else if (isVisible() && tabsWidth() >= m_pTabBar->width()) {
        // A window not shown yet has no width to measure against (a restored session puts its
        // tabs back first): the bar's own pass sorts out what does not fit once it is laid out.
        overflowPass(m_pTabBar->width(), {page});
    } else if (m_pTabBarFrame->overflowMenu()->actions().isEmpty()) {
        m_pTabBarFrame->overflowButton()->hide();
    }
    // The pass may have hidden tabs to the left, so the index is looked up again: a page inserted
    // at 3 stands at 1 after two were hidden.
    const int now = m_pTabBar->indexOfPage(page);
    m_pTabBar->setCurrentIndex(now);
    // The bar's signals are still blocked here, so currentChanged does not reach setWidget by
    // itself.
    setWidget(now);
}

void Widget_TabWidget::addHiddenTab(QWidget *page, const QIcon &icon, const QString &text)
{
    if (!page || hasPage(page))
        return;
    int width = 0;
    {
        const QSignalBlocker block(m_pTabBar);
        const int current = m_pTabBar->currentIndex();
        // A hidden tab has no rectangle to measure, so a probe tab is added and removed to learn
        // the width that must be free before the page can come back. In an empty bar the probe
        // would become current, hence the blocked signals.
        const int probe = m_pTabBar->addTab(icon, text);
        width = m_pTabBar->tabRect(probe).width();
        m_pTabBar->removeTab(probe);
        m_pTabBar->setCurrentIndex(current);
    }
    // The place comes first, because addHiddenEntry sorts the entry by it.
    m_pTabBarFrame->notePage(page, nullptr);
    m_pTabBarFrame->addHiddenEntry(
        m_pTabBarFrame->makeHiddenAction(this, icon, text, width, page));
    m_pStack->addWidget(page);
    // The stack must not show a hidden page in place of the current tab's.
    setWidget(m_pTabBar->currentIndex());
    m_pTabBarFrame->overflowButton()->show();
}

// Measures against the space given by setTabSpace and not against the bar. That space is 0 until
// it is set, and with 0 the pass hides every tab except the current one and those that are always
// shown.
void Widget_TabWidget::fitTabs()
{
    if (m_pTabBar->count() < 2)
        return;
    if (tabsWidth() >= m_tabSpace) {
        overflowPass(m_tabSpace, {m_pTabBar->pageAt(m_pTabBar->currentIndex())});
    } else if (m_pTabBarFrame->overflowMenu()->actions().isEmpty()) {
        m_pTabBarFrame->overflowButton()->hide();
    }
}

void Widget_TabWidget::pages(QList<QWidget *> &list) const
{
    for (int i = 0; i < m_pStack->count(); ++i)
        list.append(m_pStack->widget(i));
}

QList<QWidget *> Widget_TabWidget::pages() const
{
    QList<QWidget *> list;
    pages(list);
    return list;
}

int Widget_TabWidget::pageOrder(QWidget *page) const
{
    return hasPage(page) ? m_pTabBarFrame->orderIndex(page) : -1;
}

// With three tabs, the second menu entry has position 4. Unlike pageOrder, this changes when a
// page moves between the row and the menu.
int Widget_TabWidget::pagePosition(QWidget *page) const
{
    const int index = m_pTabBar->indexOfPage(page);
    if (index >= 0)
        return index;
    const QList<QAction *> actions = m_pTabBarFrame->overflowMenu()->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (Widget_TabBar::hiddenData(actions.at(i)).page == page)
            return m_pTabBar->count() + i;
    }
    return -1;
}

void Widget_TabWidget::closePage(QWidget *page)
{
    if (!hasPage(page))
        return;
    m_pTabBarFrame->forgetPage(page);
    const int index = m_pTabBar->indexOfPage(page);
    if (index >= 0) {
        // With release false removeTab neither asks nor emits, so widgetRemoved is sent once, from
        // here.
        removeTab(index, false);
    } else {
        dropHiddenEntry(actionFor(page));
        // The stack lets go of the page without deleting it; the page remains the stack's child
        // until it is reparented or deleted elsewhere.
        m_pStack->removeWidget(page);
        m_pTabBarFrame->updateOverflowButton();
    }
    emit widgetRemoved(page);
}

bool Widget_TabWidget::showFirstHiddenTab()
{
    const QList<QAction *> actions = m_pTabBarFrame->overflowMenu()->actions();
    for (QAction *action : actions) {
        QWidget *page = Widget_TabBar::hiddenData(action).page;
        if (page && hasPage(page)) {
            showHideTab(action);
            return true;
        }
        // An entry whose page is gone is only dropped.
        dropHiddenEntry(action);
    }
    m_pTabBarFrame->updateOverflowButton();
    return false;
}

void Widget_TabWidget::setWidget(int index)
{
    if (index < 0)
        return;
    // A restored page is built when its tab is first shown.
    if (QWidget *page = KVDeferredPage::resolve(m_pTabBar->pageAt(index))) {
        // Checked after resolve, because the page it returns can be a different one from the tab's
        // and need not be in this stack.
        if (hasPage(page))
            m_pStack->setCurrentWidget(page);
    }
}

void Widget_TabWidget::replacePage(QWidget *old, QWidget *page)
{
    const int at = m_pStack->indexOf(old);
    if (at < 0 || !page || page == old)
        return;
    // Remembered before the stack changes. The new page is raised before the old one leaves, as
    // removing the current page would make the stack pick a neighbour.
    const bool current = m_pStack->currentWidget() == old;
    m_pStack->insertWidget(at, page);
    // The operator's order knows the stand-in: the page built for it keeps its place there.
    m_pTabBarFrame->takePlace(old, page);
    const int tab = m_pTabBar->indexOfPage(old);
    if (tab >= 0) {
        m_pTabBar->setTabData(tab, QVariant::fromValue<void *>(page));
    } else if (QAction *action = actionFor(old)) {
        // The data is a copy, so the changed page has to be written back to the action; the
        // recorded width stays.
        HiddenTabData data = Widget_TabBar::hiddenData(action);
        data.page = page;
        action->setData(QVariant::fromValue(data));
    }
    if (current)
        m_pStack->setCurrentWidget(page);
    m_pStack->removeWidget(old);
}

void Widget_TabWidget::showHideTab(QAction *action)
{
    const HiddenTabData data = Widget_TabBar::hiddenData(action);
    QMenu *menu = m_pTabBarFrame->overflowMenu();
    // The -1 does not mean the end here: a hidden page has a noted place, and insertTab puts its
    // tab back there.
    if (data.page)
        insertTab(-1, data.page, action->icon(), action->text());
    // Making the page a tab has usually dropped its entry already.
    if (menu->actions().contains(action))
        dropHiddenEntry(action);
    m_pTabBarFrame->updateOverflowButton();
}

void Widget_TabWidget::removeTab(int index, bool release)
{
    QWidget *page = m_pTabBar->pageAt(index);
    if (!page || page->objectName() == QLatin1String("controlpanel"))
        return;
    if (release) {
        static const struct { const char *name; int textId; } questions[] = {
            {"mainview", 1190}, {"playback", 1191}, {"localplayback", 1192}};
        for (const auto &q : questions) {
            if (page->objectName() != QLatin1String(q.name)
                || !ShellPageAccess::isMediaRunning(page))
                continue;
            if (!ShellPageAccess::askYes(q.textId, this))
                return;
            ShellPageAccess::stopMedia(page);
        }
        // The question ran an event loop: the tab may have moved meanwhile.
        index = m_pTabBar->indexOfPage(page);
        if (index < 0)
            return;
    }
    if (!hasPage(page))
        return;
    m_pTabBarFrame->forgetPage(page);
    m_pStack->removeWidget(page);
    // Removed from the bar after the stack, so that the change of current tab raises the neighbour
    // once the closed page is already out.
    m_pTabBar->removeTab(index);
    QMenu *menu = m_pTabBarFrame->overflowMenu();
    if (m_pTabBar->count() > 0) {
        if (!menu->actions().isEmpty()) {
            const int last = m_pTabBar->count() - 1;
            // Free pixels right of the last tab: a bar of 500 with right at 379 leaves 120, enough
            // for an entry of 100 but not for one of exactly 120. At most one entry comes back per
            // removed tab, and none when the bar has become empty.
            const int room = m_pTabBar->width() - m_pTabBar->tabRect(last).right() - 1;
            if (room > Widget_TabBar::hiddenData(menu->actions().first()).width) {
                // The page that comes back takes its place, not the operator's current tab.
                QWidget *current = m_pTabBar->pageAt(m_pTabBar->currentIndex());
                // Runs showHideTab through the row's handler, which also makes the returning page
                // current; the previous selection is restored below.
                menu->actions().first()->trigger();
                const int keep = m_pTabBar->indexOfPage(current);
                if (keep >= 0)
                    m_pTabBar->setCurrentIndex(keep);
            }
        }
        m_pTabBarFrame->updateOverflowButton();
    }
    if (release)
        emit widgetRemoved(page);
}
