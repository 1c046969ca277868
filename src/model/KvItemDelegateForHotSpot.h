#pragma once

#include <QStyledItemDelegate>

// The E-map channel tree's delegate: the map icon role replaces the ordinary decoration.
class KvItemDelegateForHotSpot : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KvItemDelegateForHotSpot(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
