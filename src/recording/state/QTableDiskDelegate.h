#pragma once

#include <QItemDelegate>

// The recording state table's delegate: column 0 is a check box at the cell's left, under the
// header's, followed by the row number, toggled by any mouse press; the header's box follows.
class QTableDiskDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    static QTableDiskDelegate *instance();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QTableDiskDelegate() = default;
};
