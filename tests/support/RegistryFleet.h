#pragma once

#include "RegistryTestEnv.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSimFleet.h"
#include "QKVAdapter.h"

#include <QtTest>

// Simulated devices registered, placed in group "G" of the tree and logged in: the registry as
// the windows that hold a device or a channel see it, with the removals an operator makes.
struct RegistryFleet
{
    struct Spec
    {
        KVSimDevice::Model model;
        QString name;
        quint16 port;
    };

    ~RegistryFleet() { QKVAdapterRelease(); }

    // The fleet holds only these devices; each is registered and added to the group.
    void addDevices(const QList<Spec> &specs)
    {
        fleet->clearDevices();
        int mac = 0x10;
        for (const Spec &s : specs)
            fleet->addDevice(KVSimDevice::build(
                s.model, s.name, QStringLiteral("127.0.0.1"), s.port,
                QStringLiteral("00:1A:7E:00:0A:%1").arg(mac++, 2, 16, QLatin1Char('0'))));
        fleet->resetControls();
        fleet->setLoginDelay(1);
        QKVAdapterInit();
        groups.addGroup(QStringLiteral("G"));
        for (const Spec &s : specs) {
            auto *d = new KVDevice;
            d->Name = s.name;
            d->Address = QStringLiteral("127.0.0.1");
            d->Port = s.port;
            d->User = QStringLiteral("admin");
            d->Password = QStringLiteral("admin123");
            d->ChannelNum = fleet->device(s.name).channels.size();
            devices.addDevice(d, false);
            groups.addDeviceAtIndex(d, groups.index(0, 0));
            list.append(d);
        }
    }

    bool loggedIn()
    {
        for (KVDevice *d : std::as_const(list)) {
            if (!QTest::qWaitFor([d]() { return d->status() == KVDevice::LoggedIn; }, 10000))
                return false;
        }
        return true;
    }

    KVGroupDevice *groupDevice(int i = 0) const
    {
        return groups.groups().at(0)->groupDevices().at(i);
    }
    KVGroupChannel *channel(int no, int device = 0) const
    {
        return groupDevice(device)->groupChannels().at(no);
    }

    // Deleted from the device list: its group devices and channels go with it.
    void removeDevice(int i = 0) { devices.removeDevices({list.takeAt(i)}, true); }
    // Deleted from a group tree: the device stays registered and logged in.
    bool removeGroup() { return groups.removeItem(groups.index(0, 0)) == 0; }
    // The first device, or the group, as a row of removalRows() says.
    bool remove(bool wholeDevice)
    {
        if (!wholeDevice)
            return removeGroup();
        removeDevice();
        return true;
    }
    // The two removals as the rows of a data table.
    static void removalRows()
    {
        QTest::addColumn<bool>("wholeDevice");
        QTest::newRow("device deleted from the device list") << true;
        QTest::newRow("its group deleted from a tree") << false;
    }

    int calls(const QString &op) const { return int(fleet->calls(op).size()); }
    QString lastArgs(const QString &op) const
    {
        const auto c = fleet->calls(op);
        return c.isEmpty() ? QString() : c.last().arguments;
    }

    RegistryTestEnv env;
    KVSimFleet *fleet = KVSimFleet::instance();
    DevMsgDistributor distributor;
    KVDevicesModel devices;
    KVGroupsModel groups;
    QList<KVDevice *> list;
};
