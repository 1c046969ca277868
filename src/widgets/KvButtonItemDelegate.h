#pragma once

#include <QStyledItemDelegate>

// Draws a 24-pixel capture button centred in cells whose Qt::UserRole holds a non-empty text.
// The page reacts to clicks on the cell itself.
class KvButtonItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KvButtonItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    static QRect buttonRect(const QRect &cell);
};
