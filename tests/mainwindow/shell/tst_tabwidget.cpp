#include "HashLanguage.h"
#include "KVSimFleet.h"
#include "ShellTestPages.h"
#include "TabBar.h"
#include "Widget_Cpu.h"
#include "Widget_TabBar.h"
#include "Widget_TabWidget.h"
#include "Widget_TitleBar.h"
#include "WidgetGeometry.h"
#include "Window_Base.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

// The tab widget: inserting, closing with its questions, and the three overflow passes.
class TstTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void closingAsksOnlyForRunningMedia();
    void insertingSelectsOrBringsBack();
    void fitHidesFromTheLeftSparingFixedAndCurrentTabs();
    void narrowingHidesFromTheRightAndWideningBringsBack();
    void closingBringsTheFirstHiddenTabBackWhenItFits();
    void tenTabsLeaveTheWindowsButtonsAndClockInside();
    void everyShownTabKeepsItsCloseButtonInSight();
    void dropMarkAndDropPositions();

private:
    QWidget *page(const QString &name, QWidget *owner = nullptr);
    QStringList tabNames(const Widget_TabWidget &tabs) const;
    QStringList hiddenNames(const Widget_TabWidget &tabs) const;
};

void TstTabWidget::initTestCase()
{
    HashLanguage::load();
}

void TstTabWidget::init()
{
    KVSimFleet::instance()->clearJournal();
    pageEvents().clear();
}

QWidget *TstTabWidget::page(const QString &name, QWidget *owner)
{
    auto *p = new TestPage(owner);
    p->setObjectName(name);
    return p;
}

QStringList TstTabWidget::tabNames(const Widget_TabWidget &tabs) const
{
    QStringList names;
    for (int i = 0; i < tabs.tabBar()->count(); ++i)
        names.append(tabs.tabBar()->pageAt(i)->objectName());
    return names;
}

QStringList TstTabWidget::hiddenNames(const Widget_TabWidget &tabs) const
{
    QStringList names;
    for (QAction *action : tabs.tabBarFrame()->overflowMenu()->actions())
        names.append(Widget_TabBar::hiddenData(action).page->objectName());
    return names;
}

void TstTabWidget::closingAsksOnlyForRunningMedia()
{
    Widget_TabWidget tabs;
    tabs.resize(1200, 600);
    tabs.show();
    QWidget *panel = page(QStringLiteral("controlpanel"));
    auto *live = new TestLivePage(nullptr, 4);
    live->setObjectName(QStringLiteral("mainview"));
    auto *playback = new TestPage(nullptr, true);
    playback->setObjectName(QStringLiteral("playback"));
    tabs.addTab(panel, {}, QStringLiteral("panel"));
    tabs.addTab(live, {}, QStringLiteral("live"));
    tabs.addTab(playback, {}, QStringLiteral("playback"));
    QSignalSpy removed(&tabs, &Widget_TabWidget::widgetRemoved);

    {
        QuestionAnswerer answer(true);
        tabs.removeTab(0);
        QVERIFY(answer.asked.isEmpty());
    }
    QCOMPARE(tabNames(tabs).first(), QStringLiteral("controlpanel"));
    QCOMPARE(removed.count(), 0);

    live->openVideo(3);
    {
        QuestionAnswerer answer(false);
        tabs.removeTab(tabs.tabBar()->indexOfPage(live));
        QCOMPARE(answer.asked, QStringList{QStringLiteral("#1190")});
    }
    QCOMPARE(live->runningCells(), 3);
    QVERIFY(tabs.hasPage(live));
    QCOMPARE(removed.count(), 0);
    QVERIFY(KVSimFleet::instance()->calls(QStringLiteral("StopPreview")).isEmpty());

    {
        QuestionAnswerer answer(true);
        tabs.removeTab(tabs.tabBar()->indexOfPage(live));
        QCOMPARE(answer.asked, QStringList{QStringLiteral("#1190")});
    }
    QCOMPARE(KVSimFleet::instance()->calls(QStringLiteral("StopPreview")).size(), 3);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().value<QWidget *>(), live);
    QVERIFY(!tabs.hasPage(live));
    delete live;

    {
        QuestionAnswerer answer(true);
        tabs.removeTab(tabs.tabBar()->indexOfPage(playback));
        QCOMPARE(answer.asked, QStringList{QStringLiteral("#1191")});
    }
    QCOMPARE(pageEvents().filter(QStringLiteral("stopped")),
             QStringList({QStringLiteral("stopped mainview"), QStringLiteral("stopped playback")}));
    delete playback;

    // Taking a tab out for a drag asks nothing and announces nothing.
    auto *local = new TestPage(nullptr, true);
    local->setObjectName(QStringLiteral("localplayback"));
    tabs.addTab(local, {}, QStringLiteral("local"));
    {
        QuestionAnswerer answer(true);
        tabs.removeTab(tabs.tabBar()->indexOfPage(local), false);
        QVERIFY(answer.asked.isEmpty());
    }
    QCOMPARE(removed.count(), 2);
    QVERIFY(local->isMediaRunning());
    delete local;
}

