/*
 * Presents a list of alarms as a table, newest on top, and takes the cell texts from the alarms
 * themselves. The rows are plain pointers that are not deleted here, so an alarm must stay alive
 * while it is listed, and whoever removes it has to see to its deletion. Changes to the rows are
 * wrapped in the matching begin and end calls or layout signals, which keeps attached views and
 * their selections correct.
 */
#include "KVAlarmTableModel.h"

#include "LanguageTable.h"
#include "Model_Alarm.h"

#include <QBrush>

#include <algorithm>

namespace {
// Indexed by column, so the order must follow that of Model_Alarm::cellText.
const int HeaderTexts[KVAlarmTableModel::ColumnCount] = {335, 336, 337, 1487,
                                                         338, 1630, 339, 340};
} // namespace

KVAlarmTableModel::KVAlarmTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int KVAlarmTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KVAlarmTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KVAlarmTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row out of range gives null, and the cell then answers with an empty
    // value.
    const Model_Alarm *alarm = index.isValid() ? alarmAt(index.row()) : nullptr;
    if (!alarm)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return alarm->cellText(column);
    case Qt::ForegroundRole:
        if (alarm->cellIsFile(column))
            return QBrush(Qt::blue);
        return QVariant();
    // Offers the alarm object itself, in column 0 only. The cast is needed because the variant
    // holds a non-const pointer.
    case Model_Alarm::AlarmRole:
        if (column == 0)
            return QVariant::fromValue(const_cast<Model_Alarm *>(alarm));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant KVAlarmTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return getText(HeaderTexts[section]);
    // Only the last header is aligned left; the others return an empty value and leave it to the
    // view.
    if (role == Qt::TextAlignmentRole && section == ColumnCount - 1)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Model_Alarm *KVAlarmTableModel::alarmAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

bool KVAlarmTableModel::contains(const Model_Alarm *alarm) const
{
    // Compares addresses without dereferencing, so it can be asked about an alarm that may already
    // be gone.
    return m_rows.contains(alarm);
}

// The alarm must not be null, since sort reads the text of every row. A new alarm goes to the top
// even after a sort.
void KVAlarmTableModel::insertOnTop(Model_Alarm *alarm)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(alarm);
    endInsertRows();
}

// Removes the bottom row of the present order, which after a sort need not be the oldest alarm.
// The caller receives the pointer, or null when the table is empty.
Model_Alarm *KVAlarmTableModel::takeLast()
{
    if (m_rows.isEmpty())
        return nullptr;
    const int last = int(m_rows.size()) - 1;
    beginRemoveRows(QModelIndex(), last, last);
    Model_Alarm *alarm = m_rows.takeLast();
    endRemoveRows();
    return alarm;
}

// Drops the pointers without deleting the alarms.
void KVAlarmTableModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void KVAlarmTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> rows(m_rows.size());
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = i;
    // Each text is fetched once, not at every comparison. Cells compare as strings, so 10 sorts
    // before 9.
    QList<QString> texts;
    texts.reserve(m_rows.size());
    for (const Model_Alarm *alarm : std::as_const(m_rows))
        texts << alarm->cellText(column);
    // Descending swaps the operands instead of reversing the result, so equal cells keep their
    // previous order both ways.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? texts.at(a) < texts.at(b)
                                           : texts.at(b) < texts.at(a);
    });
    QList<Model_Alarm *> sorted;
    sorted.reserve(m_rows.size());
    // Maps old rows to new ones. Texts b, c, a sorted ascending give rows 2, 0, 1 and the map 1,
    // 2, 0.
    QList<int> newRowOf(m_rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        sorted << m_rows.at(rows.at(i));
        newRowOf[rows.at(i)] = i;
    }
    m_rows = sorted;
    // Read after layoutAboutToBeChanged, when views may have saved their selection as persistent
    // indexes. Without the remapping these would point at other alarms.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after << createIndex(newRowOf.at(index.row()), index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
