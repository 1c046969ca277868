/*
 * Tests of what has to go, and what has to stay, when registry devices and channels change: a
 * source removed, a channel count reduced, tables unreadable at start, a login ended or refused, a
 * password key damaged or carried over by a backup. The database cases build a RegistryTestEnv
 * first and then the models over it, so locals are destroyed in the opposite order and the models
 * go before their database. Cases that need logins put a FleetScope before the models and wait
 * with QTRY macros, since logins complete in the event loop. Results are compared in memory, in
 * table rows and in what LeaveProbe or the notices recorded, because a removal can succeed in one
 * of these and be missed in another.
 */
#include "DatabaseFaults.h"
#include "RegistryTestEnv.h"

#include "BackupRestore.h"
#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVSdkEvent.h"
#include "KVSecretBox.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "KVVirtualChannel.h"
#include "QKVAdapter.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// What the tree tells the recorder, the alarm model and the E-map about channels that leave.
class LeaveProbe : public KVRecorderService, public KVAlarmService, public KVMapService
{
public:
    // Empty overrides exist only to make the three interfaces complete. Of the calls received,
    // just stopChannelAndClear, stopChannelLinkage and channelRemoved are recorded, one list each,
    // so a case can tell which service was told about a channel.
    void reportDeviceLoggedIn(KVDevice *) override {}
    void stopDeviceLoginFailed(KVDevice *) override {}
    void stopChannel(KVGroupChannel *) override {}
    // The ID is stored and not the pointer, because the channel may be gone by the time the case
    // looks at the list.
    void stopChannelAndClear(KVGroupChannel *ch) override { cleared << ch->ID; }
    void reportStatus(KVGroupChannel *, int) override {}
    void stopDeviceRecords(KVDevice *) override {}
    void dropDeviceRecords(KVDevice *) override {}
    void stopLinkedDeviceRecords(qint64) override {}
    void deleteStrategies() override {}
    void addAlarm(KVGroupDevice *, const void *, int) override {}
    void stopDeviceLinkage(KVDevice *) override {}
    void stopSourceDeviceLinkage(qint64) override {}
    void stopChannelLinkage(KVGroupChannel *ch) override { linkageStopped << ch->ID; }
    void channelRemoved(qint64 id) override { mapped << id; }

    // Kept apart from construction so that a case can register the probe as the map alone and
    // still see the removals that waited for it.
    void install()
    {
        KVTreeServices::setRecorder(this);
        KVTreeServices::setAlarms(this);
        KVTreeServices::setMap(this);
        // Must come after setMap, which hands over the waiting removals at once. Cleared earlier,
        // the list would start with IDs from other cases and the exact size comparison on mapped
        // would fail.
        mapped.clear(); // removals recorded by earlier cases
    }
    // The services are static and keep plain pointers, so they are reset before the probe's memory
    // goes. A probe declared after the models is destroyed before them, and their teardown is not
    // reported to it.
    ~LeaveProbe() override
    {
        KVTreeServices::setRecorder(nullptr);
        KVTreeServices::setAlarms(nullptr);
        KVTreeServices::setMap(nullptr);
    }
    QList<qint64> cleared;
    QList<qint64> linkageStopped;
    QList<qint64> mapped;
};

// Builds a device in memory only. Its ID is not set here; cases read it after addDevice has stored
// the device. The channel count is the operator's claim, which a login may correct later.
static KVDevice *offlineDevice(const QString &name, const QString &address, quint16 port,
                               quint32 channels)
{
    auto *d = new KVDevice;
    d->Name = name;
    d->Address = address;
    d->Port = port;
    d->ChannelNum = channels;
    d->User = QStringLiteral("admin");
    d->Password = QStringLiteral("admin123");
    return d;
}

// Keeps the order of the group device's list, so comparing the result checks the order of the
// channels as well as their numbers.
static QList<int> channelNumbers(const KVGroupDevice *gd)
{
    QList<int> nos;
    for (const KVGroupChannel *ch : gd->groupChannels())
        nos << ch->NO;
    return nos;
}

// Adds up one count per ID: four channels with one row each give 4. An empty list gives 0 without
// a query, so a caller expecting 0 should know that its list has entries. An ID listed twice is
// counted twice.
static int rowsNaming(const QString &table, const QString &column, const QList<qint64> &ids)
{
    int n = 0;
    for (qint64 id : ids)
        n += RegistryTestEnv::scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                         .arg(table, column)
                                         .arg(id))
                 .toInt();
    return n;
}