void TstTabWidget::insertingSelectsOrBringsBack()
{
    Widget_TabWidget tabs;
    tabs.resize(1200, 600);
    tabs.show();
    QWidget *a = page(QStringLiteral("a"));
    QWidget *b = page(QStringLiteral("b"));
    QWidget *c = page(QStringLiteral("c"));
    tabs.addTab(a, {}, QStringLiteral("A"));
    tabs.addTab(b, {}, QStringLiteral("B"));
    QCOMPARE(tabs.stack()->currentWidget(), b);
    tabs.addTab(a, {}, QStringLiteral("A"));
    QCOMPARE(tabs.tabBar()->count(), 2);
    QCOMPARE(tabs.stack()->currentWidget(), a);

    tabs.addHiddenTab(c, {}, QStringLiteral("C"));
    QCOMPARE(hiddenNames(tabs), QStringList{QStringLiteral("c")});
    QVERIFY(tabs.tabBarFrame()->overflowButton()->isVisible());
    QCOMPARE(tabs.stack()->currentWidget(), a);
    QCOMPARE(tabs.pagePosition(c), 2);
    QCOMPARE(tabs.pagePosition(b), 1);
    QCOMPARE(tabs.pagePosition(nullptr), -1);
    QCOMPARE(tabs.pages(), (QList<QWidget *>{a, b, c}));

    tabs.insertTab(0, c, {}, QStringLiteral("C"));
    QCOMPARE(tabNames(tabs), (QStringList{QStringLiteral("c"), QStringLiteral("a"),
                                          QStringLiteral("b")}));
    QVERIFY(hiddenNames(tabs).isEmpty());
    QCOMPARE(tabs.stack()->currentWidget(), c);

    // Reordering keeps each tab on its own page.
    tabs.tabBar()->moveTab(0, 2);
    tabs.tabBar()->setCurrentIndex(0);
    QCOMPARE(tabs.stack()->currentWidget(), a);
    tabs.tabBar()->setCurrentIndex(2);
    QCOMPARE(tabs.stack()->currentWidget(), c);
}

void TstTabWidget::fitHidesFromTheLeftSparingFixedAndCurrentTabs()
{
    Widget_TabWidget tabs;
    tabs.resize(3000, 600);
    tabs.show();
    const QString longText = QStringLiteral("A rather long tab title");
    QStringList order{QStringLiteral("controlpanel"), QStringLiteral("p1"), QStringLiteral("alarm"),
                      QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4"),
                      QStringLiteral("p5"), QStringLiteral("p6")};
    QList<QWidget *> pages;
    for (const QString &name : order) {
        pages.append(page(name));
        tabs.addTab(pages.last(), {}, longText);
    }
    QCOMPARE(tabs.tabBar()->count(), order.size());
    tabs.tabBar()->setCurrentIndex(1); // p1, left of the others
    int total = 0;
    for (int i = 0; i < tabs.tabBar()->count(); ++i)
        total += tabs.tabBar()->tabRect(i).width();
    QVERIFY2(total >= Window_Base::TabSpace1024, "the tabs must not fit to begin with");

    tabs.setTabSpace(Window_Base::TabSpace1024);
    tabs.fitTabs();
    const QStringList shown = tabNames(tabs);
    const QStringList hidden = hiddenNames(tabs);
    QVERIFY(!hidden.isEmpty());
    QVERIFY(shown.contains(QStringLiteral("controlpanel")));
    QVERIFY(shown.contains(QStringLiteral("alarm")));
    QVERIFY(shown.contains(QStringLiteral("p1")));
    // From the left: the first hidden are the leftmost that may go.
    QCOMPARE(hidden.first(), QStringLiteral("p2"));
    for (int i = 1; i < hidden.size(); ++i)
        QCOMPARE(order.indexOf(hidden.at(i)), order.indexOf(hidden.at(i - 1)) + 1);
    int left = 0;
    for (int i = 0; i < tabs.tabBar()->count(); ++i)
        left += tabs.tabBar()->tabRect(i).width();
    QVERIFY(left < Window_Base::TabSpace1024);
    QVERIFY(tabs.tabBarFrame()->overflowButton()->isVisible());
    QCOMPARE(tabs.stack()->currentWidget(), pages.at(1));

    // Fitting again brings nothing back.
    tabs.setTabSpace(5000);
    tabs.fitTabs();
    QCOMPARE(hiddenNames(tabs), hidden);
}

