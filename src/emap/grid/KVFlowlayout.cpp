/*
 * Places items in rows that wrap at the available width. doLayout holds the one algorithm:
 * setGeometry runs it to move the items and heightForWidth runs it without moving them, so both
 * break rows at the same places. The gaps are the constructor's values or, where those are
 * negative, come from the style or the parent layout.
 */
#include "KVFlowlayout.h"

#include <QWidget>

KVFlowlayout::KVFlowlayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    if (margin >= 0)
        setContentsMargins(margin, margin, margin, margin);
}

KVFlowlayout::~KVFlowlayout()
{
    // takeAt answers null once the list is empty, which ends the loop. Deleting a widget's item
    // leaves the widget itself alive.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void KVFlowlayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *KVFlowlayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *KVFlowlayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int KVFlowlayout::count() const
{
    return int(m_items.size());
}

QSize KVFlowlayout::sizeHint() const
{
    return minimumSize();
}

QSize KVFlowlayout::minimumSize() const
{
    QSize size;
    // The widest and the tallest item decide, so the layout may shrink to a single column.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

Qt::Orientations KVFlowlayout::expandingDirections() const
{
    return {};
}

void KVFlowlayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

bool KVFlowlayout::hasHeightForWidth() const
{
    return true;
}

int KVFlowlayout::heightForWidth(int width) const
{
    // The height of 0 does no harm, as doLayout reads only the rectangle's position and width.
    return doLayout(QRect(0, 0, width, 0), true);
}

int KVFlowlayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int KVFlowlayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

// The style's spacing of the parent widget, or the parent layout's own spacing.
int KVFlowlayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *p = parent();
    if (!p)
        return -1;
    if (p->isWidgetType()) {
        auto *pw = static_cast<QWidget *>(p);
        return pw->style()->pixelMetric(metric, nullptr, pw);
    }
    return static_cast<QLayout *>(p)->spacing();
}

int KVFlowlayout::itemSpacing(const QLayoutItem *item, Qt::Orientation orientation,
                              int layoutSpacing) const
{
    if (layoutSpacing != -1)
        return layoutSpacing;
    QWidget *w = item->widget();
    if (!w)
        return layoutSpacing;
    return w->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                     orientation);
}

int KVFlowlayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    const int hLayout = horizontalSpacing();
    const int vLayout = verticalSpacing();
    for (QLayoutItem *item : m_items) {
        const int spaceX = itemSpacing(item, Qt::Horizontal, hLayout);
        const int spaceY = itemSpacing(item, Qt::Vertical, vLayout);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // The lineHeight test keeps the first item of a row in place, however wide, instead of
        // leaving an empty row above it. With items 200 wide, spacing 10 and an area of 650, items
        // start at 0, 210 and 420; the fourth would end at 830 and wraps.
        if (nextX - spaceX > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // Two rows of 236 with spacing 10 and no margins give 246 + 236 = 482; taking off rect.y()
    // makes this a height wherever the rectangle lies.
    return y + lineHeight - rect.y() + m.bottom();
}
