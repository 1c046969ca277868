#pragma once

#include "KVDevice.h"
#include "KvTableModel.h"

#include <QIcon>
#include <QList>
#include <QModelIndexList>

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
    int addDevices(const QList<KVDevice *> &devices);
    void modifyDevice(KVDevice *edited);
    void removeDevices(const QList<KVDevice *> &devices, bool notify);
    void deleteDevicesAtIndexes(const QModelIndexList &indexes);
    bool removeVirtualChannel(KVDevice *virtualDevice, KVVirtualChannel *channel);
    void updateDeviceRow(KVDevice *device);

public slots:
    void updateChannelNumRes(int channelNum);

signals:
    void refresh(QList<KVDevice *> devices, int code);
    void modifyDev();

private:
    void retranslate();
    void deleteAllDevices();
    bool insertDevice(KVDevice *device);
    // Everything that lets go of a device before its row goes; false when its row stays.
    bool removeOne(KVDevice *device, bool complete);
    void destroyRow(KVDevice *device);

    QList<KVDevice *> m_devices;
    QIcon m_iconOnline;
    QIcon m_iconOffline;
    QIcon m_iconLogout;
};