void TstTabWidget::narrowingHidesFromTheRightAndWideningBringsBack()
{
    QWidget host;
    host.resize(1400, 600);
    auto *tabs = new Widget_TabWidget(&host);
    tabs->setGeometry(0, 0, 1400, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 5; ++i)
        tabs->addTab(page(QStringLiteral("p%1").arg(i)), {}, QStringLiteral("Tab title %1").arg(i));
    tabs->tabBar()->setCurrentIndex(4);
    QVERIFY(hiddenNames(*tabs).isEmpty());
    const int tabWidth = tabs->tabBar()->tabRect(0).width();
    const int cornerWidth = 180;

    // Room for about three tabs: the last one is current, so the two before it go, keeping
    // their order in the menu.
    tabs->resize(cornerWidth + 3 * tabWidth + tabWidth / 2 + 60, 600);
    QTRY_VERIFY(!hiddenNames(*tabs).isEmpty());
    const QStringList hidden = hiddenNames(*tabs);
    QVERIFY(!hidden.contains(QStringLiteral("p4")));
    QVERIFY(tabNames(*tabs).contains(QStringLiteral("p4")));
    QCOMPARE(hidden.last(), QStringLiteral("p3"));
    QVERIFY(tabs->tabBarFrame()->overflowButton()->isVisible());

    // Far too narrow: only the current tab stays, and the pass ends.
    tabs->resize(40, 600);
    QTRY_COMPARE(tabNames(*tabs), QStringList{QStringLiteral("p4")});

    tabs->resize(1400, 600);
    QTRY_VERIFY(hiddenNames(*tabs).isEmpty());
    // Each tab comes back to its own place, not after the one that stayed; p4 stays current.
    QCOMPARE(tabNames(*tabs), QStringList({"p0", "p1", "p2", "p3", "p4"}));
    QCOMPARE(tabs->stack()->currentWidget()->objectName(), QStringLiteral("p4"));
    QVERIFY(!tabs->tabBarFrame()->overflowButton()->isVisible());

    // A tab moved by the operator keeps its new place through the same narrowing and widening.
    tabs->tabBar()->moveTab(0, 3);
    const QStringList moved({"p1", "p2", "p3", "p0", "p4"});
    QCOMPARE(tabNames(*tabs), moved);
    tabs->resize(40, 600);
    QTRY_COMPARE(tabNames(*tabs).size(), 1);
    tabs->resize(1400, 600);
    QTRY_VERIFY(hiddenNames(*tabs).isEmpty());
    QCOMPARE(tabNames(*tabs), moved);
}

// Ten tabs opened in a wide window, then the window made 1024 px wide (as leaving full screen
// does): the tabs that no longer fit go to the overflow menu, and the title bar's buttons, the
// clock and the meter stay inside the window instead of being pushed past its right edge.
void TstTabWidget::tenTabsLeaveTheWindowsButtonsAndClockInside()
{
    Window_Base window;
    window.setGeometry(0, 0, 1900, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 10; ++i)
        window.addTab(page(QStringLiteral("w%1").arg(i)), {},
                      QStringLiteral("A long tab title %1").arg(i));
    window.setGeometry(0, 0, 1024, 768);
    Widget_TabWidget *tabs = window.tabWidget();
    QTRY_VERIFY(tabs->tabBarFrame()->overflowButton()->isVisible());
    QVERIFY(tabs->tabBar()->count() < 10);
    QTRY_VERIFY(WidgetGeometry::visibleInside(window.titleBar()->closeButton(), &window));
    QVERIFY(WidgetGeometry::visibleInside(window.titleBar()->maxButton(), &window));
    QVERIFY(WidgetGeometry::visibleInside(tabs->tabBarFrame()->cornerWidget(), &window));
    QVERIFY(WidgetGeometry::visibleInside(tabs->tabBarFrame()->overflowButton(), &window));
    QVERIFY(WidgetGeometry::visibleInside(tabs->tabBar(), &window));
}

namespace {
// The tabs whose close button the bar's edge (and the overflow arrow beyond it) cuts.
QStringList cutCloseButtons(const Widget_TabWidget *tabs)
{
    QStringList cut;
    const TabBar *bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        const QWidget *close = bar->tabButton(i, QTabBar::RightSide);
        const QRect tab = bar->tabRect(i);
        if (tab.right() >= bar->width() || (close && !bar->rect().contains(close->geometry())))
            cut << bar->tabText(i);
    }
    return cut;
}
} // namespace

