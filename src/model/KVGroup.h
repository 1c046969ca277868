#pragma once

#include "KVModel_Base.h"

#include <QList>

class KVGroupChannel;
class KVGroupDevice;

// A group of the device tree: one row of TGroup; it owns its group devices.
class KVGroup : public KVModel_Base
{
    Q_OBJECT
public:
    explicit KVGroup(QObject *parent = nullptr);
    KVGroup(const QString &name, quint16 orderNum, QObject *parent = nullptr);
    // Copies ID and Name only; used by trees that mirror the group tree.
    KVGroup(const KVGroup *other, QObject *parent);
    ~KVGroup() override;

    bool setCheckState(int state) override;

    QList<KVGroupDevice *> &groupDevices() { return m_groupDevices; }
    const QList<KVGroupDevice *> &groupDevices() const { return m_groupDevices; }
    KVGroupDevice *groupDeviceAt(int row) const;
    // The group device that shows the registered device in this group, or null.
    KVGroupDevice *groupDeviceOf(qint64 deviceId) const;
    // Reads the group's devices and their channels. False, with the database's message, when a
    // read failed: the group then holds what was read, and contentsRead() stays false.
    bool loadGroupDevices(QString *error = nullptr);
    // Whether the group and every device of it were read whole; one that was not takes no new
    // devices (a device read as absent would be added twice).
    bool contentsRead() const;
    // Reads what a read in part left out: the devices when their list was not read, else the
    // channels of each device whose channels were not. Nothing read before is replaced; the
    // channels read now are appended to `added`. False, with the database's message, when a
    // read failed again.
    bool readMissing(QList<KVGroupChannel *> *added, QString *error);
    bool removeGroupDeviceAt(int row);
    bool removeGroupDevice(KVGroupDevice *groupDevice);
    int findDuplicate(const KVGroupDevice *groupDevice, int mode) const;
    void sortGroupDevices();

    // Wires a group device's signals to this group, as loading does.
    void connectGroupDevice(KVGroupDevice *groupDevice, bool withCheckState = true);

    qint64 ID = 0;
    QString Name;
    quint16 OrderNum = 0;
    qint32 m_recordCheckState = 0;
    QList<KVGroupDevice *> m_groupDevices;

signals:
    void checkStateChange();
    void dostroyDev(KVGroupDevice *groupDevice);

private:
    bool m_devicesRead = true;

private slots:
    void destroyedResponse(QObject *node);
    void checkStateChangeResponse();
};
