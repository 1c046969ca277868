#pragma once

#include <QIcon>
#include <QWidget>

class QAction;
class QStackedWidget;
class QVBoxLayout;
class TabBar;
class Widget_TabBar;

// A window's pages: the tab row above a stack holding every page of the window, with a tab or
// hidden in the overflow menu. Tabs that do not fit move into that menu and come back when
// room is made.
class Widget_TabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget_TabWidget(QWidget *parent = nullptr);

    // Inserts a page at index (-1: the end) or makes its tab current when it has one; a page
    // hidden in the overflow menu becomes a tab again.
    void insertTab(int index, QWidget *page, const QIcon &icon, const QString &text);
    void addTab(QWidget *page, const QIcon &icon, const QString &text)
    {
        insertTab(-1, page, icon, text);
    }
    // The page goes into the overflow menu only.
    void addHiddenTab(QWidget *page, const QIcon &icon, const QString &text);
    // Hides tabs from the left until the rest fit in the tab space.
    void fitTabs();
    // Appends every page of the window, with a tab or hidden, in stack order.
    void pages(QList<QWidget *> &list) const;
    QList<QWidget *> pages() const;
    // Tab index; for a hidden page the tab count plus its menu position; else -1.
    int pagePosition(QWidget *page) const;
    // The page's place in the order the operator gave the window's pages, with a tab or
    // hidden: what a restart restores; -1 when the page is not here.
    int pageOrder(QWidget *page) const;
    bool hasPage(QWidget *page) const;
    // Takes the page out, with a tab or hidden, without any question, and reports it removed.
    void closePage(QWidget *page);
    // Puts page in the place of old (its tab or overflow entry, its place in the stack, current
    // when old was) and takes old out without a signal; nothing when old is not here.
    void replacePage(QWidget *old, QWidget *page);
    // Brings the first hidden page back as a tab; false when there is none.
    bool showFirstHiddenTab();

    int tabSpace() const { return m_tabSpace; }
    void setTabSpace(int space) { m_tabSpace = space; }
    TabBar *tabBar() const { return m_pTabBar; }
    Widget_TabBar *tabBarFrame() const { return m_pTabBarFrame; }
    QStackedWidget *stack() const { return m_pStack; }

signals:
    // The user closed the page's tab and the page left this widget.
    void widgetRemoved(QWidget *widget);

public slots:
    void removeTab(int index) { removeTab(index, true); }
    // release true: closed by the user (questions, signal); false: taken out for a drag.
    void removeTab(int index, bool release);

private slots:
    void setWidget(int index);
    void showHideTab(QAction *action);

private:
    void overflowPass(int limit, const QList<QWidget *> &spared);
    int tabsWidth() const;
    bool isSpared(QWidget *page, const QList<QWidget *> &spared) const;
    QAction *actionFor(QWidget *page) const;
    // Takes a hidden page's entry out of the overflow menu and frees it; null does nothing.
    void dropHiddenEntry(QAction *action);

    Widget_TabBar *m_pTabBarFrame = nullptr;
    QStackedWidget *m_pStack = nullptr;
    int m_tabSpace = 0;
    QVBoxLayout *m_pLayout = nullptr;
    TabBar *m_pTabBar = nullptr;
};
