#pragma once

#include <QStyledItemDelegate>

// Draws the drop-position line of the device management tree: along the top edge of a row
// whose role Qt::UserRole + 3 is true, along its bottom edge when it is false.
class QIndicatorLineDelegate : public QStyledItemDelegate
{
public:
    enum { DropLineRole = Qt::UserRole + 3 };

    explicit QIndicatorLineDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
