#include "TabBar.h"

#include <QVariant>

TabBar::TabBar(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("tabbar"));
    setExpanding(false);
    setMovable(true);
    setTabsClosable(true);
    setAcceptDrops(true);
    setDrawBase(false);
    m_pDropMark = new QWidget(this);
    m_pDropMark->setFixedSize(3, 38);
    m_pDropMark->setStyleSheet(QStringLiteral(
        "background-color: qlineargradient(spread:pad, x1:1, y1:0, x2:1, y2:1,"
        "stop:0 rgba(72, 216, 0, 255),stop:0.414773 rgba(254, 255, 0, 255),"
        "stop:0.636364 rgba(255, 247, 0, 255),stop:1 rgba(77, 232, 0, 255));"));
    m_pDropMark->hide();
}

void TabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    // A bar not shown yet does not tell its layout that it grew: a row measured while the bar
    // was empty (a window built for its first tab) would keep no height.
    updateGeometry();
}

QSize TabBar::minimumSizeHint() const
{
    const QSize all = QTabBar::minimumSizeHint();
    const int current = currentIndex();
    return QSize(current >= 0 ? qMin(all.width(), tabRect(current).width()) : 0, all.height());
}

void TabBar::showDropMark(int index)
{
    if (index == -2) {
        m_pDropMark->hide();
        return;
    }
    if (index == -1 || index < 0 || index >= count()) {
        m_pDropMark->move(0, 3);
    } else {
        m_pDropMark->move(tabRect(index).right(), 3);
    }
    m_pDropMark->raise();
    m_pDropMark->show();
}

QWidget *TabBar::pageAt(int index) const
{
    return static_cast<QWidget *>(tabData(index).value<void *>());
}

int TabBar::indexOfPage(const QWidget *page) const
{
    for (int i = 0; i < count(); ++i) {
        if (pageAt(i) == page)
            return i;
    }
    return -1;
}
