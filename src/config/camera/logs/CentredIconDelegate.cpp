/*
 * Paints a view cell in two passes: the style draws the cell without picture or text, then the
 * pixmap goes on top, centred.
 */
#include "CentredIconDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

void CentredIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The style paints the cell's background only; the picture goes in the middle.
    cell.features &= ~QStyleOptionViewItem::HasDecoration;
    // Clearing only the local copy leaves the model's decoration available for the second pass.
    cell.icon = QIcon();
    cell.text.clear();
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (pixmap.isNull())
        return;
    // Uses the logical size: a 32-pixel pixmap with ratio 2 is centred as 16.
    const QRect target = QStyle::alignedRect(cell.direction, Qt::AlignCenter,
                                             pixmap.deviceIndependentSize().toSize(), cell.rect);
    painter->drawPixmap(target.topLeft(), pixmap);
}