// Tabs opened one after the other at the width of a small screen, then a narrower window: the
// arrow of the hidden tabs takes its room beside the tabs, never over the last one.
void TstTabWidget::everyShownTabKeepsItsCloseButtonInSight()
{
    Window_Base window;
    window.setGeometry(0, 0, 1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Widget_TabWidget *tabs = window.tabWidget();
    for (int i = 0; i < 12; ++i) {
        window.addTab(page(QStringLiteral("c%1").arg(i)), {},
                      QStringLiteral("Remote playback %1").arg(i));
        QCoreApplication::processEvents();
        const QStringList cut = cutCloseButtons(tabs);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    }
    QVERIFY(tabs->tabBarFrame()->overflowButton()->isVisible());
    window.setGeometry(0, 0, 1000, 768);
    QTRY_VERIFY(tabs->tabBar()->width() < 1000);
    QCoreApplication::processEvents();
    const QStringList cut = cutCloseButtons(tabs);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
}

void TstTabWidget::closingBringsTheFirstHiddenTabBackWhenItFits()
{
    Widget_TabWidget tabs;
    tabs.resize(1400, 600);
    tabs.show();
    QWidget *a = page(QStringLiteral("a"));
    QWidget *b = page(QStringLiteral("b"));
    QWidget *c = page(QStringLiteral("c"));
    tabs.addTab(a, {}, QStringLiteral("A"));
    tabs.addTab(b, {}, QStringLiteral("B"));
    tabs.addHiddenTab(c, {}, QStringLiteral("C"));
    tabs.tabBar()->setCurrentIndex(0);
    QSignalSpy removed(&tabs, &Widget_TabWidget::widgetRemoved);
    tabs.removeTab(tabs.tabBar()->indexOfPage(b));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(tabNames(tabs), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    // The page that comes back does not take the operator's current tab (after Switch User
    // closed a page the new user may not see, the client showed another page than before).
    QCOMPARE(tabs.stack()->currentWidget(), a);
    QVERIFY(hiddenNames(tabs).isEmpty());
    QVERIFY(!tabs.tabBarFrame()->overflowButton()->isVisible());
    delete b;

    // With no room right of the last tab the hidden page stays hidden.
    QWidget *d = page(QStringLiteral("d"));
    tabs.addHiddenTab(d, {}, QStringLiteral("D"));
    tabs.tabBar()->setFixedWidth(tabs.tabBar()->tabRect(0).right() + 1
                                 + tabs.tabBar()->tabRect(1).width() / 2);
    tabs.removeTab(tabs.tabBar()->indexOfPage(c));
    QCOMPARE(hiddenNames(tabs), QStringList{QStringLiteral("d")});
    delete c;
}

void TstTabWidget::dropMarkAndDropPositions()
{
    Widget_TabWidget tabs;
    tabs.resize(1400, 600);
    tabs.show();
    for (int i = 0; i < 3; ++i)
        tabs.addTab(page(QStringLiteral("p%1").arg(i)), {}, QStringLiteral("Tab %1").arg(i));
    TabBar *bar = tabs.tabBar();
    const QRect t0 = bar->tabRect(0);
    const QRect t1 = bar->tabRect(1);
    const QRect t2 = bar->tabRect(2);
    const int y = t0.center().y();

    bar->showDropMark(-1);
    QCOMPARE(bar->dropMark()->pos(), QPoint(0, 3));
    QVERIFY(bar->dropMark()->isVisible());
    bar->showDropMark(1);
    QCOMPARE(bar->dropMark()->pos(), QPoint(t1.right(), 3));
    QCOMPARE(bar->dropMark()->size(), QSize(3, 38));
    bar->showDropMark(-2);
    QVERIFY(!bar->dropMark()->isVisible());

    struct Case { int x; int index; int mark; };
    const Case cases[] = {
        {t2.right() + 5, -1, 2},              // right of the last tab: append
        {t0.left(), 0, -1},                   // at the first tab's left edge
        {t1.left() + 2, 1, 0},                // left half of a tab: before it
        {t1.right() - 2, 2, 1},               // right half: after it
    };
    for (const Case &c : cases) {
        QCOMPARE(Window_Base::dropIndex(bar, QPoint(c.x, y)), c.index);
        QCOMPARE(Window_Base::dropMarkIndex(bar, QPoint(c.x, y)), c.mark);
    }
}

QTEST_MAIN(TstTabWidget)
#include "tst_tabwidget.moc"
