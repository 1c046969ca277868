/*
 * Paints each cell without a focus frame and then a line along its bottom edge, with a pen made
 * once in the constructor.
 */
#include "QLineDelegate.h"

#include "KvItemDelegate.h"

#include <QPainter>
#include <QTableView>

QLineDelegate::QLineDelegate(QTableView *view)
    : QStyledItemDelegate(view)
    , m_pView(view)
{
    QStyleOptionViewItem opt;
    const int gridHint = view->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, nullptr);
    // The style hands the colour over as a plain int, which is read back as an ARGB value.
    const QColor gridColor = QColor::fromRgba(static_cast<QRgb>(gridHint));
    // Width 0 is a cosmetic pen, one pixel at any scale. The grid style is copied here, so a later
    // change on the view does not reach this pen.
    m_pen = QPen(QBrush(gridColor, Qt::SolidPattern), 0, view->gridStyle(), Qt::SquareCap,
                 Qt::BevelJoin);
}

void QLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, KvItemDelegate::withoutFocusFrame(option), index);

    const QPen old = painter->pen();
    painter->setPen(m_pen);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(old);
}
