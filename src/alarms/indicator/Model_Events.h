#pragma once

#include <QList>
#include <QObject>

class QStandardItemModel;

// The model behind the alarm dock's event tab. Nothing produces events yet, so its table
// stays empty.
class Model_Events : public QObject
{
    Q_OBJECT
public:
    explicit Model_Events(QObject *parent = nullptr);

    QStandardItemModel *tableModel() const { return m_pTable; }
    const QList<QObject *> &events() const { return m_events; }

private:
    QList<QObject *> m_events;
    QStandardItemModel *m_pTable = nullptr;
};