// A fleet of its own for one case: the adapter started over it, released at the end.
struct FleetScope
{
    // The fleet is one shared instance, so devices, controls and journal from an earlier case are
    // cleared here. The adapter is released first, so that it is not running while its devices are
    // replaced, and started last, when the fleet is complete. The short delays let logins and
    // retries finish well within the QTRY timeouts.
    explicit FleetScope(const QList<KVSimDevice> &devices)
    {
        KVSimFleet *fleet = KVSimFleet::instance();
        QKVAdapterRelease();
        fleet->clearDevices();
        for (const KVSimDevice &d : devices)
            fleet->addDevice(d);
        fleet->resetControls();
        fleet->clearJournal();
        fleet->setLoginDelay(1);
        fleet->setRetryInterval(40);
        fleet->setReplyDelay(1);
        QKVAdapterInit();
    }
    // Declared before the models in each case that uses it, the scope ends after them, so devices
    // are destroyed while the adapter is still running.
    ~FleetScope() { QKVAdapterRelease(); }
    KVSimFleet *operator->() const { return KVSimFleet::instance(); }
};

// The last two digits of the port become the last part of the hardware address, padded to two
// places: port 7311 gives "11", and 7305 would give "05". Ports in one fleet should therefore
// differ in these digits, as 7351 and 7352 do.
static KVSimDevice simDevice(KVSimDevice::Model model, const QString &name, quint16 port)
{
    return KVSimDevice::build(model, name, QStringLiteral("127.0.0.1"), port,
                              QStringLiteral("00:1A:7E:00:09:%1").arg(port % 100, 2, 10,
                                                                       QLatin1Char('0')));
}

class TestRegistryMends : public QObject
{
    Q_OBJECT

private slots:
    // Both ways of removing a device must clean up alike, so the same case runs once through each.
    void removedSourceTakesItsVirtualChannels_data()
    {
        QTest::addColumn<bool>("byRowDelete");
        QTest::newRow("removeDevices") << false;
        QTest::newRow("deleteDevicesAtIndexes") << true;
    }

