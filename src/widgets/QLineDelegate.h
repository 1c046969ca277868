#pragma once

#include <QPen>
#include <QStyledItemDelegate>

class QTableView;

// Draws only a horizontal line under each cell, in the style's grid colour. The view owns it,
// so a page that hands it over and forgets it leaks nothing.
class QLineDelegate : public QStyledItemDelegate
{
public:
    explicit QLineDelegate(QTableView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    QPen pen() const { return m_pen; }

private:
    QPen m_pen;
    QTableView *m_pView = nullptr;
};
