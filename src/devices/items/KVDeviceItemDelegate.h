#pragma once

#include "KvItemDelegate.h"

class QFrame;
class QWidget;

// Draws the device item list: a header row as the item's title bar (the style sheet's look of
// "Widget_Device_Item_TitleBar", selected or not, the state pixmap and the name), a channel row
// as an icon and a text, marked while it is its item's current entry.
class KVDeviceItemDelegate : public KvItemDelegate
{
    Q_OBJECT
public:
    // The view is the parent; the title bar look is taken from two hidden frames of it.
    explicit KVDeviceItemDelegate(QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where a header row's title bar is drawn within the row.
    static QRect titleBarRect(const QRect &row);

private:
    void paintHeader(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index) const;

    QFrame *m_plainBar = nullptr;
    QFrame *m_selectedBar = nullptr;
};
