#pragma once

// The simulated recorders the playback tests search and download from: each one both in the
// fleet and in the registry, its four channels bound in the groups model.

#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSimFleet.h"
#include "ModelTestEnv.h"

#include <QList>
#include <QString>

// A four-channel recorder in the fleet whose catalogue holds only the segments a test adds.
inline void addBareRecorder(const QString &name, quint16 port, const QString &mac)
{
    KVSimDevice d = KVSimDevice::build(KVSimDevice::Dvr4, name, QStringLiteral("127.0.0.1"),
                                       port, mac);
    KVSimRecordCatalogue catalogue;
    catalogue.segmentsPerDay = 0;
    d.recordings = catalogue;
    KVSimFleet::instance()->addDevice(d);
}

// The recorder's rows in the registry, under `group` at `order`, its channels named
// "<channelPrefix> <n>"; the caller owns the returned device.
inline KVDevice *insertPlaybackDevice(const QString &name, quint16 port, qint64 group,
                                      int order, const QString &channelPrefix)
{
    auto *device = new KVDevice;
    device->Name = name;
    device->Address = QStringLiteral("127.0.0.1");
    device->Port = port;
    device->User = QStringLiteral("admin");
    device->Password = QStringLiteral("admin123");
    device->ChannelNum = 4;
    device->ID = ModelTestEnv::insertRow(
        "INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
        "VALUES (?, '127.0.0.1', ?, 'admin', 'admin123', 4)",
        {name, port});
    const qint64 gd = ModelTestEnv::insertRow(
        "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, ?)",
        {name, device->ID, group, order});
    for (int n = 0; n < 4; ++n) {
        ModelTestEnv::insertRow("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                "OrderNum) VALUES (?, ?, ?, ?)",
                                {QStringLiteral("%1 %2").arg(channelPrefix).arg(n), gd, n, n});
    }
    return device;
}

// The model reads the registry rows but not the live devices: hand each group device and its
// channels the device whose registry row it names.
inline void bindPlaybackDevices(KVGroupsModel *model, const QList<KVDevice *> &devices)
{
    for (KVGroupDevice *g : model->groups().at(0)->groupDevices()) {
        for (KVDevice *d : devices) {
            if (d->ID != g->DeviceID)
                continue;
            g->setDevice(d);
            for (KVGroupChannel *ch : g->groupChannels())
                ch->m_device = d;
        }
    }
}
