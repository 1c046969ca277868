#pragma once

#include "SqlConnection.h"

#include <QList>

class KVDevice;

// Writer of TDevice on the calling thread's connection; made on the stack for one operation.
class KVDeviceTable
{
public:
    enum Result { Stored = 0, Failed = 1, Duplicate = 2 };

    KVDeviceTable();

    // Adds the FactoryType column to a database of an earlier release.
    bool addFactoryTypeColumn();
    int insert(KVDevice *device);
    int update(const KVDevice *device);
    int rename(qint64 id, const QString &name);
    bool remove(const KVDevice *device);
    QList<KVDevice *> selectAll();

    // Forgets that the column check ran (a test switches databases).
    static void resetColumnCheck();

private:
    // The WHERE clause and values of the device's identity key.
    static QString keyClause(const KVDevice *device, QVariantList *values);

    SqlConnection m_conn;
};
