#pragma once

#include "PreparedStatements.h"
#include "SqlConnection.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

class KVDevice;

// Writer of TDevice on the calling thread's connection; made on the stack for one operation. One
// table serves a whole batch of inserts: it prepares its insert once and reads the stored
// identity keys once, so a list of hundreds of devices does not scan the table for each.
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
    SqlRead<QList<KVDevice *>> selectAll();
    // Seals the passwords an older version stored in clear among `devices` (as selectAll() read
    // them), each row only if it still holds that clear text; the number sealed, -1 when one
    // could not be (no key can be written, or the database refused).
    int sealClearPasswords(const QList<KVDevice *> &devices);

    // Forgets that the column check ran (a test switches databases).
    static void resetColumnCheck();

private:
    // The WHERE clause and values of the device's identity key.
    static QString keyClause(const KVDevice *device, QVariantList *values);
    // The statement of `sql`, prepared on its first use by this table.
    QSqlQuery &prepared(const QString &sql);
    // Reads the identity keys of the stored rows on the first call; false when they cannot be.
    bool readKeys();
    // Whether a stored row has the device's identity key (keyClause's comparison).
    bool isKeyStored(const KVDevice *device) const;
    void rememberKey(const KVDevice *device);

    SqlConnection m_conn;
    PreparedStatements m_prepared{m_conn};
    bool m_keysRead = false;
    QSet<QString> m_names;
    QSet<QString> m_deviceIds;
    QSet<QPair<QString, int>> m_addresses;
    // Rows whose password selectAll() found stored in clear.
    QSet<qint64> m_clearPasswords;
};
