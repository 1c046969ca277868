#pragma once

#include "HiddenTabData.h"

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;
class TabBar;
class Widget_Cpu;

// The row above a window's pages: the tab bar, the overflow button with the hidden tabs and
// the clock. Narrowing the row hides tabs from the right; widening brings them back.
class Widget_TabBar : public QFrame
{
    Q_OBJECT

public:
    explicit Widget_TabBar(QWidget *parent = nullptr);

    TabBar *tabBar() const { return m_pTabBar; }
    QMenu *overflowMenu() const { return m_pMenu; }
    QToolButton *overflowButton() const { return m_pBtnMenu; }
    Widget_Cpu *cornerWidget() const { return m_pCpu; }

    // What a chosen overflow entry does (the tab widget brings its page back).
    void setHiddenTabHandler(std::function<void(QAction *)> handler);
    // A new overflow entry for a page; the caller places it in the menu.
    QAction *makeHiddenAction(QObject *parent, const QIcon &icon, const QString &text,
                              int width, QWidget *page);
    static HiddenTabData hiddenData(const QAction *action);

    // The row keeps every page's place, with a tab or hidden, in the operator's order: a tab
    // that comes back from the overflow menu takes its place again instead of the end, and the
    // menu lists its entries in that order. notePage puts a page before another (null: last).
    void notePage(QWidget *page, QWidget *before);
    void forgetPage(QWidget *page);
    // A page built in the place of another (a restored stand-in) takes that place over.
    void takePlace(QWidget *old, QWidget *page);
    bool hasPlace(QWidget *page) const;
    // The page's position in the operator's order among the pages still here; -1 without one.
    int orderIndex(const QWidget *page) const;
    // The tab index where the page's tab belongs among the tabs shown now.
    int tabIndexFor(QWidget *page) const;
    // Puts an overflow entry into the menu at its page's place.
    void addHiddenEntry(QAction *action);

    // The width the overflow arrow takes from the tabs when it shows; 0 while it shows.
    int arrowRoom() const;

    void updateOverflowButton();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void hideFromRight();
    void bringBack();
    int placeOf(const QWidget *page) const;
    void followMovedTab(int from, int to);

    QMenu *m_pMenu = nullptr;
    QToolButton *m_pBtnMenu = nullptr;
    Widget_Cpu *m_pCpu = nullptr;
    TabBar *m_pTabBar = nullptr;
    int m_lastWidth = -1;
    int m_lastHeight = -1;
    QHBoxLayout *m_pLayout = nullptr;
    std::function<void(QAction *)> m_hiddenHandler;
    QList<QPointer<QWidget>> m_order;
};
