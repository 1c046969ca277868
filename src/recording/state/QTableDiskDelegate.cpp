/*
 * Draws and toggles the check box and row number in column 0, leaving the painting and size of
 * other columns to QItemDelegate. A press goes through the model's setData(), after which the
 * header's state is counted again.
 */
#include "QTableDiskDelegate.h"

#include "KVLocalRecordRunningInfoModel.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

QTableDiskDelegate *QTableDiskDelegate::instance()
{
    // Made at the first call and kept until the program ends, so a view must not delete it.
    static QTableDiskDelegate *delegate = new QTableDiskDelegate;
    return delegate;
}

namespace {
// The box sits where the header draws its own, at the cell's left; the number follows it.
constexpr int kMarginPx = 6;
constexpr int kGapPx = 6;

QRect indicatorSize()
{
    QStyleOptionButton box;
    return QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
}
} // namespace

void QTableDiskDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (index.column() != 0) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const bool checked = index.data(Qt::CheckStateRole).toBool();
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    const QRect indicator = indicatorSize();
    // Centred in height. In a cell from x 0 to 99 with a box 16 wide, the box covers 6 to 21 and
    // the number gets 28 to 99.
    box.rect = QRect(option.rect.left() + kMarginPx,
                     option.rect.top() + option.rect.height() / 2 - indicator.height() / 2,
                     indicator.width(), indicator.height());
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
    const QRect text(box.rect.right() + 1 + kGapPx, option.rect.top(),
                     option.rect.right() - box.rect.right() - kGapPx, option.rect.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::number(index.row() + 1));
}

QSize QTableDiskDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (index.column() != 0)
        return QItemDelegate::sizeHint(option, index);
    // Measured with the row's own number, so the width needed grows with its digits.
    const int digits = option.fontMetrics.horizontalAdvance(QString::number(index.row() + 1));
    return QSize(kMarginPx + indicatorSize().width() + kGapPx + digits + kMarginPx,
                 QItemDelegate::sizeHint(option, index).height());
}

bool QTableDiskDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress || index.column() != 0 || !model)
        return false;
    const QVariant value = index.data(Qt::CheckStateRole);
    // A model that gives no check state is asked to set the box.
    const bool next = value.isValid() ? !value.toBool() : true;
    model->setData(index, next, Qt::CheckStateRole);
    // Counted only after setData(), so the new check is included; another kind of model has no
    // header state to update.
    if (auto *table = qobject_cast<KVLocalRecordRunningInfoModel *>(model))
        table->setHeaderCheckState(table->checkedState());
    return true;
}
