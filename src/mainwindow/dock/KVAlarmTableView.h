#pragma once

#include <QTableView>

// The alarm and event tables of the dock. The newest row is always row 0, so every insertion
// announces the alarm of row 0, re-insertions after a filter change too.
class KVAlarmTableView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int AlarmRole = Qt::UserRole + 1;

    explicit KVAlarmTableView(QWidget *parent = nullptr);

    // The alarm a row's column-0 data carries, or null.
    static QObject *alarmOf(const QVariant &data);

signals:
    void alarmInserted(QObject *alarm);

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
};
