#include "KvComboBox.h"

#include "KvItemDelegate.h"

#include <QListView>

KvComboBox::KvComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setView(new QListView);
    setItemDelegate(new KvItemDelegate(this));
    setMaxVisibleItems(10);
}
