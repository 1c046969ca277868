#pragma once

#include <QList>

class QTableView;

// A table's columns of names ("192.168.77.21:7070" in a device column) kept as wide as their
// words while the stretched last column has room to give: the words show whole instead of cut
// beside an empty stretch, and a cell still cut where room runs out keeps its tool tip. Fitted
// again whenever rows come, go or change and whenever the table is resized.
namespace ColumnFit {

void keepWhole(QTableView *table, const QList<int> &columns);
// Fits once now (what keepWhole does on each change).
void fit(QTableView *table, const QList<int> &columns);

} // namespace ColumnFit
