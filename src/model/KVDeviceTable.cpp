/*
 * Stores devices in TDevice; insert() and update() refuse a second row with the same identity,
 * which is the name for a virtual device, else the DeviceID, else address and port. insert()
 * checks it against key sets read once per table object and extended after each stored row, while
 * update() asks the database. Passwords are sealed on the way in and opened in selectAll(), which
 * also notes the rows still in clear for sealClearPasswords() on the same object.
 */
#include "KVDeviceTable.h"

#include "VexaLog.h"

#include "KVDevice.h"
#include "KVSecretBox.h"
#include "TableColumn.h"

#include <atomic>

namespace {
// Shared by the tables of the whole process, on whatever thread they are made, hence atomic. Two
// first tables may both run the check.
std::atomic_bool g_columnChecked {false};
}

KVDeviceTable::KVDeviceTable()
{
    if (!g_columnChecked.load() && addFactoryTypeColumn())
        g_columnChecked.store(true);
}

void KVDeviceTable::resetColumnCheck()
{
    g_columnChecked.store(false);
}

bool KVDeviceTable::addFactoryTypeColumn()
{
    // A failed ALTER counts as done, so it is not tried again; only a failed fill of the new
    // column is tried again by the next table.
    if (ensureColumn(m_conn, QStringLiteral("TDevice"), QStringLiteral("FactoryType"),
                     QStringLiteral("INTEGER"), lcModel)
        != ColumnCheck::Added)
        return true;
    QSqlQuery q(m_conn.database());
    q.prepare(QStringLiteral("UPDATE TDevice SET FactoryType = 0"));
    return execLogged(q, lcModel);
}

// Must pick the key in the same order as isKeyStored() and the sameKey test in update(); the three
// have to change together.
QString KVDeviceTable::keyClause(const KVDevice *device, QVariantList *values)
{
    if (device->IsVirtualDevice) {
        *values = {device->Name};
        return QStringLiteral("Name = ?");
    }
    if (!device->DeviceID.isEmpty()) {
        *values = {device->DeviceID};
        return QStringLiteral("DeviceID = ?");
    }
    *values = {device->Address, int(device->Port)};
    return QStringLiteral("Address = ? AND Port = ?");
}

static void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
}

// The stored columns of a device in the order of the insert and update statements; the
// password goes in sealed.
static void bindRecord(QSqlQuery &q, const KVDevice *device)
{
    q.addBindValue(device->Name);
    q.addBindValue(device->Address);
    q.addBindValue(device->DeviceID);
    q.addBindValue(device->IDType);
    q.addBindValue(int(device->Port));
    q.addBindValue(device->User);
    q.addBindValue(KVSecretBox::seal(device->Password));
    q.addBindValue(device->ChannelNum);
    q.addBindValue(device->IsVirtualDevice ? 1 : 0);
    q.addBindValue(device->FactoryType);
}

QSqlQuery &KVDeviceTable::prepared(const QString &sql)
{
    return m_prepared.prepared(sql);
}

bool KVDeviceTable::readKeys()
{
    if (m_keysRead)
        return true;
    QSqlQuery &q = prepared(QStringLiteral("SELECT Name, DeviceID, Address, Port FROM TDevice"));
    if (!execLogged(q, lcModel))
        return false;
    // A NULL column equals nothing in SQL: it is not a key.
    while (q.next()) {
        if (!q.isNull(0))
            m_names.insert(q.value(0).toString());
        if (!q.isNull(1))
            m_deviceIds.insert(q.value(1).toString());
        if (!q.isNull(2) && !q.isNull(3))
            m_addresses.insert({q.value(2).toString(), q.value(3).toInt()});
    }
    // Ends the read but keeps the statement prepared. The flag is set after a full read, so a
    // failed one is tried again at the next insert.
    q.finish();
    m_keysRead = true;
    return true;
}

bool KVDeviceTable::isKeyStored(const KVDevice *device) const
{
    if (device->IsVirtualDevice)
        return m_names.contains(device->Name);
    if (!device->DeviceID.isEmpty())
        return m_deviceIds.contains(device->DeviceID);
    return m_addresses.contains({device->Address, int(device->Port)});
}

// Records all three keys whatever the device's kind, as readKeys() does for stored rows: a virtual
// device named like a registered one is a duplicate. An empty DeviceID does not matter here, since
// isKeyStored() does not look one up.
void KVDeviceTable::rememberKey(const KVDevice *device)
{
    m_names.insert(device->Name);
    m_deviceIds.insert(device->DeviceID);
    m_addresses.insert({device->Address, int(device->Port)});
}