    void removedSourceTakesItsVirtualChannels()
    {
        QFETCH(bool, byRowDelete);
        RegistryTestEnv env;
        KVDevicesModel devices;
        KVGroupsModel groups;
        DevMsgDistributor distributor;
        LeaveProbe probe;
        probe.install();
        KVDevice *a = offlineDevice("A", "10.0.0.1", 80, 2);
        KVDevice *b = offlineDevice("B", "10.0.0.2", 80, 2);
        for (KVDevice *d : {a, b}) {
            d->setHasZeroChannel(false);
            QCOMPARE(devices.addDevice(d, false), 0);
        }
        auto *v = new KVDevice;
        v->Name = "Mix";
        v->IsVirtualDevice = true;
        // The counter is passed as a variable and put back to 0 before each further call, so that
        // no call starts from what the one before left in it.
        quint64 used = 0;
        // A's channels are put on both sides of B's: the order is A1, B0, A0. Removal then has to
        // take the first and the last entry and move the middle one up, which a loop that skips an
        // entry after deleting would get wrong.
        QCOMPARE(v->addVirtualChannel(a, 1, used), 1);
        used = 0;
        QCOMPARE(v->addVirtualChannel(b, 0, used), 1);
        used = 0;
        QCOMPARE(v->addVirtualChannel(a, 0, used), 1);
        QCOMPARE(devices.addDevice(v, false), 0);
        groups.addGroup("G1");
        groups.addGroup("G2");
        // The sources sit in the first group and the virtual device in the second, so the removal
        // must reach a group that does not hold the removed device itself.
        groups.addDeviceAtIndex(a, groups.index(0, 0));
        groups.addDeviceAtIndex(b, groups.index(0, 0));
        QCOMPARE(groups.addDeviceAtIndex(v, groups.index(1, 0)), 1);
        KVGroupDevice *vgd = groups.groups().at(1)->groupDevices().at(0);
        QCOMPARE(vgd->groupChannels().size(), 3);
        // The recorder's strategy holds every channel of the virtual device.
        KVLocalRecordStrategy strategy;
        for (KVGroupChannel *ch : vgd->groupChannels()) {
            // Both ends of the link are set by hand: the strategy lists the channel and the
            // channel points to the strategy. A removal that forgot the strategy's list would
            // leave pointers to deleted channels in it.
            strategy.addChannel(ch);
            ch->m_recordStrategy = &strategy;
        }
        // A's ID and those of its two channels, at positions 0 and 2, are copied now, since the
        // objects cannot be asked after the removal.
        const qint64 aId = a->ID;
        const QList<qint64> fromA{vgd->groupChannels().at(0)->ID, vgd->groupChannels().at(2)->ID};

        if (byRowDelete)
            devices.deleteDevicesAtIndexes({devices.index(0, 0)});
        else
            devices.removeDevices({a}, true);
        // Rows 0 to 2 were A, B and the virtual device. Only A goes: losing some of its channels
        // does not remove the virtual device.
        QCOMPARE(devices.rowCount(), 2);

        // The virtual device keeps only B's channel, in memory and in its rows.
        QCOMPARE(v->virtualChannels().size(), 1);
        QCOMPARE(v->virtualChannels().at(0)->realDevice(), b);
        QCOMPARE(v->ChannelNum, 1u);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT ChannelNum FROM TDevice WHERE ID = %1").arg(v->ID)).toInt(),
                 1);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT COUNT(*) FROM TVirtualChannel WHERE RealDeviceID = %1")
                         .arg(aId)).toInt(),
                 0);
        // B's channel was stored as the second of three, and its row number has to close up to 0
        // with the list in memory.
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT RowNo FROM TVirtualChannel WHERE VirtualDeviceID = %1")
                         .arg(v->ID)).toInt(),
                 0);
        QCOMPARE(vgd->groupChannels().size(), 1);
        // A channel of the virtual device points to its real source, not to the virtual device it
        // is shown under.
        QCOMPARE(vgd->groupChannels().at(0)->m_device.data(), b);
        QCOMPARE(rowsNaming("TGroupChannel", "ID", fromA), 0);
        // Compares pointers, so the strategy must hold the very object that the tree still shows,
        // and nothing besides it.
        QCOMPARE(strategy.channels(), QList<KVGroupChannel *>{vgd->groupChannels().at(0)});
        for (qint64 id : fromA) {
            QVERIFY(probe.mapped.contains(id));
            QVERIFY(probe.cleared.contains(id));
        }

        // Events of the remaining source and a rename reach the virtual device's channels.
        b->setStatus(0);
        // The status is set on the source alone. It is the distributor that carries it on to the
        // virtual device built from that source.
        distributor.refreshTreeNodes(b);
        QCOMPARE(v->status(), 0);
        KVDevice edited;
        // The edit is made on a copy, so modifyDevice can still see the old name on the registered
        // device. Channel 0 is shown counted from 1, hence North_1.
        edited = *b;
        edited.Name = "North";
        devices.modifyDevice(&edited);
        QCOMPARE(vgd->groupChannels().at(0)->Name, QString("%1(North_1)").arg(getText(1489)));
    }

    void channelCountDropLeavesNothingNamingTheChannels()
    {
        RegistryTestEnv env(KVUser::Administrator);
        // The user row has to exist before channels are placed in groups, because the rights rows
        // counted below are written per user.
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'admin', '', 1)"));
        const qint64 alarmConfig = ModelTestEnv::insertRow(
            "INSERT INTO TAlarmConfigStrategy (Name) VALUES ('night')");
        const qint64 strategyId = ModelTestEnv::insertRow(
            "INSERT INTO TLocalRecordStrategy (Name) VALUES ('always')");
        FleetScope fleet({simDevice(KVSimDevice::Dvr4, "Shop", 7311)});
        DevMsgDistributor distributor;
        KVDevicesModel devices;
        KVGroupsModel groups;
        LeaveProbe probe;
        probe.install();
        KVDevice *shop = offlineDevice("Shop", "127.0.0.1", 7311, 4);
        QCOMPARE(devices.addDevice(shop, false), 0);
        QTRY_COMPARE(shop->status(), int(KVDevice::LoggedIn));
        groups.addGroup("G1");
        groups.addGroup("G2");
        // The same device is placed in two groups, giving two sets of group channels with IDs of
        // their own. The login has to prune both.
        groups.addDeviceAtIndex(shop, groups.index(0, 0));
        groups.addDeviceAtIndex(shop, groups.index(1, 0));
        KVLocalRecordStrategy strategy;
        strategy.ID = strategyId;
        QList<qint64> dropped;
        // Assigned in this session (not loaded as stored), so the saves write them.
        for (KVGroup *g : groups.groups()) {
            KVGroupDevice *gd = g->groupDevices().at(0);
            QCOMPARE(channelNumbers(gd), QList<int>({0, 1, 2, 3}));
            for (KVGroupChannel *ch : gd->groupChannels()) {
                ch->m_recordStrategy = &strategy;
                ch->IsChecked = true;
                strategy.addChannel(ch);
                ch->m_alarmConfigID = alarmConfig;
                // Channels 2 and 3 are the ones that a count of two leaves out. Over two groups
                // that makes four IDs.
                if (ch->NO >= 2)
                    dropped << ch->ID;
            }
        }
        QVERIFY(groups.saveRecordScheduleAssignments());
        QVERIFY(groups.saveAlarmConfigAssignments());
        // These counts prove that the rows existed: without them the later comparisons with 0
        // would pass even if nothing had ever been stored.
        QCOMPARE(rowsNaming("TChannelRight", "GroupChannelID", dropped), 4);
        QCOMPARE(rowsNaming("TLocalRecordSchedule", "ChannelID", dropped), 4);
        QCOMPARE(strategy.channels().size(), 8);

        // The device comes back from a restart with two channels: the login prunes the tree.
        QVERIFY(fleet->editDevice("Shop", [](KVSimDevice &d) { d.setChannelCount(2); }));
        // The device is edited before the connection drops, so the next login is the first to
        // report two channels. After code 103 the client retries by itself, so bringing the device
        // up is enough.
        fleet->deviceDown("Shop", 103);
        QTRY_COMPARE(shop->status(), int(KVDevice::Connecting));
        fleet->deviceUp("Shop");
        // Once the count is seen to be 2, the groups are compared without running the event loop
        // again. Count and tree must therefore change within the same handling of the login.
        QTRY_COMPARE(shop->ChannelNum, 2u);
        for (KVGroup *g : groups.groups())
            QCOMPARE(channelNumbers(g->groupDevices().at(0)), QList<int>({0, 1}));
        for (KVGroupChannel *ch : strategy.channels())
            QVERIFY(!dropped.contains(ch->ID));
        // Two channels in each of two groups remain of the eight.
        QCOMPARE(strategy.channels().size(), 4);
        QCOMPARE(rowsNaming("TGroupChannel", "ID", dropped), 0);
        QCOMPARE(rowsNaming("TLocalRecordSchedule", "ChannelID", dropped), 0);
        QCOMPARE(rowsNaming("TChannelAlarmStrategy", "ChannelID", dropped), 0);
        QCOMPARE(rowsNaming("TChannelRight", "GroupChannelID", dropped), 0);
        for (qint64 id : dropped) {
            QVERIFY(probe.mapped.contains(id));
            QVERIFY(probe.cleared.contains(id));
            QVERIFY(probe.linkageStopped.contains(id));
        }
        // Together with the contains checks above, the equal size shows that each dropped channel
        // was reported to the map once and that no other channel was.
        QCOMPARE(probe.mapped.size(), dropped.size());
        // The saved assignments still hold the channels that stayed.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TLocalRecordSchedule").toInt(), 4);
    }

    // A group whose devices' channels could not be read at start shows what was read and
    // takes no device: every channel of the stored device, read as absent, would be stored a
    // second time. The operator is told why, on screen.
    void unreadGroupTakesNoDevice()
    {
        RegistryTestEnv env;
        const qint64 device = ModelTestEnv::insertRow(
            "INSERT INTO TDevice (Name, Address, Port, ChannelNum) VALUES ('Shop', '10.0.0.7', "
            "8000, 4)");
        const qint64 group =
            ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)");
        const qint64 gd = ModelTestEnv::insertRow("INSERT INTO TGroupDevice (Name, DeviceID, "
                                                  "GroupID, OrderNum) VALUES ('Shop', ?, ?, 0)",
                                                  {device, group});
        for (int n = 0; n < 4; ++n)
            ModelTestEnv::insertRow("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                    "OrderNum) VALUES ('c', ?, ?, ?)",
                                    {gd, n, n});
        // The channels' read fails (as under another program's lock, but only for it).
        UnreadableTable unread(QStringLiteral("TGroupChannel"));
        QVERIFY(unread.moved());
        KVGroupsModel groups;
        // The table is readable again before the device is added. The refusal below thus rests on
        // what the group remembers of its failed read, not on a second failure.
        unread.back();
        QCOMPARE(groups.groups().size(), 1);
        QVERIFY(groups.groups().at(0)->groupDevices().at(0)->groupChannels().isEmpty());
        QVERIFY(!groups.groups().at(0)->contentsRead());
        // The text is compared up to its first placeholder, as the rest depends on the error.
        // value() gives an empty string when no toast came, so the check fails without reading
        // past the list.
        QVERIFY(env.toasts.value(0).startsWith(getText(4641).section("%1", 0, 0)));

        KVDevice shop;
        // Carrying the stored ID makes this the device that the group already has in its rows. If
        // it were accepted, the table would grow from 4 channels to 8.
        shop.ID = device;
        shop.Name = QStringLiteral("Shop");
        shop.ChannelNum = 4;
        QCOMPARE(groups.addDeviceAtIndex(&shop, groups.index(0, 0)), 0);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 4);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupDevice").toInt(), 1);
        QCOMPARE(env.toasts.value(1), getText(4642));
    }

    // A virtual device whose channels could not be read keeps the channel count it has stored
    // (a later save of the device would write 0 over it), and the operator is told.
    void unreadVirtualChannelsKeepTheStoredCount()
    {
        RegistryTestEnv env;
        const qint64 v = ModelTestEnv::insertRow("INSERT INTO TDevice (Name, ChannelNum, "
                                                 "IsVirtualDevice) VALUES ('V', 2, 1)");
        // The two rows agree with the stored count of 2, so only the failed read can make the list
        // and the count differ.
        for (int row = 0; row < 2; ++row)
            ModelTestEnv::insertRow("INSERT INTO TVirtualChannel (VirtualDeviceID, "
                                    "RealDeviceID, ChannelNo, RowNo) VALUES (?, 99, ?, ?)",
                                    {v, row, row});
        UnreadableTable unread(QStringLiteral("TVirtualChannel"));
        QVERIFY(unread.moved());
        KVDevicesModel devices;
        unread.back();
        QVERIFY(devices.deviceById(v));
        // The count comes from the device's own row and is not recomputed from the empty list.
        QCOMPARE(devices.deviceById(v)->ChannelNum, 2u);
        QVERIFY(devices.deviceById(v)->virtualChannels().isEmpty());
        QVERIFY(env.toasts.value(0).startsWith(getText(4648).section("%1", 0, 0)));
    }

    void mapRemovalsWaitForTheMap()
    {
        RegistryTestEnv env;
        KVTreeServices::setMap(nullptr);
        // Removals recorded by earlier cases may still be waiting, so the case checks for one more
        // than before and not for exactly one.
        const int before = KVTreeServices::recordedChannelRemovals().size();
        KVTreeServices::channelRemoved(4711);
        QCOMPARE(KVTreeServices::recordedChannelRemovals().size(), before + 1);
        LeaveProbe probe;
        // Registering the map delivers the waiting removals in the order they came, so the newest
        // is last. install() is not used here because it would clear the list under test.
        KVTreeServices::setMap(&probe);
        QCOMPARE(probe.mapped.last(), qint64(4711));
        QVERIFY(KVTreeServices::recordedChannelRemovals().isEmpty());
    }

    void offlineZeroChannelIsReconciledAtLogin_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<int>>("offline");
        QTest::addColumn<QList<int>>("online");
        QTest::addColumn<bool>("keepsChannel");
        const QList<int> four{0, 1, 2, 3};
        // Offline, the last of the stored channels is taken for the zero channel, number 200: a
        // count of 4 gives 0, 1, 2 and 200. This device turns out to have four ordinary channels,
        // so the entry with 200 becomes channel 3 and keeps its ID.
        QTest::newRow("count names the zero channel, device has none")
            << int(KVSimDevice::Dvr4) << 4 << QList<int>{0, 1, 2, 200} << four << true;
        // A count of 5 gives 0 to 3 and 200. All four ordinary channels are there already, so
        // nothing is left for the fifth to become and it is removed.
        QTest::newRow("count one above the device's")
            << int(KVSimDevice::Dvr4) << 5 << QList<int>{0, 1, 2, 3, 200} << four << false;
        QList<int> nvr;
        for (int i = 0; i < 32; ++i)
            nvr << i;
        nvr << 200;
        // 32 ordinary channels and the zero channel make 33, which the login confirms, so nothing
        // changes.
        QTest::newRow("device with a zero channel")
            << int(KVSimDevice::Nvr32) << 33 << nvr << nvr << true;
    }

    void offlineZeroChannelIsReconciledAtLogin()
    {
        QFETCH(int, model);
        QFETCH(int, stored);
        QFETCH(QList<int>, offline);
        QFETCH(QList<int>, online);
        QFETCH(bool, keepsChannel);
        RegistryTestEnv env(KVUser::Administrator);
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'admin', '', 1)"));
        FleetScope fleet({simDevice(KVSimDevice::Model(model), "Site", 7321)});
        // Refusing logins keeps the device offline while it is placed in the group, so the
        // channels are built from the stored count alone.
        fleet->refuseLogins("Site", 105);
        DevMsgDistributor distributor;
        KVDevicesModel devices;
        KVGroupsModel groups;
        KVDevice *site = offlineDevice("Site", "127.0.0.1", 7321, quint32(stored));
        QCOMPARE(devices.addDevice(site, false), 0);
        groups.addGroup("G");
        QCOMPARE(groups.addDeviceAtIndex(site, groups.index(0, 0)), 1);
        KVGroupDevice *gd = groups.groups().at(0)->groupDevices().at(0);
        QCOMPARE(channelNumbers(gd), offline);
        KVGroupChannel *last = gd->groupChannels().last();
        QCOMPARE(last->Name, getText(477).arg(0));
        // Taken before the login, which may delete this channel.
        const qint64 lastId = last->ID;

        // Code 0 ends the refusal, and the next retry, due after 40 ms, logs in without being
        // asked.
        fleet->refuseLogins("Site", 0);
        QTRY_COMPARE(site->status(), int(KVDevice::LoggedIn));
        QCOMPARE(channelNumbers(gd), online);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT COUNT(*) FROM TGroupChannel WHERE GroupDeviceID = %1")
                         .arg(gd->ID)).toInt(),
                 online.size());
        // The ID tells a renumbered channel from a replaced one. In the case with a count of 5 the
        // last entry is afterwards channel 3, which has its own ID, so this is false.
        const bool kept = gd->groupChannels().last()->ID == lastId;
        QCOMPARE(kept, keepsChannel);
        if (kept) {
            // The channel the operator placed keeps its rights; its number and name follow the
            // device.
            const int no = online.last();
            QCOMPARE(rowsNaming("TChannelRight", "GroupChannelID", {lastId}), 1);
            QCOMPARE(RegistryTestEnv::scalar(
                         QString("SELECT NO FROM TGroupChannel WHERE ID = %1").arg(lastId))
                         .toInt(),
                     no);
            // Ordinary channels are named counting from 1 and the zero channel with 0: number 3 is
            // shown as 4, number 200 as 0.
            QCOMPARE(gd->groupChannels().last()->Name,
                     getText(477).arg(no == 200 ? 0 : no + 1));
        }
    }

    void groupCheckAggregation_data()
    {
        // Each group device: channel count and checked channels; -1 checked marks a group
        // device emptied of its channels (which counts as checked).
        QTest::addColumn<QList<QPair<int, int>>>("groupDevices");
        // The values are those of Qt::CheckState: 0 unchecked, 1 partly checked, 2 checked.
        QTest::addColumn<int>("state");
        using L = QList<QPair<int, int>>;
        QTest::newRow("all checked") << L{{2, 2}, {3, 3}} << 2;
        QTest::newRow("one partly checked") << L{{2, 2}, {3, 1}} << 1;
        // The last group device is wholly unchecked here, so a group that copied the state of the
        // sender would end at 0 instead of 1.
        QTest::newRow("one of two checked") << L{{2, 2}, {3, 0}} << 1;
        QTest::newRow("none checked") << L{{2, 0}, {3, 0}} << 0;
        QTest::newRow("emptied and partly checked") << L{{0, -1}, {3, 1}} << 1;
        QTest::newRow("only partly checked") << L{{3, 2}} << 1;
    }

    void groupCheckAggregation()
    {
        using GroupDevices = QList<QPair<int, int>>;
        // The alias is needed because the comma inside the pair's type would be read as separating
        // the macro's arguments.
        QFETCH(GroupDevices, groupDevices);
        QFETCH(int, state);
        KVGroup group;
        for (const auto &[channels, checked] : groupDevices) {
            auto *gd = new KVGroupDevice(&group);
            group.groupDevices().append(gd);
            // Connected before any check state changes, here and for the channels below, so the
            // states pass upwards through the signals as the channels are checked.
            group.connectGroupDevice(gd);
            for (int i = 0; i < channels; ++i) {
                auto *ch = new KVGroupChannel(QString::number(i), quint16(i), 0, quint16(i), gd);
                gd->groupChannels().append(ch);
                gd->connectChannel(ch);
            }
            // With no channels there is nothing to derive a state from, so it is set directly. The
            // loop below does not run for -1.
            if (checked < 0)
                gd->setCheckState(Qt::Checked);
            for (int i = 0; i < checked; ++i)
                gd->groupChannels().at(i)->setCheckState(Qt::Checked);
        }
        // The last change of any group device decides the group's state.
        emit group.groupDevices().last()->checkStateChange();
        QCOMPARE(int(group.checkState()), state);
    }

    void sessionEndedDeviceLogsInAgainOnRequest()
    {
        RegistryTestEnv env;
        FleetScope fleet({simDevice(KVSimDevice::Dvr4, "Shop", 7331)});
        DevMsgDistributor distributor;
        KVDevicesModel devices;
        QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        KVDevice *shop = offlineDevice("Shop", "127.0.0.1", 7331, 4);
        QCOMPARE(devices.addDevice(shop, false), 0);
        QTRY_COMPARE(shop->status(), int(KVDevice::LoggedIn));
        // A request is refused while the device is logged in, and loginAgain itself refuses too,
        // not only the query.
        QVERIFY(!KVDevicesModel::canLoginAgain(shop));
        QVERIFY(!devices.loginAgain(shop));

        // Code 106 ends the session for good: unlike after 103, the client does not try again by
        // itself.
        fleet->deviceDown("Shop", 106);
        QTRY_VERIFY(KVDevicesModel::canLoginAgain(shop));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), "Shop" + getText(441));
        fleet->deviceUp("Shop");
        // At a retry interval of 40 ms, 100 ms would be time for two attempts. The status still
        // being Connecting shows that none succeeded.
        QTest::qWait(100);
        QCOMPARE(shop->status(), int(KVDevice::Connecting));

        QVERIFY(devices.loginAgain(shop));
        QTRY_COMPARE(shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(!KVDevicesModel::canLoginAgain(shop));
        // The first login and the requested one. An automatic attempt in between would have made
        // it three.
        QCOMPARE(fleet->calls("ConnectionStartEx").size(), 2);
    }

    void noLossNoticeBeforeTheFirstLoginAndOneAdditionSignal()
    {
        RegistryTestEnv env;
        FleetScope fleet({simDevice(KVSimDevice::Dvr4, "Shop", 7341)});
        fleet->refuseLogins("Shop", 2);
        DevMsgDistributor distributor;
        KVDevicesModel devices;
        QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
        QSignalSpy refresh(&devices, &KVDevicesModel::refresh);
        KVDevice *shop = offlineDevice("Shop", "127.0.0.1", 7341, 4);
        QCOMPARE(devices.addDevice(shop, true), 0);
        // The spy is read straight after addDevice, so the one signal has to be emitted during the
        // call.
        QCOMPARE(refresh.size(), 1);
        QTRY_VERIFY(fleet->calls("ConnectionStartEx").size() == 1);
        // The refusal is told once; a loss report before any login adds nothing, for nothing
        // was lost.
        QTRY_COMPARE(toasts.size(), 1);
        KVSdkEvent lost(KVSdkEvent::Connection, 103, shop);
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack. The wait that follows gives a delayed notice the time to appear.
        QCoreApplication::sendEvent(shop, &lost);
        QTest::qWait(100);
        QCOMPARE(toasts.size(), 1);

        fleet->refuseLogins("Shop", 0);
        QTRY_COMPARE(shop->status(), int(KVDevice::LoggedIn));
        fleet->deviceDown("Shop", 103);
        // Exactly two toasts also means that the successful login added none: the refusal came
        // first and this loss second.
        QTRY_COMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(1).at(0).toString(), "Shop" + getText(439));
    }

    void damagedKeyIsKeptAside()
    {
        QTemporaryDir scratch;
        const QString key = scratch.filePath("device.key");
        // A failed check returns from the case early, and the guard still resets the key path,
        // which is shared by the whole process. Declared after the folder, it runs before the
        // folder is deleted.
        const auto resetKey = qScopeGuard([] { KVSecretBox::setKeyFile(QString()); });
        KVSecretBox::setKeyFile(key);
        auto write = [&key](const QByteArray &content) {
            QFile f(key);
            return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
        };
        // Lists the copies set aside by name pattern, so a copy overwritten by a later one would
        // show as a count that is too low.
        auto keptCopies = [&scratch] {
            return QDir(scratch.path()).entryList({"device.key.damaged-*"}, QDir::Files,
                                                  QDir::Name);
        };

        // At start-up: a damaged key is moved aside whole, and a sound one stays.
        QVERIFY(write("not a key at all"));
        const QString kept = KVSecretBox::setDamagedKeyAside();
        QVERIFY(!kept.isEmpty());
        QVERIFY(!QFileInfo::exists(key));
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), QByteArray("not a key at all"));

        // Damaged later, while running: the new key does not replace it unseen.
        QVERIFY(write("still not a key"));
        // Sealing meets the damaged file, sets it aside as a second copy and goes on with a new
        // key. The text must open again with that key.
        const QString sealed = KVSecretBox::seal("pw");
        QVERIFY(KVSecretBox::isSealed(sealed));
        QCOMPARE(KVSecretBox::open(sealed), QStringLiteral("pw"));
        QCOMPARE(keptCopies().size(), 2);
        // The key file is now the sound one made by seal, so nothing is moved, the returned path
        // is empty and the copies stay at two.
        QCOMPARE(KVSecretBox::setDamagedKeyAside(), QString());
        QCOMPARE(keptCopies().size(), 2);
    }

    void backupCarriesThePasswordKey_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::newRow("key in the backup") << true;
        QTest::newRow("key lost") << false;
    }

    void backupCarriesThePasswordKey()
    {
        QFETCH(bool, withKey);
        QTemporaryDir scratch;
        const QString oldKey = scratch.filePath("old/device.key");
        const QString newKey = scratch.filePath("new/device.key");
        const QString backupDir = scratch.filePath("backup");
        const auto resetKey = qScopeGuard([] { KVSecretBox::setKeyFile(QString()); });
        // Declared outside the inner block, so the same simulated devices serve the registry
        // before the update and the one after it.
        FleetScope fleet({simDevice(KVSimDevice::Dvr4, "Shop", 7351),
                          simDevice(KVSimDevice::IpCamera, "Gate", 7352)});
        QString oldDb;
        {
            RegistryTestEnv env;
            oldDb = scratch.filePath("vexa.db");
            QVERIFY(QFile::copy(env.dbPath, oldDb));
            SqlConnection conn;
            QVERIFY(conn.openFile(oldDb));
            // The key path is set before devices are added, because their passwords are sealed as
            // they are stored.
            KVSecretBox::setKeyFile(oldKey);
            KVDevicesModel devices;
            QCOMPARE(devices.addDevice(offlineDevice("Shop", "127.0.0.1", 7351, 4), false), 0);
            QCOMPARE(devices.addDevice(offlineDevice("Gate", "127.0.0.1", 7352, 1), false), 0);
            QVERIFY(KVSecretBox::isSealed(
                RegistryTestEnv::scalar("SELECT Password FROM TDevice LIMIT 1").toString()));
            // Shutdown before the installer runs.
            QVERIFY(saveBackupCopies({oldDb, withKey ? oldKey : QString()}, backupDir, oldKey));
        }
        if (withKey) {
            // The copied key must not be readable by group or others, since it opens the passwords
            // in the database beside it.
            QCOMPARE(QFileInfo(backupDir + "/device.key").permissions()
                         & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
        }

        // The update starts from an empty settings folder and restores the backup.
        RegistryTestEnv env;
        const QString newDb = scratch.filePath("new/vexa.db");
        // QFile::copy does not create folders, so the target folder has to exist first.
        QDir().mkpath(scratch.filePath("new"));
        QVERIFY(QFile::copy(env.dbPath, newDb));
        QVERIFY(restoreDatabaseFromBackup(newDb, backupDir + "/vexa.db", true));
        KVSecretBox::setKeyFile(newKey);
        // The result says whether a key was restored. The key goes to the path set just before, so
        // the order of these two calls matters.
        QCOMPARE(KVSecretBox::restoreKeyFromBackup(backupDir, newDb), withKey);
        QCOMPARE(QFileInfo::exists(newKey), withKey);
        SqlConnection conn;
        QVERIFY(conn.openFile(newDb));
        // Connection attempts of the first registry are dropped from the journal, or the check
        // below that none was made would count them.
        fleet->clearJournal();
        DevMsgDistributor distributor;
        KVDevicesModel devices;
        QCOMPARE(devices.rowCount(), 2);
        if (withKey) {
            // Once restored, the key does not stay behind in the backup folder.
            QVERIFY(!QFileInfo::exists(backupDir + "/device.key"));
            QCOMPARE(QFileInfo(newKey).permissions()
                         & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
            // Logging in proves that the restored key opens the stored passwords, as the devices
            // are read from the database with nothing entered again.
            for (int row = 0; row < 2; ++row)
                QTRY_COMPARE(devices.deviceAt(row)->status(), int(KVDevice::LoggedIn));
        } else {
            // Said once, and the devices wait for their password instead of failing quietly.
            QCOMPARE(env.toasts.size(), 1);
            qInfo() << "toast:" << env.toasts.at(0);
            for (int row = 0; row < 2; ++row) {
                KVDevice *d = devices.deviceAt(row);
                QVERIFY(d->passwordUnreadable());
                QCOMPARE(d->statusText(), getText(2501));
                QCOMPARE(d->status(), int(KVDevice::LoggedOut));
            }
            QVERIFY(fleet->calls("ConnectionStartEx").isEmpty());
            // The password entered again logs the device in.
            KVDevice edited;
            // Working on a copy leaves the registered device unchanged until modifyDevice compares
            // and takes over the new password, which also clears the unreadable mark and starts
            // the login.
            edited = *devices.deviceAt(0);
            edited.Password = "admin123";
            devices.modifyDevice(&edited);
            QVERIFY(!devices.deviceAt(0)->passwordUnreadable());
            QTRY_COMPARE(devices.deviceAt(0)->status(), int(KVDevice::LoggedIn));
        }
    }
};

REGISTRY_TEST_MAIN(TestRegistryMends)
#include "tst_registrymends.moc"
