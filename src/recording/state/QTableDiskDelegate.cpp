#include "QTableDiskDelegate.h"

#include "KVLocalRecordRunningInfoModel.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

QTableDiskDelegate *QTableDiskDelegate::instance()
{
    static QTableDiskDelegate *delegate = new QTableDiskDelegate;
    return delegate;
}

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
    const QRect indicator =
        QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
    box.rect = QRect(option.rect.left() + option.rect.width() / 2 - indicator.width() / 2,
                     option.rect.top() + option.rect.height() / 2 - indicator.height() / 2,
                     indicator.width(), indicator.height());
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
    const QRect text(box.rect.right() + 6, box.rect.top(), indicator.width(),
                     indicator.height());
    painter->drawText(text, QString::number(index.row() + 1), QTextOption());
}

bool QTableDiskDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress || index.column() != 0 || !model)
        return false;
    const QVariant value = index.data(Qt::CheckStateRole);
    const bool next = value.isValid() ? !value.toBool() : true;
    model->setData(index, next, Qt::CheckStateRole);
    if (auto *table = qobject_cast<KVLocalRecordRunningInfoModel *>(model))
        table->setHeaderCheckState(table->checkedState());
    return true;
}