// The device gets its ID, and its keys join the sets, after the row is stored; on Failed or
// Duplicate it is unchanged and the caller may try again.
int KVDeviceTable::insert(KVDevice *device)
{
    if (!readKeys())
        return Failed;
    if (isKeyStored(device))
        return Duplicate;
    QSqlQuery &q = prepared(QStringLiteral(
        "INSERT INTO TDevice (Name, Address, DeviceID, IDType, Port, User, Password, "
        "ChannelNum, IsVirtualDevice, FactoryType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    bindRecord(q, device);
    if (!execLogged(q, lcModel))
        return Failed;
    device->ID = q.lastInsertId().toLongLong();
    q.finish();
    rememberKey(device);
    return Stored;
}

int KVDeviceTable::update(const KVDevice *device)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("SELECT Name, DeviceID, Address, Port FROM TDevice WHERE ID = ?"));
    q.addBindValue(device->ID);
    if (!execLogged(q, lcModel) || !q.next())
        return Failed;
    bool sameKey = false;
    if (device->IsVirtualDevice)
        sameKey = q.value(0).toString() == device->Name;
    else if (!device->DeviceID.isEmpty())
        sameKey = q.value(1).toString() == device->DeviceID;
    else
        sameKey = q.value(2).toString() == device->Address && q.value(3).toInt() == device->Port;
    // Another owner is searched for when the key differs from the stored one, so saving a device
    // under its old key skips the search. The probe is a query of its own, because q is the
    // connection's shared one and is prepared again below.
    if (!sameKey) {
        QSqlQuery probe(m_conn.database());
        QVariantList key;
        probe.prepare(QStringLiteral("SELECT ID FROM TDevice WHERE ") + keyClause(device, &key));
        bindAll(probe, key);
        if (!execLogged(probe, lcModel))
            return Failed;
        while (probe.next()) {
            if (probe.value(0).toLongLong() != device->ID)
                return Duplicate;
        }
    }
    q.prepare(QStringLiteral(
        "UPDATE TDevice SET Name = ?, Address = ?, DeviceID = ?, IDType = ?, Port = ?, "
        "User = ?, Password = ?, ChannelNum = ?, IsVirtualDevice = ?, FactoryType = ? "
        "WHERE ID = ?"));
    bindRecord(q, device);
    // The ID is the eleventh value, after the ten of bindRecord().
    q.addBindValue(device->ID);
    return execLogged(q, lcModel) ? Stored : Failed;
}

// Writes the name without the identity check update() makes.
int KVDeviceTable::rename(qint64 id, const QString &name)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("UPDATE TDevice SET Name = ? WHERE ID = ?"));
    q.addBindValue(name);
    q.addBindValue(id);
    return execLogged(q, lcModel) ? Stored : Failed;
}

bool KVDeviceTable::remove(const KVDevice *device)
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral("DELETE FROM TDevice WHERE ID = ?"));
    q.addBindValue(device->ID);
    return execLogged(q, lcModel);
}

SqlRead<QList<KVDevice *>> KVDeviceTable::selectAll()
{
    QSqlQuery &q = m_conn.query();
    q.prepare(QStringLiteral(
        "SELECT ID, Address, DeviceID, IDType, Port, User, Password, ChannelNum, Name, "
        "IsVirtualDevice, FactoryType FROM TDevice"));
    // The set belongs to the latest read; sealClearPasswords() goes by it.
    m_clearPasswords.clear();
    return readRows(
        q,
        [this](const QSqlQuery &row) {
            auto *d = new KVDevice;
            d->ID = row.value(0).toLongLong();
            d->Address = row.value(1).toString();
            d->DeviceID = row.value(2).toString();
            d->IDType = row.value(3).toInt();
            d->Port = quint16(row.value(4).toUInt());
            d->User = row.value(5).toString();
            const QString storedPassword = row.value(6).toString();
            d->Password = KVSecretBox::open(storedPassword);
            // A sealed text that opens to nothing marks the password as unreadable, and
            // KVDevicesModel::reload() then names the device in a notice.
            d->setPasswordUnreadable(KVSecretBox::isSealed(storedPassword)
                                     && d->Password.isEmpty());
            if (!storedPassword.isEmpty() && !KVSecretBox::isSealed(storedPassword))
                m_clearPasswords.insert(d->ID);
            d->ChannelNum = row.value(7).toUInt();
            d->Name = row.value(8).toString();
            d->IsVirtualDevice = row.value(9).toInt() != 0;
            d->FactoryType = row.value(10).toInt();
            return d;
        },
        lcModel, "TDevice");
}

int KVDeviceTable::sealClearPasswords(const QList<KVDevice *> &devices)
{
    int sealed = 0;
    for (const KVDevice *d : devices) {
        if (!d || !m_clearPasswords.contains(d->ID))
            continue;
        // The key is made on the first seal; without one on the disk nothing is sealed.
        const QString box = KVSecretBox::seal(d->Password);
        // Stops at the first failure: rows sealed before it stay sealed, and the others stay noted
        // for another call.
        if (box.isEmpty())
            return -1;
        // The old text in the condition protects a password changed since the read: such a row is
        // left alone and not counted. It relies on open() having returned clear text unchanged.
        QSqlQuery &q = m_conn.query();
        q.prepare(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ? AND Password = ?"));
        q.addBindValue(box);
        q.addBindValue(d->ID);
        q.addBindValue(d->Password);
        if (!execLogged(q, lcModel))
            return -1;
        m_clearPasswords.remove(d->ID);
        sealed += q.numRowsAffected() > 0 ? 1 : 0;
    }
    return sealed;
}
