#include "KVAlarmTableView.h"

#include <QStandardItemModel>

KVAlarmTableView::KVAlarmTableView(QWidget *parent)
    : QTableView(parent)
{
}

QObject *KVAlarmTableView::alarmOf(const QVariant &data)
{
    // The alarm model stores its own pointer type; older rows may hold a plain void*.
    if (data.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return data.value<QObject *>();
    if (data.metaType() == QMetaType::fromType<void *>())
        return static_cast<QObject *>(data.value<void *>());
    return nullptr;
}

void KVAlarmTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    QObject *alarm = nullptr;
    if (auto *table = qobject_cast<QStandardItemModel *>(model())) {
        if (QStandardItem *item = table->item(0, 0)) {
            alarm = alarmOf(item->data(AlarmRole));
        }
    }
    emit alarmInserted(alarm);
}
