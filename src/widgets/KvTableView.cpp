/*
 * Follows the pointer over a table and keeps the row under it highlighted. Moves, wheel turns and
 * leaving the rows set a new hover row, both in the model and in m_hoverRow. The model's copy
 * decides the colour of a cell and the view's copy tells which row to repaint, so the two must
 * change together.
 */
#include "KvTableView.h"

#include "KvTableModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QWheelEvent>

KvTableView::KvTableView(QWidget *parent)
    : QTableView(parent)
{
    // Without tracking, move events arrive only while a button is held down.
    setMouseTracking(true);
    horizontalHeader()->setMouseTracking(true);
    horizontalHeader()->installEventFilter(this);
}

KvTableModel *KvTableView::tableModel() const
{
    return qobject_cast<KvTableModel *>(model());
}

void KvTableView::repaintRow(int row)
{
    if (row < 0 || !model())
        return;
    for (int c = model()->columnCount() - 1; c >= 0; --c)
        update(model()->index(row, c));
}

void KvTableView::setModel(QAbstractItemModel *model)
{
    // The base call comes first because tableModel() reads the model it sets.
    QTableView::setModel(model);
    m_hoverRow = -1;
    if (KvTableModel *m = tableModel())
        m->setHoverRow(-1);
}

void KvTableView::setHoverRow(int row)
{
    KvTableModel *m = tableModel();
    if (row == m_hoverRow || !m)
        return;
    m->setHoverRow(row);
    // Going from row 3 to row 5 repaints both; m_hoverRow is overwritten last because it alone
    // still names row 3 here.
    repaintRow(m_hoverRow);
    repaintRow(row);
    m_hoverRow = row;
}

void KvTableView::mouseMoveEvent(QMouseEvent *event)
{
    const int row = indexAt(event->position().toPoint()).row();
    // Below the last row the old highlight stays, and the view does not see the move at all.
    if (row == -1)
        return;
    setHoverRow(row);
    QTableView::mouseMoveEvent(event);
}

void KvTableView::wheelEvent(QWheelEvent *event)
{
    // Scrolling comes first: it puts another row under a pointer that has not moved. Past the last
    // row this gives -1 and clears the highlight, unlike a move.
    QTableView::wheelEvent(event);
    setHoverRow(indexAt(event->position().toPoint()).row());
}

void KvTableView::leaveEvent(QEvent *event)
{
    KvTableModel *m = tableModel();
    if (!m)
        return;
    m->setHoverRow(-1);
    repaintRow(m_hoverRow);
    m_hoverRow = -1;
    QTableView::leaveEvent(event);
}

bool KvTableView::eventFilter(QObject *watched, QEvent *event)
{
    // Going from the rows onto the header counts as leaving them, so the highlight is dropped
    // there too.
    if (watched == horizontalHeader() && event->type() == QEvent::Enter)
        leaveEvent(event);
    return QTableView::eventFilter(watched, event);
}
