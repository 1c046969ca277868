#pragma once

#include <QStyledItemDelegate>

// Draws a cell's decoration in the middle of the cell, as a centred icon label would, for
// views whose icon column carries no text.
class CentredIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
