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
            if (!QTest::qWaitFor([d]() { return d->status() == KVDevice::LoggedIn; }, kTestWaitMs))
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

    // What an operator deletes under a window, as the rows of a data table.
    enum Removal { DeviceDeleted, GroupDeviceDeleted, GroupDeleted };
    static void removalRows()
    {
        QTest::addColumn<int>("removal");
        QTest::newRow("device deleted from the device list") << int(DeviceDeleted);
        QTest::newRow("device deleted from a group tree") << int(GroupDeviceDeleted);
        QTest::newRow("its group deleted from a tree") << int(GroupDeleted);
    }
    // Only the first removal ends the device's registration (and its session).
    static bool removesDevice(int removal) { return removal == DeviceDeleted; }
    // The removal of a row on the first group device of the first group of these models.
    static bool remove(int removal, KVDevicesModel &devices, KVGroupsModel &groups)
    {
        KVGroup *group = groups.groups().value(0);
        KVGroupDevice *gd = group ? group->groupDevices().value(0) : nullptr;
        if (!gd)
            return false;
        switch (removal) {
        case DeviceDeleted:
            devices.removeDevices({gd->device()}, true);
            return true;
        case GroupDeviceDeleted:
            return groups.removeItem(groups.indexOfGroupDevice(gd)) == 0;
        default:
            return groups.removeItem(groups.indexOfGroup(group)) == 0;
        }
    }
    bool remove(int removal)
    {
        if (removesDevice(removal))
            list.removeFirst();
        return remove(removal, devices, groups);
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
