#include "DevicesTestEnv.h"

#include "KVGroupChannel.h"
#include "KVVirtualChannel.h"
#include "LanguageTable.h"
#include "Widget_ChangePwd.h"
#include "Widget_ConfirmBox.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Item_TitleBar.h"
#include "Widget_Device_Items.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
KVDevice *plainDevice(DevicesTestEnv &env, const QString &name, const QString &address,
                      int channels = 4)
{
    auto *d = new KVDevice;
    d->Name = name;
    d->Address = address;
    d->Port = 7070;
    d->ChannelNum = quint32(channels);
    if (env.devices()->addDevice(d, false) != 0) {
        delete d;
        return nullptr;
    }
    return d;
}

KVDevice *virtualDevice(DevicesTestEnv &env, const QString &name,
                        const QList<QPair<KVDevice *, int>> &sources)
{
    auto *v = new KVDevice;
    v->Name = name;
    v->IsVirtualDevice = true;
    quint64 mask = 0;
    for (const auto &s : sources)
        v->addVirtualChannel(s.first, s.second, mask);
    if (env.devices()->addDevice(v, false) != 0) {
        delete v;
        return nullptr;
    }
    return v;
}

QStringList listedNames(const Widget_Device_Items &list)
{
    QStringList names;
    for (const Widget_Device_Item *item : list.items())
        names << (item->device() ? item->device()->Name : QString("<detached>"));
    return names;
}

// The host's part: the devices model's removal notices reach the list.
void forwardRemovals(DevicesTestEnv &env, Widget_Device_Items *list)
{
    QObject::connect(env.devices(), &KVDevicesModel::refresh, list,
                     [list](const QList<KVDevice *> &devices, int code) {
                         if (code == -3)
                             list->removeDevices(devices);
                     });
}

} // namespace

class TestDeviceItems : public QObject
{
    Q_OBJECT

private slots:
    void channelIconsFollowTheStatusRecords()
    {
        DevicesTestEnv env;
        const QString name = "Campus NVR";
        env.addSim(KVSimDevice::Nvr32, name, "192.168.77.61");
        for (int ch = 0; ch < 32; ++ch)
            env.fleet->setChannelState(name, ch, ch == 0 || ch == 2 ? 2 : 0);
        KVDevice *nvr = env.registerDevice(name, "192.168.77.61");
        QTRY_COMPARE(nvr->status(), int(KVDevice::LoggedIn));
        QTRY_COMPARE(nvr->channelState(2), 2);

        Widget_Device_Items list;
        list.addDevice(nvr);
        Widget_Device_Item *item = list.items().first();
        const QStringList icons = item->channelIconNames();
        QCOMPARE(icons.size(), int(nvr->ChannelNum));
        QCOMPARE(icons.mid(0, 32).count("channel"), 2);
        QCOMPARE(icons.at(0), QString("channel"));
        QCOMPARE(icons.at(1), QString("channel-disconnect"));
        QCOMPARE(icons.at(2), QString("channel"));
        QCOMPARE(item->titleBar()->stateIconName(), QString("device"));
        QListWidget *channels = item->channelList();
        QCOMPARE(channels->item(0)->text(), getText(1489) + "1");
        QVERIFY(nvr->hasZeroChannel());
        QCOMPARE(channels->item(channels->count() - 1)->text(), getText(1489) + "0");
        QCOMPARE(item->titleBar()->nameLabel()->text(),
                 QString("%1(%2)").arg(name).arg(nvr->ChannelNum));
    }

    void expandingSelectingAndCurrentChannel()
    {
        DevicesTestEnv env;
        KVDevice *a = plainDevice(env, "A", "10.9.9.1", 4);
        KVDevice *b = plainDevice(env, "B", "10.9.9.2", 2);
        Widget_Device_Items list;
        list.addDevices({a, b});
        Widget_Device_Item *first = list.items().at(0);
        Widget_Device_Item *second = list.items().at(1);
        QVERIFY(!first->isExpanded());
        const int collapsed = first->height();
        first->showDevice();
        QVERIFY(first->isExpanded());
        QCOMPARE(first->height(), collapsed + 4 * 20);
        first->showDevice();
        QCOMPARE(first->height(), collapsed);
        QVERIFY(first->titleBar()->stateIconName().startsWith("device-"));

        list.selectDevice(a);
        QCOMPARE(list.currentItem(), first);
        QVERIFY(first->titleBar()->isSelectedLook());
        first->channelList()->setCurrentRow(1);
        std::unique_ptr<KVGroupChannel> channel(first->currentChannel());
        QCOMPARE(int(channel->NO), 1);
        QCOMPARE(channel->m_device, a);

        // A click on another device's channel moves the current item there.
        second->channelList()->setCurrentRow(0);
        emit second->channelList()->itemClicked(second->channelList()->item(0));
        QCOMPARE(list.currentItem(), second);
        QVERIFY(!first->titleBar()->isSelectedLook());
        QVERIFY(!first->currentChannel());

        // A channel count that changes while collapsed keeps the item collapsed.
        a->ChannelNum = 6;
        first->refreshItem();
        QCOMPARE(first->channelList()->count(), 6);
        QVERIFY(!first->isExpanded());
        QCOMPARE(first->height(), collapsed);
    }

