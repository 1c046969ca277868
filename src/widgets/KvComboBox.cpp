#include "KvComboBox.h"

#include "KvItemDelegate.h"

#include <QListView>
#include <QStyle>

KvComboBox::KvComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setView(new QListView);
    setItemDelegate(new KvItemDelegate(this));
    setMaxVisibleItems(10);
}

int KvComboBox::popupWidthNeeded() const
{
    QAbstractItemView *list = view();
    int needed = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        needed += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return qMax(width(), needed);
}

void KvComboBox::showPopup()
{
    // The box's own width is where the list starts; a wider list grows to the right.
    view()->setMinimumWidth(popupWidthNeeded());
    QComboBox::showPopup();
}
