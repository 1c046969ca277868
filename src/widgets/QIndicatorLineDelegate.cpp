/*
 * Paints the cell as usual, then adds a black line at its top or bottom edge when the index
 * carries a drop position.
 */
#include "QIndicatorLineDelegate.h"

#include "KvItemDelegate.h"

#include <QPainter>

QIndicatorLineDelegate::QIndicatorLineDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void QIndicatorLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, KvItemDelegate::withoutFocusFrame(option), index);

    if (!index.isValid())
        return;
    const QVariant value = index.data(DropLineRole);
    // A missing value differs from false: it means no line, while false draws the bottom one.
    if (!value.isValid())
        return;
    const QPen old = painter->pen();
    painter->setPen(QPen(QColor(0, 0, 0, 255), 2));
    const QRect r = option.rect;
    if (value.toBool())
        painter->drawLine(r.topLeft(), r.topRight());
    else
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    // The painter is shared with the cells that follow, so its pen is put back.
    painter->setPen(old);
}