    void sortingByCharacterCode()
    {
        DevicesTestEnv env;
        KVDevice *b = plainDevice(env, "b", "10.9.9.1");
        KVDevice *upper = plainDevice(env, "A", "10.9.9.2");
        KVDevice *lower = plainDevice(env, "a", "10.9.9.3");
        Widget_Device_Items list;
        list.addDevices({b, upper, lower});
        list.selectDevice(b);
        list.sortByName();
        QCOMPARE(listedNames(list), QStringList({"A", "a", "b"}));
        QVERIFY(!list.currentItem());
        QCOMPARE(list.deviceIds(), QList<qint64>({upper->ID, lower->ID, b->ID}));
    }

    void deletingAnItemsDeviceTakesItsVirtualDevices()
    {
        DevicesTestEnv env;
        KVDevice *a = plainDevice(env, "A", "10.9.9.1", 2);
        KVDevice *b = plainDevice(env, "B", "10.9.9.2", 2);
        KVDevice *onlyA = virtualDevice(env, "V", {{a, -1}});
        KVDevice *mixed = virtualDevice(env, "W", {{a, 0}, {b, 1}});
        QVERIFY(onlyA && mixed);
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TVirtualChannel"), 4);
        const qint64 onlyAId = onlyA->ID;

        Widget_Device_Items list;
        forwardRemovals(env, &list);
        list.addDevices(env.devices()->devices());
        QCOMPARE(listedNames(list), QStringList({"A", "B", "V", "W"}));
        QCOMPARE(list.items().at(3)->channelList()->item(0)->text(),
                 getText(1489) + "(A_1)");

        QPointer<Widget_Device_Item> itemA = list.items().first();
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(979));
            contentOf<Widget_ConfirmBox>(frame)->yesButton()->click();
        });
        itemA->titleBar()->deleteButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!itemA);
        QCOMPARE(listedNames(list), QStringList({"B", "W"}));
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TDevice"), 2);
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TDevice WHERE ID = %1").arg(onlyAId)), 0);
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TVirtualChannel "
                                   "WHERE VirtualDeviceID = %1")
                               .arg(onlyAId)),
                 0);
        QCOMPARE(int(mixed->ChannelNum), 1);
        QCOMPARE(list.items().at(1)->channelList()->count(), 1);
        QCOMPARE(list.items().at(1)->channelList()->item(0)->text(), getText(1489) + "(B_2)");
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TVirtualChannel"), 1);

        // Removed elsewhere: the notice names a deleted device; its item goes by its ID.
        env.devices()->removeDevices({b}, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(listedNames(list), QStringList());
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TDevice"), 0);
    }

    void aLongListGrowsFromTheEventLoop()
    {
        DevicesTestEnv env;
        QList<KVDevice *> devices;
        for (int k = 0; k < 100; ++k)
            devices << plainDevice(env, QString("D%1").arg(k, 3, 10, QChar('0')),
                                   QString("10.9.%1.%2").arg(k / 200).arg(k % 200 + 1), 2);
        KVDevice *source = devices.first();
        KVDevice *gone = virtualDevice(env, "V", {{source, -1}});
        KVDevice *kept = virtualDevice(env, "W", {{devices.at(1), 0}});
        QVERIFY(gone && kept);
        Widget_Device_Items list;
        forwardRemovals(env, &list);
        list.addDevices(env.devices()->devices());
        // The first screenful is there at once; the others wait for the event loop.
        QVERIFY(!list.madeItems().isEmpty());
        QVERIFY(list.waitingCount() > 0);
        QVERIFY(list.isWaiting(gone));
        QCOMPARE(list.madeItems().size() + list.waitingCount(), 102);

        // Removed elsewhere while its virtual device waits: the virtual device that lost every
        // channel goes as a made item's would, the one with another source stays.
        env.devices()->removeDevices({source}, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!env.devices()->devices().contains(gone));
        QVERIFY(env.devices()->devices().contains(kept));
        QStringList expected;
        for (int k = 1; k < 100; ++k)
            expected << devices.at(k)->Name;
        expected << "W";
        QTRY_COMPARE(list.waitingCount(), 0);
        QCOMPARE(listedNames(list), expected);
        QCOMPARE(list.deviceIds().size(), 100);
    }

    void remoteConfigurationAsksForThePasswordFirst()
    {
        DevicesTestEnv env;
        QList<KVDevice *> opened;
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig,
                               [&opened](KVDevice *d, QWidget *) { opened << d; });
        env.addSim(KVSimDevice::Dvr4, "Gate", "192.168.77.41");
        KVDevice *gate = env.registerDevice("Gate", "192.168.77.41");
        KVDevice *down = plainDevice(env, "Down", "10.9.9.1");
        QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
        Widget_Device_Items list;
        list.addDevices({gate, down});
        Widget_Device_Item *item = list.items().first();
        QVERIFY(item->titleBar()->controlButton()->isEnabled());
        QVERIFY(!list.items().at(1)->titleBar()->controlButton()->isEnabled());

        gate->m_needChangePassword = 1;
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(985));
            contentOf<Widget_ChangePwd>(frame)->cancelButton()->click();
        });
        item->titleBar()->controlButton()->click();
        QCOMPARE(env.lastToast(), getText(987));
        QVERIFY(opened.isEmpty());

        gate->m_needChangePassword = 0;
        item->titleBar()->controlButton()->click();
        QCOMPARE(opened, QList<KVDevice *>{gate});

        QMetaObject::invokeMethod(list.items().at(1), "deviceRemoteConfig");
        QCOMPARE(env.lastToast(), getText(984));
    }
};

DEVICES_TEST_MAIN(TestDeviceItems)
#include "tst_deviceitems.moc"
