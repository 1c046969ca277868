#pragma once

#include <QAbstractTableModel>
#include <QList>

class Model_Alarm;

// The alarm dock's table: one row per shown alarm, newest on top, its eight cells read from the
// alarm itself (column 0 also gives the alarm under Model_Alarm::AlarmRole). A model over the alarms instead of an item per cell: a burst of thousands of
// alarms puts each row on top and takes the oldest off the bottom without the item model's
// search for each removed cell, which made every removal cost the whole table.
class KVAlarmTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 8;

    explicit KVAlarmTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // By the cells' texts, stable, as the dock's header asks.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    Model_Alarm *alarmAt(int row) const;
    bool contains(const Model_Alarm *alarm) const;
    void insertOnTop(Model_Alarm *alarm);
    // The bottom row's alarm, taken out of the table; null when the table is empty.
    Model_Alarm *takeLast();
    void clear();

private:
    QList<Model_Alarm *> m_rows; // top first
};
