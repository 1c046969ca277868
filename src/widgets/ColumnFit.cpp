/*
 * Widens chosen table columns to their contents, using only width that the stretched last column
 * can spare. keepWhole attaches a Fitter to the table; model changes, resizes and shows start its
 * zero-interval timer, and the timeout calls fit once for the whole burst. Fitting only widens a
 * column, so one whose words got shorter keeps its width.
 */
#include "ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace {

// Coalesces a burst of changes (a model filling row by row) into one fit.
class Fitter : public QObject
{
public:
    // The model is read once, here, so it must be set on the table before; signals of a model set
    // later are not connected.
    Fitter(QTableView *table, const QList<int> &columns)
        : QObject(table), m_table(table), m_columns(columns)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { ColumnFit::fit(m_table, m_columns); });
        table->viewport()->installEventFilter(this);
        if (QAbstractItemModel *model = table->model()) {
            const auto later = [this] { m_timer.start(); };
            connect(model, &QAbstractItemModel::rowsInserted, this, later);
            connect(model, &QAbstractItemModel::rowsRemoved, this, later);
            connect(model, &QAbstractItemModel::modelReset, this, later);
            connect(model, &QAbstractItemModel::layoutChanged, this, later);
            connect(model, &QAbstractItemModel::dataChanged, this, later);
        }
        m_timer.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_timer.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *m_table;
    QList<int> m_columns;
    QTimer m_timer;
};

// The widest cell of a column as its delegate draws it (public on the base class only).
int wordsWidth(const QTableView *table, int column)
{
    return static_cast<const QAbstractItemView *>(table)->sizeHintForColumn(column);
}

} // namespace

namespace ColumnFit {

void fit(QTableView *table, const QList<int> &columns)
{
    QHeaderView *header = table->horizontalHeader();
    const int last = header->count() - 1;
    if (last < 0 || !header->stretchLastSection())
        return;
    // What the stretched last column keeps: its own title's and words' width.
    const int lastNeeds = qMax(header->sectionSizeHint(last), wordsWidth(table, last));
    int others = 0;
    for (int c = 0; c < last; ++c)
        others += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
    // Negative when the columns already overfill the viewport; then no column grows.
    int spare = table->viewport()->width() - others - lastNeeds;
    for (const int c : columns) {
        if (c < 0 || c >= last || header->isSectionHidden(c))
            continue;
        const int needs = qMax(header->sectionSizeHint(c), wordsWidth(table, c));
        // Earlier columns in the list are served first: with 80 spare, one lacking 50 gets all 50
        // and the next, lacking 60, gets 30.
        const int grow = qMin(needs - header->sectionSize(c), spare);
        if (grow <= 0)
            continue;
        header->resizeSection(c, header->sectionSize(c) + grow);
        spare -= grow;
    }
}

void keepWhole(QTableView *table, const QList<int> &columns)
{
    // Owned by the table and deleted with it; a second call adds another Fitter beside the first.
    new Fitter(table, columns);
}

} // namespace ColumnFit
