#pragma once

#include "KVDevice.h"
#include "KVReadRetry.h"
#include "KvTableModel.h"

#include <QIcon>
#include <QList>
#include <QModelIndexList>

class KVDeviceTable;
class KVVirtualChannel;

// The registry of devices: one KVDevice per row, owned here, loaded from TDevice at start with
// every session started. Additions, changes and removals made here reach the group tree, the
// rights of the logged-in user, the alarm model, the local recorder and the operation log.
class KVDevicesModel : public KvTableModel
{
    Q_OBJECT
public:
    explicit KVDevicesModel(QObject *parent = nullptr);
    ~KVDevicesModel() override;

    // The live instance (one exists at a time).
    static KVDevicesModel *current();
    // Deletes devices a model owns, last first, and empties the list.
    static void deleteDevices(QList<KVDevice *> &devices);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void reload();
    void startAllSessions();

    KVDevice *deviceAt(int row) const;
    KVDevice *deviceById(qint64 id) const;
    KVDevice *deviceByHandle(void *handle) const;
    QList<KVDevice *> devices() const { return m_devices; }

    bool isDuplicate(const KVDevice *device, bool byName) const;
    bool isNameOrDeviceIdTaken(qint64 id, const QString &text, bool byName) const;
    bool isAddressTaken(qint64 id, const QString &address, quint16 port) const;

    int addDevice(KVDevice *device, bool notify);
    // The model takes those it registers, which `added` (when given) receives too; the others
    // stay the caller's.
    int addDevices(const QList<KVDevice *> &devices, QList<KVDevice *> *added = nullptr);
    void modifyDevice(KVDevice *edited);
    void removeDevices(const QList<KVDevice *> &devices, bool notify);
    void deleteDevicesAtIndexes(const QModelIndexList &indexes);
    bool removeVirtualChannel(KVDevice *virtualDevice, KVVirtualChannel *channel);
    void updateDeviceRow(KVDevice *device);

    // A device whose session the device itself ended (code 106) stays down until the operator
    // logs it in again; the device tree's and the device list's menus offer it through these.
    static bool canLoginAgain(const KVDevice *device);
    bool loginAgain(KVDevice *device);

public slots:
    void updateChannelNumRes(int channelNum);

signals:
    void refresh(QList<KVDevice *> devices, int code);
    void modifyDev();

private:
    void retranslate();
    void deleteAllDevices();
    // `table` writes the row; a batch hands every device to the same one.
    bool insertDevice(KVDevice *device, KVDeviceTable &table);
    // Everything that lets go of a device before its row goes; false when its row stays.
    bool removeOne(KVDevice *device, bool complete);
    void destroyRow(KVDevice *device);
    // Virtual devices lose the channels a removed device served, rows and tree nodes included.
    void dropVirtualChannelsOf(KVDevice *source);
    // Runs on the asking thread: the whole table, or an empty hand-over with `error` set.
    KVReadRetry::HandOver readAgain(QString *error);
    // On this model's thread: the devices of a whole read that are not listed yet come in.
    void takeReadAgain(QList<KVDevice *> &read);

    QList<KVDevice *> m_devices;
    QIcon m_iconOnline;
    QIcon m_iconOffline;
    QIcon m_iconLogout;
    // While a device is being added, its own session start announces no change: the addition
    // announces it once.
    bool m_inserting = false;
    // Devices not read at start (another program held the database) are read again by a
    // KVReadRetry, asked from the recorder's tick off the GUI thread; they come in here, and
    // their sessions start, once a read got the table whole. Nothing is written meanwhile.
    KVReadRetry m_retry;
};
