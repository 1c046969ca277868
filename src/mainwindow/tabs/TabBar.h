#pragma once

#include <QTabBar>

// The tab row's QTabBar: movable, closable tabs, and the mark that shows where a dragged tab
// would land.
class TabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TabBar(QWidget *parent = nullptr);

    // -1: before the first tab; -2: hidden; n: after tab n.
    void showDropMark(int index);
    QWidget *dropMark() const { return m_pDropMark; }

    // The page a tab stands for, kept in the tab's data.
    QWidget *pageAt(int index) const;
    int indexOfPage(const QWidget *page) const;

    // As narrow as the current tab: without scroll buttons QTabBar asks for all its tabs, and
    // a window narrower than they are pushed its buttons, clock and meter off the right edge
    // instead of letting the row hide the tabs that do not fit.
    QSize minimumSizeHint() const override;

protected:
    void tabInserted(int index) override;

private:
    QWidget *m_pDropMark = nullptr;
};
