#pragma once

#include <QObject>
#include <QString>

// A named alarm linkage strategy: one row of TAlarmConfigStrategy. Channels name it by ID.
class KVAlarmConfigStrategy : public QObject
{
    Q_OBJECT
public:
    explicit KVAlarmConfigStrategy(QObject *parent = nullptr) : QObject(parent) {}

    qint64 ID = 0;
    QString Name;
};
