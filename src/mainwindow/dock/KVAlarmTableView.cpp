#include "KVAlarmTableView.h"

#include <QAbstractItemModel>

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
    QObject *alarm = model() ? alarmOf(model()->index(0, 0).data(AlarmRole)) : nullptr;
    emit alarmInserted(alarm);
}
