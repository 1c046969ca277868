/*
 * Runs the group tree model through adding, renaming, moving, sorting, ticking and removing of
 * groups, group devices and group channels. Most tests build a Tree fixture, find nodes by a path
 * such as "G1/A/2", call the model, then compare a one-line text of the tree in memory with the
 * expected one. Return codes, toasts, signals and SQL queries show whether the screen side and the
 * database agree with it. Tests that delete the model and load another check what is stored. A few
 * tests need no model and work on bare nodes, and one logs in to a simulated device through the
 * adapter.
 */
#include "RegistryTestEnv.h"

#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceFacts.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVTreeServices.h"
#include "KVSimFleet.h"
#include "KVVirtualChannel.h"
#include "QKVAdapter.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Counts what the tree asks of the local recorder and the alarm model.
class RecorderProbe : public KVRecorderService, public KVAlarmService
{
public:
    void reportDeviceLoggedIn(KVDevice *) override {}
    void stopDeviceLoginFailed(KVDevice *) override {}
    void stopChannel(KVGroupChannel *) override { ++stops; }
    // Besides counting, this override resets both flags on the channel, so it changes the node it
    // is given and is not a pure counter.
    void stopChannelAndClear(KVGroupChannel *ch) override
    {
        ++clears;
        ch->IsChecked = ch->IsStart = false;
    }
    void reportStatus(KVGroupChannel *, int) override {}
    void stopDeviceRecords(KVDevice *) override {}
    void dropDeviceRecords(KVDevice *) override {}
    void stopLinkedDeviceRecords(qint64) override {}
    void deleteStrategies() override {}
    void addAlarm(KVGroupDevice *, const void *, int) override {}
    void stopDeviceLinkage(KVDevice *) override {}
    void stopSourceDeviceLinkage(qint64) override {}
    void stopChannelLinkage(KVGroupChannel *) override { ++linkageStops; }
    int stops = 0;
    int clears = 0;
    int linkageStops = 0;
};

// Qt Test runs each private slot as a test function; a slot whose name ends in _data supplies the
// rows for the slot with the same name without that ending.
class TestGroupTree : public QObject
{
    Q_OBJECT

private:
    // Registered devices A, B (two channels each) and C (same address as A, own peer ID), and
    // groups G1 [A, B], G2 [C], G3 [].
    struct Tree
    {
        // A member, so it is built before the constructor body creates the models and destroyed
        // after the destructor body has deleted them.
        RegistryTestEnv env;
        KVDevicesModel *devices = nullptr;
        // Some tests delete this model and put a new one here to check what was stored. The
        // destructor deletes whatever the pointer holds at that time, and null is fine.
        KVGroupsModel *model = nullptr;
        // The default user is a super user; the test of channel rights passes Administrator
        // instead, because it needs the grants that such a user gets for what it adds.
        explicit Tree(int userType = KVUser::SuperUser)
            : env(userType)
        {
            devices = new KVDevicesModel;
            addDevice("A", "10.0.0.1", QString(), 2);
            addDevice("B", "10.0.0.2", QString(), 2);
            // C has the address and port of A and differs by its DeviceID. The device list accepts
            // both, but one group will not hold both, which the move tests rely on.
            addDevice("C", "10.0.0.1", QStringLiteral("P2P-C"), 2);
            model = new KVGroupsModel;
            model->addGroup("G1");
            model->addGroup("G2");
            model->addGroup("G3");
            // Rows follow the order of adding: model rows 0, 1 and 2 are G1, G2 and G3, and
            // deviceAt(0), (1) and (2) are A, B and C. Many tests below depend on these positions.
            model->addDeviceAtIndex(devices->deviceAt(0), model->index(0, 0));
            model->addDeviceAtIndex(devices->deviceAt(1), model->index(0, 0));
            model->addDeviceAtIndex(devices->deviceAt(2), model->index(1, 0));
            // No adapter runs here: each added device said it could not connect.
            env.toasts.clear();
        }
        ~Tree()
        {
            // The groups model goes first because its channels keep pointers to devices that the
            // other model holds.
            delete model;
            delete devices;
        }
        void addDevice(const char *name, const char *address, const QString &p2p, int channels)
        {
            auto *d = new KVDevice;
            d->Name = QString::fromLatin1(name);
            d->Address = QString::fromLatin1(address);
            d->DeviceID = p2p;
            d->Port = 80;
            d->ChannelNum = quint32(channels);
            d->setHasZeroChannel(false); // as its login would have reported
            // 0 means the device was accepted. A failing QCOMPARE marks the test as failed but
            // returns from this helper alone, so the constructor carries on.
            QCOMPARE(devices->addDevice(d, false), 0);
        }
        // "G1[A(1,2),B(1,2)] G2[...]" of the tree in memory.
        QString memory() const
        {
            QStringList groups;
            for (KVGroup *g : model->groups()) {
                QStringList gds;
                for (KVGroupDevice *gd : g->groupDevices()) {
                    QStringList chs;
                    // NO counts from 0 and is shown plus one: NO 0 prints as 1, and a zero channel
                    // with NO 200 prints as 201. An empty group device prints as "A()", an empty
                    // group as "G3[]".
                    for (KVGroupChannel *ch : gd->groupChannels())
                        chs << QString::number(ch->NO + 1);
                    gds << gd->Name + "(" + chs.join(",") + ")";
                }
                groups << g->Name + "[" + gds.join(",") + "]";
            }
            return groups.join(" ");
        }
        // Which group each group device belongs to, in memory and in the database.
        QString memoryPlaces() const
        {
            QStringList places;
            for (KVGroup *g : model->groups())
                for (KVGroupDevice *gd : g->groupDevices())
                    places << QString::number(gd->ID) + ">" + QString::number(g->ID);
            // Sorted as text, exactly like the database side, so that the two strings differ when
            // a placement differs and not when just the order does.
            places.sort();
            return places.join(" ");
        }
        QString databasePlaces() const
        {
            SqlConnection conn;
            QSqlQuery q(conn.database());
            // The query asks for no order, so the rows may come back in any; the sort below makes
            // the result comparable with memoryPlaces().
            q.exec("SELECT ID, GroupID FROM TGroupDevice");
            QStringList places;
            while (q.next())
                places << q.value(0).toString() + ">" + q.value(1).toString();
            places.sort();
            return places.join(" ");
        }
        // Walks down from the root, one path part per level. A part matches a row by its display
        // text or by its position counted from 1, and the first match wins. So "G1/A/2" is the
        // second row under A, which after a reorder need not be channel number 2. If the last part
        // has no match, the result is an invalid index.
        QModelIndex at(const QString &path) const
        {
            QModelIndex idx;
            for (const QString &part : path.split('/')) {
                const int rows = model->rowCount(idx);
                QModelIndex found;
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex child = model->index(r, 0, idx);
                    if (child.data().toString() == part
                        || QString::number(r + 1) == part) {
                        found = child;
                        break;
                    }
                }
                idx = found;
            }
            return idx;
        }
    };

private slots:
    void checkStatesAggregateUpwards()
    {
        // The nodes are put together by hand, with no model or database: each child is appended to
        // its parent's list and then connected to it. The states compared as integers are the
        // Qt::CheckState values: 0 unchecked, 1 partially checked, 2 checked.
        KVGroup group;
        auto *a = new KVGroupDevice(&group);
        auto *b = new KVGroupDevice(&group);
        for (KVGroupDevice *gd : {a, b}) {
            group.groupDevices().append(gd);
            group.connectGroupDevice(gd);
            for (int i = 0; i < 3; ++i) {
                auto *ch = new KVGroupChannel(QString::number(i), quint16(i), 0, quint16(i), gd);
                gd->groupChannels().append(ch);
                gd->connectChannel(ch);
            }
        }
        a->setCheckState(Qt::Checked);
        QCOMPARE(int(a->checkState()), 2);
        // The group is partial because A is fully checked while B is not checked at all.
        QCOMPARE(int(group.checkState()), 1);

        // Ticking from the bottom: one channel of three makes B partial, and the third one makes
        // B, and with it the group, fully checked.
        b->groupChannels().at(0)->setCheckState(Qt::Checked);
        QCOMPARE(int(b->checkState()), 1);
        b->groupChannels().at(1)->setCheckState(Qt::Checked);
        b->groupChannels().at(2)->setCheckState(Qt::Checked);
        QCOMPARE(int(b->checkState()), 2);
        QCOMPARE(int(group.checkState()), 2);

        for (KVGroupChannel *ch : b->groupChannels())
            ch->setCheckState(Qt::Unchecked);
        QCOMPARE(int(b->checkState()), 0);
        // B is empty again, but A is still fully checked, so the group falls back to partial and
        // not to unchecked.
        QCOMPARE(int(group.checkState()), 1);

        // This goes downwards through two levels: clearing the group must also clear a channel
        // that was ticked through its device.
        group.setCheckState(Qt::Unchecked);
        QCOMPARE(int(group.checkState()), 0);
        QCOMPARE(int(a->groupChannels().at(2)->checkState()), 0);
    }

    // The row names give the meaning of the numbers. For the view state, 0 is disconnected, 1
    // idle, 2 playing and 3 waiting; for the device status, 0 is login, 1 logout and 2 loss of the
    // connection.
    void viewStatesFollowTheDevice_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("after");
        QTest::newRow("login wakes a disconnected channel") << 0 << 0 << 1;
        // Together with the row "loss while playing waits" this makes a round trip: playing 2
        // becomes waiting 3 on loss, and login turns 3 back into 2.
        QTest::newRow("login resumes a waiting view") << 3 << 0 << 2;
        QTest::newRow("login keeps playing") << 2 << 0 << 2;
        QTest::newRow("logout stops everything") << 2 << 1 << 0;
        QTest::newRow("loss while playing waits") << 2 << 2 << 3;
        QTest::newRow("loss while idle disconnects") << 1 << 2 << 0;
        QTest::newRow("unknown status changes nothing") << 2 << 7 << 2;
    }

    void viewStatesFollowTheDevice()
    {
        QFETCH(int, before);
        QFETCH(int, status);
        QFETCH(int, after);
        KVGroupChannel ch;
        // Both states start from the same value and must end at the same one, so preview and
        // playback follow one table. The fields are written directly to reach any start state
        // without a device.
        ch.m_previewState = before;
        ch.m_playbackState = before;
        ch.applyDeviceStatus(status);
        QCOMPARE(ch.previewState(), after);
        QCOMPARE(ch.playbackState(), after);
    }

    void channelPermissionWithoutDeviceIsRefused()
    {
        KVGroupDevice gd;
        KVGroupChannel ch;
        // The kinds in use run from 0 to 3, so -1 and 4 also try one value beyond each end.
        for (int kind = -1; kind <= 4; ++kind)
            QVERIFY(!gd.channelPermitted(kind, &ch));
        // A group device without a device reports status 2, the same code as a lost connection,
        // and no handle.
        QCOMPARE(gd.deviceStatus(), 2);
        QVERIFY(!gd.deviceHandle());
    }

    // Layout used here: the ability block has one allow flag per kind from byte 20 and one 32-bit
    // word per kind from byte 4, for channels 0 to 31. The info block has 32 bytes per kind from
    // byte 284, where word 1 begins with channel 32.
    void channelPermissionReadsTheKindsBits()
    {
        QByteArray ability(40, '\0');
        QByteArray info(424, '\0');
        // Sets a bit counted from the lowest bit of the byte at offset. For offset 4 and bit 31
        // that is byte 4 + 3 = 7, bit 7. The cast to quint8 keeps a negative char from being
        // sign-extended before the OR.
        auto setBit = [](QByteArray &block, int offset, int bit) {
            block[offset + bit / 8] = char(quint8(block.at(offset + bit / 8)) | (1u << (bit % 8)));
        };
        ability[20] = 1; // live view allowed at all
        setBit(ability, 4, 31);
        // Lands in byte 288 + 1 = 289, bit 0; the channel is 1 * 32 + 8 = 40.
        setBit(info, 284 + 4, 8); // live view array, word 1, bit 8: channel 40
        QVERIFY(KVGroupDevice::permissionBit(ability, info, KVGroupDevice::LiveView, 31));
        QVERIFY(KVGroupDevice::permissionBit(ability, info, KVGroupDevice::LiveView, 40));
        // The direct neighbours of the two bits that were set, 30 and 41, must stay refused; this
        // would catch an offset that is wrong by one.
        QVERIFY(!KVGroupDevice::permissionBit(ability, info, KVGroupDevice::LiveView, 30));
        QVERIFY(!KVGroupDevice::permissionBit(ability, info, KVGroupDevice::LiveView, 41));
        // PTZ is the fourth array and its flag is byte 23; without the flag nothing is allowed.
        setBit(ability, 16, 2);
        QVERIFY(!KVGroupDevice::permissionBit(ability, info, KVGroupDevice::PtzControl, 2));
        ability[23] = 1;
        QVERIFY(KVGroupDevice::permissionBit(ability, info, KVGroupDevice::PtzControl, 2));
        // The fourth array begins at 284 + 96 = 380 and its word 1 at 384; bit 1 there is channel
        // 32 + 1 = 33.
        setBit(info, 284 + 3 * 32 + 4, 1);
        QVERIFY(KVGroupDevice::permissionBit(ability, info, KVGroupDevice::PtzControl, 33));
        QVERIFY(!KVGroupDevice::permissionBit(ability, info, 4, 2));
        // An array of 32 bytes holds 256 bits, for channels 0 to 255, so 256 is the first number
        // out of range and must be refused without reading past the array.
        QVERIFY(!KVGroupDevice::permissionBit(ability, info, KVGroupDevice::LiveView, 256));
    }

    void groupDevicesSortByCodeUnits()
    {
        KVGroup group;
        for (const char *name : {"b", "A", "a"}) {
            auto *gd = new KVGroupDevice(&group);
            gd->Name = QString::fromLatin1(name);
            group.groupDevices().append(gd);
        }
        group.sortGroupDevices();
        QStringList names;
        for (KVGroupDevice *gd : group.groupDevices())
            names << gd->Name;
        // The code units are 65 for "A", 97 for "a" and 98 for "b".
        QCOMPARE(names, QStringList({"A", "a", "b"}));
        QCOMPARE(group.findDuplicate(group.groupDevices().at(0), 1), 0);
    }

    void groupsAreAddedAndRenamed()
    {
        Tree t;
        // Group names are compared with regard to case: a second "G1" is refused with a null
        // result and a toast, while "g1" is accepted.
        QVERIFY(!t.model->addGroup("G1"));
        QCOMPARE(t.env.toasts.last(), getText(475));
        KVGroup *lower = t.model->addGroup("g1");
        QVERIFY(lower);
        // The ID is set from the stored row, which the query below then finds by it.
        QVERIFY(lower->ID > 0);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT Name FROM TGroup WHERE ID = %1").arg(lower->ID)).toString(),
                 QString("g1"));

        QSignalSpy renamed(t.model, &KVGroupsModel::modifyItemRequest);
        const QModelIndex idx = t.model->indexOfGroup(lower);
        // The group's own present name also counts as taken, so renaming to the same name gives -1
        // and the same toast as a duplicate.
        QCOMPARE(t.model->renameItem(idx, "g1"), -1);
        QCOMPARE(t.env.toasts.last(), getText(475));
        QCOMPARE(t.model->renameItem(idx, "Lobby"), 0);
        // One signal after two attempts: the refused rename emitted none.
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT Name FROM TGroup WHERE ID = %1").arg(lower->ID)).toString(),
                 QString("Lobby"));
        QCOMPARE(t.model->renameItem(QModelIndex(), "x"), -2);
        QCOMPARE(t.env.toasts.last(), getText(486));

        // A rename the database refuses leaves the old name in the tree too.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE UPDATE ON TGroup "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The trigger makes the UPDATE fail. The result is -1 as for a duplicate name, so the
        // toast, 487 instead of 475, tells the two cases apart.
        QCOMPARE(t.model->renameItem(idx, "Hall"), -1);
        QCOMPARE(t.env.toasts.last(), getText(487));
        QCOMPARE(idx.data().toString(), QString("Lobby"));
        QCOMPARE(renamed.count(), 1);
    }

    void renamingAGroupDeviceRenamesTheDeviceEverywhere()
    {
        Tree t;
        // A second placement of device A, in G3.
        QCOMPARE(t.model->addDeviceAtIndex(t.devices->deviceAt(0), t.at("G3")), 1);
        // B may not take the name of another device, so this is refused before A is renamed below.
        QCOMPARE(t.model->renameItem(t.at("G1/B"), "A"), -1);
        QCOMPARE(t.env.toasts.last(), getText(488));
        QCOMPARE(t.model->renameItem(t.at("G1/A"), "Gate"), 0);
        // memory() writes the name followed by a bracket, so the count is the number of placements
        // under the new name: one in G1 and one in G3.
        QCOMPARE(t.memory().count("Gate("), 2);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupDevice WHERE Name = 'Gate'")
                     .toInt(),
                 2);
    }

    void devicesAndChannelsArePlaced()
    {
        Tree t;
        QCOMPARE(t.memory(), QString("G1[A(1,2),B(1,2)] G2[C(1,2)] G3[]"));
        // Three devices with two channels each.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 6);
        KVDevice *a = t.devices->deviceAt(0);

        // For devices the result is 1 when placed, 0 when the group already holds the device and 2
        // when the target is a channel. Channels use other codes: there 0 means placed.
        QCOMPARE(t.model->addDeviceAtIndex(a, t.at("G1")), 0);
        QCOMPARE(t.env.toasts.last(), getText(480));
        QCOMPARE(t.model->addDeviceAtIndex(a, t.at("G1/A/1")), 2);
        QCOMPARE(t.env.toasts.last(), getText(479));
        // Dropped on a group device, the new group device goes right before it.
        QCOMPARE(t.model->addDeviceAtIndex(a, t.at("G2/C")), 1);
        QCOMPARE(t.memory(), QString("G1[A(1,2),B(1,2)] G2[A(1,2),C(1,2)] G3[]"));

        // Makes a loose channel node like the one a drag would carry: just a device and a channel
        // number counted from 0.
        auto channelOf = [](KVDevice *device, int no) {
            auto *ch = new KVGroupChannel;
            ch->NO = quint16(no);
            ch->m_device = device;
            return ch;
        };
        // A device that reported a zero channel counts it last: number 2 of 2 becomes the zero
        // channel. One that reported none keeps ordinary channels only.
        QCOMPARE(int(t.model->groups().at(1)->groupDevices().at(0)->groupChannels().at(1)->NO), 1);
        // From here on A counts a zero channel as its last one. With ChannelNum 2, NO 1 is the
        // last channel and is placed as NO 200.
        a->setHasZeroChannel(true);
        QCOMPARE(t.model->addChannelAtIndex(channelOf(a, 1), t.at("G3")), 0);
        KVGroupChannel *zero =
            t.model->groups().at(2)->groupDevices().at(0)->groupChannels().at(0);
        QCOMPARE(int(zero->NO), 200);
        QCOMPARE(zero->Name, getText(477).arg(0));
        // The tooltip adds one to NO like the other displays, hence 201 for the zero channel.
        QCOMPARE(t.model->index(0, 0, t.at("G3/A")).data(Qt::ToolTipRole).toString(),
                 zero->Name + "(201)");
        // The same channel again is refused with different codes: -4 when dropped on the group
        // device, -2 when dropped on the group. The number given is still 1, so the change to 200
        // must take place before the check for duplicates.
        QCOMPARE(t.model->addChannelAtIndex(channelOf(a, 1), t.at("G3/A")), -4);
        QCOMPARE(t.env.toasts.last(), getText(483));
        QCOMPARE(t.model->addChannelAtIndex(channelOf(a, 1), t.at("G3")), -2);
        // Onto a group that already holds its device, a new channel joins that group device.
        QCOMPARE(t.model->addChannelAtIndex(channelOf(a, 0), t.at("G3")), 0);
        QCOMPARE(t.memory(), QString("G1[A(1,2),B(1,2)] G2[A(1,2),C(1,2)] G3[A(201,1)]"));
        // A group device takes channels of its own device alone, so a channel of B is refused on
        // A.
        QCOMPARE(t.model->addChannelAtIndex(channelOf(t.devices->deviceAt(1), 0), t.at("G3/A")),
                 -2);
        QCOMPARE(t.env.toasts.last(), getText(485));
        // An invalid target gives 1, which does not mean placed here; the next line shows that
        // nothing was added.
        QCOMPARE(t.model->addChannelAtIndex(channelOf(a, 0), QModelIndex()), 1);
        QCOMPARE(t.model->groups().at(2)->groupDevices().at(0)->groupChannels().size(), 2);
        // 6 from the fixture, 2 for A in G2 and 2 in G3.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 10);

        auto *empty = new KVDevice;
        empty->Name = "E";
        empty->Address = "10.0.0.9";
        empty->Port = 80;
        // The device list accepts a device whose ChannelNum was not set, but placing it in the
        // tree is refused with -3, as it has no channels to show.
        QCOMPARE(t.devices->addDevice(empty, false), 0);
        QCOMPARE(t.model->addDeviceAtIndex(empty, t.at("G3")), -3);
        QCOMPARE(t.env.toasts.last(), getText(481));
    }

    // Result 1 means moved and -1 refused. The column "above" tells whether the drop is on the
    // upper side of the target, and "tree" is the expected text of the whole tree. Number parts in
    // the paths are row positions, not channel numbers.
    void movesFollowTheRules_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("above");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("tree");
        const QString same = "G1[A(1,2),B(1,2)] G2[C(1,2)] G3[]";
        QTest::newRow("group above another") << "G3" << "G1" << true << 1
                                             << "G3[] G1[A(1,2),B(1,2)] G2[C(1,2)]";
        QTest::newRow("group onto a channel goes after its group")
            << "G3" << "G1/A/1" << false << 1 << "G1[A(1,2),B(1,2)] G3[] G2[C(1,2)]";
        // Above a group means the end of the group before it, and G1 has none before it.
        QTest::newRow("device above the first group") << "G1/A" << "G1" << true << -1 << same;
        QTest::newRow("device below a group becomes its first")
            << "G1/B" << "G3" << false << 1 << "G1[A(1,2)] G2[C(1,2)] G3[B(1,2)]";
        QTest::newRow("device above a group goes to the end of the group above")
            << "G1/B" << "G3" << true << 1 << "G1[A(1,2)] G2[C(1,2),B(1,2)] G3[]";
        // A and C share address and port, so G2 cannot take A while it holds C.
        QTest::newRow("device into a group holding the same address")
            << "G1/A" << "G2" << false << -1 << same;
        QTest::newRow("device reordered inside its group")
            << "G1/B" << "G1/A" << true << 1 << "G1[B(1,2),A(1,2)] G2[C(1,2)] G3[]";
        QTest::newRow("device after a channel's device")
            << "G2/C" << "G1/A/2" << true << -1 << same;
        QTest::newRow("channel reordered") << "G1/A/2" << "G1/A/1" << true << 1
                                           << "G1[A(2,1),B(1,2)] G2[C(1,2)] G3[]";
        QTest::newRow("channel onto another device's channel")
            << "G1/A/1" << "G1/B/1" << true << -1 << same;
        // Above a device means the place before it, which lies outside A, and a channel cannot
        // leave its own device.
        QTest::newRow("channel above its own device") << "G1/A/2" << "G1/A" << true << -1 << same;
        QTest::newRow("channel below its own device goes first")
            << "G1/A/2" << "G1/A" << false << 1 << "G1[A(2,1),B(1,2)] G2[C(1,2)] G3[]";
        // The place right above B is the end of A, so channel 1 moves behind channel 2 and stays
        // in A.
        QTest::newRow("channel above the next device goes last")
            << "G1/A/1" << "G1/B" << true << 1 << "G1[A(2,1),B(1,2)] G2[C(1,2)] G3[]";
        // B lies between A and C, yet the move is accepted: the channel stays in A and goes to its
        // end.
        QTest::newRow("channel above the first device of the next group goes last")
            << "G1/A/1" << "G2/C" << true << 1 << "G1[A(2,1),B(1,2)] G2[C(1,2)] G3[]";
        // A stands before B, so the place above A cannot be read as the end of B.
        QTest::newRow("channel above a device that is not the next one")
            << "G1/B/1" << "G1/A" << true << -1 << same;
        // B is the last device of G1, so the place above G2 is the end of B.
        QTest::newRow("channel of the last device above the next group")
            << "G1/B/1" << "G2" << true << 1 << "G1[A(1,2),B(2,1)] G2[C(1,2)] G3[]";
    }

    void movesFollowTheRules()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, above);
        QFETCH(int, result);
        QFETCH(QString, tree);
        Tree t;
        // "device after a channel's device": C has the same address as A, so G1 refuses it.
        QCOMPARE(t.model->moveItem(t.at(source), t.at(target), above), result);
        QCOMPARE(t.memory(), tree);
        // The model is still alive here, so a move to another group must already be written to the
        // database. For refused moves the two sides must agree as well.
        QCOMPARE(t.memoryPlaces(), t.databasePlaces());
        // One slash in the source means that a device was moved. Its refusal is either silent or
        // explained by toast 492.
        if (result < 0 && source.count('/') == 1 && target != source)
            QVERIFY(t.env.toasts.isEmpty() || t.env.toasts.last() == getText(492));
    }

    void movedOrderIsStoredWhenTheModelGoes()
    {
        Tree t;
        // One move per level: group, group device and channel. The later paths still work after
        // the first move because they find G1 by name.
        QCOMPARE(t.model->moveItem(t.at("G3"), t.at("G1"), true), 1);
        QCOMPARE(t.model->moveItem(t.at("G1/B"), t.at("G1/A"), true), 1);
        QCOMPARE(t.model->moveItem(t.at("G1/A/2"), t.at("G1/A/1"), true), 1);
        const QString order = t.memory();
        // The old model must be gone before the new one loads. The new one starts from the
        // database, so an equal text shows that the order of all three levels was stored.
        delete t.model;
        t.model = new KVGroupsModel;
        QCOMPARE(t.memory(), order);
    }

    void removingAGroupReleasesItsChannels()
    {
        Tree t;
        RecorderProbe probe;
        KVTreeServices::setRecorder(&probe);
        KVTreeServices::setAlarms(&probe);
        KVLocalRecordStrategy strategy;
        strategy.ID = 5;
        t.model->setCurrentRecordSchedule(&strategy);
        QVERIFY(t.model->setData(t.at("G1/A"), 2, KVGroupsModel::RecordScheduleCheckRole));
        // The ticks take effect once saved.
        QVERIFY(strategy.channels().isEmpty());
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TLocalRecordStrategy (ID, Name) VALUES (5, 'a')"));
        QVERIFY(t.model->saveRecordScheduleAssignments());
        QVERIFY(t.model->setData(t.at("G1/A/1"), 2, KVGroupsModel::SelectionCheckRole));
        QVERIFY(t.model->setData(t.at("G2/C/1"), 2, KVGroupsModel::SelectionCheckRole));
        // One channel in G1 and one in G2 are ticked for selection, so removing G1 must leave
        // exactly one.
        QCOMPARE(t.model->checkedCount(), 2);
        QCOMPARE(strategy.channels().size(), 2);

        QSignalSpy hotSpots(t.model, &KVGroupsModel::deleteItemForhotSpotDeleted);
        QCOMPARE(t.model->removeItem(t.at("G1")), 0);
        QCOMPARE(t.memory(), QString("G2[C(1,2)] G3[]"));
        QCOMPARE(hotSpots.count(), 1);
        // The single signal carries one entry for each channel of the group: two of A and two of
        // B.
        QCOMPARE(hotSpots.at(0).at(0).value<QList<int>>().size(), 4);
        QCOMPARE(t.model->checkedCount(), 1);
        QVERIFY(strategy.channels().isEmpty());
        // The count is 4 although the schedule held just the two channels of A, so every channel
        // that leaves is stopped, scheduled or not.
        QCOMPARE(probe.clears, 4);
        QCOMPARE(probe.linkageStops, 4);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 2);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupDevice").toInt(), 1);

        // Removing a channel takes its tick along but leaves the group device, which is then
        // removed by itself; the empty group G2 stays.
        QCOMPARE(t.model->removeItem(t.at("G2/C/1")), 0);
        QCOMPARE(t.model->checkedCount(), 0);
        QCOMPARE(t.model->removeItem(t.at("G2/C")), 0);
        QCOMPARE(t.memory(), QString("G2[] G3[]"));
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupDevice").toInt(), 0);
        // The probe is declared after the tree and so is destroyed before it. The services must
        // let go of it here, or the tree would call a dead object while it is torn down.
        KVTreeServices::setRecorder(nullptr);
        KVTreeServices::setAlarms(nullptr);
    }

    // An administrator is granted what it adds; what leaves the tree takes its grants along.
    void removedNodesTakeTheirChannelRights()
    {
        Tree t(KVUser::Administrator);
        KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
        QVERIFY(right);
        // Reads the channel IDs from the live nodes. It has to run before the removal, since
        // afterwards the paths no longer lead to those nodes.
        const auto ids = [&](const QStringList &paths) {
            QList<qint64> list;
            for (const QString &path : paths)
                list << static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(t.at(path)))
                            ->ID;
            return list;
        };
        const auto granted = [&](const QList<qint64> &list) {
            int n = 0;
            for (qint64 id : list)
                n += right->findChannelRightById(id) ? 1 : 0;
            return n;
        };
        const QList<qint64> g1 = ids({"G1/A/1", "G1/A/2", "G1/B/1", "G1/B/2"});
        const QList<qint64> c = ids({"G2/C/1", "G2/C/2"});
        QCOMPARE(granted(g1), 4);
        QCOMPARE(granted(c), 2);
        QCOMPARE(t.model->removeItem(t.at("G1")), 0);
        QCOMPARE(granted(g1), 0);
        // Removing G1 must not touch the rights for the channels of C in G2.
        QCOMPARE(granted(c), 2);
        QCOMPARE(t.model->removeItem(t.at("G2/C")), 0);
        QCOMPARE(granted(c), 0);
    }

    void recordScheduleChecksAggregate()
    {
        Tree t;
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TLocalRecordStrategy (ID, Name) VALUES (1, 'a')"));
        KVLocalRecordStrategy current;
        current.ID = 1;
        KVLocalRecordStrategy other;
        other.ID = 2;
        // No schedule is current yet, so there is nothing to assign the channel to and the tick is
        // refused.
        QVERIFY(!t.model->setData(t.at("G1/A/1"), 2, KVGroupsModel::RecordScheduleCheckRole));
        // A group device whose only channel was removed counts as fully assigned.
        auto *single = new KVGroupChannel;
        single->m_device = t.devices->deviceAt(0);
        QCOMPARE(t.model->addChannelAtIndex(single, t.at("G3")), 0);
        QCOMPARE(t.model->removeItem(t.at("G3/A/1")), 0);
        t.model->setCurrentRecordSchedule(&current);
        // A device without channels has none that is unassigned, so it reads 2, and G3, which
        // holds just this device, reads 2 as well.
        QCOMPARE(t.at("G3/A").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 2);
        QCOMPARE(t.at("G3").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 2);
        QCOMPARE(t.at("G1").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 0);

        const QModelIndex a1 = t.at("G1/A/1");
        QVERIFY(t.model->setData(a1, 2, KVGroupsModel::RecordScheduleCheckRole));
        QCOMPARE(a1.data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 2);
        // One of two channels makes A partial, and that makes G1 partial too.
        QCOMPARE(t.at("G1/A").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 1);
        QCOMPARE(t.at("G1").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 1);
        QVERIFY(t.model->setData(t.at("G1/A/2"), 2, KVGroupsModel::RecordScheduleCheckRole));
        QVERIFY(t.model->setData(t.at("G1/B"), 2, KVGroupsModel::RecordScheduleCheckRole));
        QCOMPARE(t.at("G1").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 2);

        // The marks belong to the current schedule: the other one has no channels, so G1 reads 0,
        // while the empty device in G3 still counts as fully assigned.
        t.model->setCurrentRecordSchedule(&other);
        QCOMPARE(a1.data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 0);
        QCOMPARE(t.at("G1").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 0);
        QCOMPARE(t.at("G3").data(KVGroupsModel::RecordScheduleCheckRole).toInt(), 2);

        // The ticks are stored by a Save, never behind the operator's back; what was saved
        // stays when the model goes.
        QCOMPARE(RegistryTestEnv::scalar(
                     "SELECT COUNT(*) FROM TLocalRecordSchedule WHERE StrategyID = 1").toInt(),
                 0);
        // The other schedule is current at this point, yet four rows are written for strategy 1. A
        // save therefore covers ticks made before the current schedule was changed.
        QVERIFY(t.model->saveRecordScheduleAssignments());
        delete t.model;
        // The check below returns from the test when it fails, and ~Tree would then delete the
        // same model a second time if the pointer were kept.
        t.model = nullptr;
        QCOMPARE(RegistryTestEnv::scalar(
                     "SELECT COUNT(*) FROM TLocalRecordSchedule WHERE StrategyID = 1").toInt(),
                 4);
        t.model = new KVGroupsModel;
        // The group device without channels is loaded again too, shown as "A()".
        QCOMPARE(t.memory(), QString("G1[A(1,2),B(1,2)] G2[C(1,2)] G3[A()]"));
    }

    void alarmChecksNeedTheRight()
    {
        Tree t;
        // With no current user the tick is refused with a toast, before any alarm configuration
        // comes into play.
        Model_ServiceLocator::setCurrentUser(nullptr);
        QVERIFY(!t.model->setData(t.at("G1/A/1"), 2, KVGroupsModel::AlarmConfigCheckRole));
        QCOMPARE(t.env.toasts.last(), getText(1482));
        auto *user = new KVUser;
        user->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(user);
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TAlarmConfigStrategy (ID, Name) VALUES (9, 'x')"));
        t.model->setCurrentAlarmConfig(9);
        QVERIFY(t.model->setData(t.at("G1/A"), 2, KVGroupsModel::AlarmConfigCheckRole));
        QCOMPARE(t.at("G1/A/2").data(KVGroupsModel::AlarmConfigCheckRole).toInt(), 2);
        // The tick on A reached both of its channels, but B has none, so G1 is partial.
        QCOMPARE(t.at("G1").data(KVGroupsModel::AlarmConfigCheckRole).toInt(), 1);
        QVERIFY(t.model->saveAlarmConfigAssignments());
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TChannelAlarmStrategy").toInt(), 2);
    }

    void selectionChecksStopAtFour()
    {
        Tree t;
        QSignalSpy changed(t.model, &KVGroupsModel::modelCheckBoxChange);
        // The fifth tick also returns true and emits the signal, although the limit of four
        // refuses it. The toast, the count and the unset mark on G2/C/1 show the refusal.
        for (const char *path : {"G1/A/1", "G1/A/2", "G1/B/1", "G1/B/2", "G2/C/1"})
            QVERIFY(t.model->setData(t.at(path), 2, KVGroupsModel::SelectionCheckRole));
        QCOMPARE(changed.count(), 5);
        QCOMPARE(t.model->checkedCount(), 4);
        QCOMPARE(t.env.toasts.last(), QString("Only support 4 channel payback at the same time"));
        QCOMPARE(t.at("G2/C/1").data(KVGroupsModel::SelectionCheckRole).toInt(), 0);
        // For this role a group gives a text instead of a number, which tells the view to draw no
        // check box.
        QCOMPARE(t.at("G1").data(KVGroupsModel::SelectionCheckRole).toString(),
                 QString("UnShowCheckBox"));
        // Unticking a channel that is not ticked changes nothing and returns false.
        QVERIFY(!t.model->setData(t.at("G2/C/2"), 0, KVGroupsModel::SelectionCheckRole));
        // Taking the channels hands over the four ticked ones and clears their marks, as the next
        // line shows.
        QCOMPARE(t.model->takeCheckedChannels().size(), 4);
        QCOMPARE(t.at("G1/A/1").data(KVGroupsModel::SelectionCheckRole).toInt(), 0);
        QVERIFY(!t.model->data(t.at("G1/A/1"), Qt::CheckStateRole).isValid());
    }

    // A device that reports channel states by list splits its channels in two ranges at
    // byte 245; checking a channel of one range drops the checked channels of the other.
    void selectionKeepsOneRangePerDevice_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("checked");
        // The channels are ticked in the order 1, 2, 6. With byte 245 set to 4, the first two lie
        // in one range and 6 in the other, so the last tick drops both and just 6 remains.
        QTest::newRow("listed states: other range dropped") << 0x21 << QString("6");
        QTest::newRow("no listed states: all kept") << 0x02 << QString("1,2,6");
    }

    void selectionKeepsOneRangePerDevice()
    {
        QFETCH(int, flags);
        QFETCH(QString, checked);
        Tree t;
        KVSimFleet *fleet = KVSimFleet::instance();
        // The simulated fleet is one shared instance, so devices and settings from an earlier row
        // must be cleared first.
        fleet->clearDevices();
        fleet->resetControls();
        fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr16, "Split", "127.0.0.1", 7301,
                                            "00:1A:7E:00:03:01"));
        // Both bytes must be set before the login, because the test reads the device information
        // that the login brings.
        fleet->setInfoByte("Split", 244, quint8(flags));
        fleet->setInfoByte("Split", 245, 4);
        fleet->setLoginDelay(1);
        QKVAdapterInit();
        // The guard releases the adapter even when a failing check returns early. It is declared
        // after the tree, so it runs before the models are deleted.
        const auto release = qScopeGuard([] { QKVAdapterRelease(); });
        auto *d = new KVDevice;
        d->Name = "Split";
        d->Address = "127.0.0.1";
        d->Port = 7301;
        d->User = "admin";
        d->Password = "admin123";
        d->ChannelNum = 8;
        QCOMPARE(t.devices->addDevice(d, false), 0);
        QCOMPARE(t.model->addDeviceAtIndex(d, t.at("G3")), 1);
        d->login();
        QByteArray info;
        // The login finishes in the background. QTRY_VERIFY keeps the event loop running until the
        // information can be read; ticking earlier would find no ranges.
        QTRY_VERIFY(KVDeviceFacts::readDeviceInfo(d, &info));

        for (const char *path : {"G3/Split/1", "G3/Split/2", "G3/Split/6"})
            QVERIFY(t.model->setData(t.at(path), 2, KVGroupsModel::SelectionCheckRole));
        QCOMPARE(t.at("G3/Split/1").data(KVGroupsModel::SelectionCheckRole).toInt(),
                 checked.startsWith("1") ? 2 : 0);
        // The number of parts in the list is the number of channels left: 1 for "6" and 3 for
        // "1,2,6".
        QCOMPARE(t.model->checkedCount(), checked.split(',').size());
        QStringList numbers;
        for (KVGroupChannel *ch : t.model->takeCheckedChannels())
            numbers << QString::number(ch->NO + 1);
        QCOMPARE(numbers.join(","), checked);
    }

    void sortingKeepsIndexesOnTheirNodes()
    {
        Tree t;
        t.model->addGroup("B0");
        const QPersistentModelIndex g3(t.at("G3"));
        const QPersistentModelIndex b(t.at("G1/B"));
        // With the name Z, A sorts behind B, so the sort also has to swap the two devices inside
        // G1.
        t.model->renameItem(t.at("G1/A"), "Z");
        t.model->sortGroups();
        QCOMPARE(t.memory(), QString("B0[] G1[B(1,2),Z(1,2)] G2[C(1,2)] G3[]"));
        QCOMPARE(g3.data().toString(), QString("G3"));
        // B0 was added last and sorts first, which pushes G3 from row 2 to row 3. The persistent
        // index must follow the node and not keep the old row.
        QCOMPARE(g3.row(), 3);
        QCOMPARE(b.row(), 0);
        QCOMPARE(b.parent().data().toString(), QString("G1"));
    }

    void virtualDevicesFollowTheirSources()
    {
        Tree t;
        KVDevice *a = t.devices->deviceAt(0);
        KVDevice *b = t.devices->deviceAt(1);
        auto *v = new KVDevice;
        v->Name = "Mix";
        v->IsVirtualDevice = true;
        quint64 used = 0;
        // Takes channel NO 1, the second one, of A, which is why the name further down ends in
        // "_2".
        QCOMPARE(v->addVirtualChannel(a, 1, used), 1);
        used = 0;
        QCOMPARE(v->addVirtualChannel(b, 0, used), 1);
        QCOMPARE(t.devices->addDevice(v, false), 0);
        QCOMPARE(t.model->addDeviceAtIndex(v, t.at("G3")), 1);
        KVGroupDevice *gd = t.model->groups().at(2)->groupDevices().at(0);
        QVERIFY(gd->m_isVirtual);
        QCOMPARE(gd->groupChannels().size(), 2);
        QCOMPARE(int(gd->groupChannels().at(0)->NO), 1);
        // The group channels of a virtual device point to their source devices and not to the
        // virtual device itself.
        QCOMPARE(gd->groupChannels().at(0)->m_device, a);
        QCOMPARE(gd->groupChannels().at(1)->m_device, b);

        a->setStatus(0);
        // One source that is logged in is enough to give the virtual device status 0, and the
        // channel from that source becomes idle.
        gd->applyVirtualDeviceStatus(a);
        QCOMPARE(v->status(), 0);
        QCOMPARE(gd->groupChannels().at(0)->previewState(), int(KVGroupChannel::Idle));
        b->setStatus(0);
        a->setStatus(1);
        gd->applyVirtualDeviceStatus(a);
        // A has logged out but B is logged in, so the virtual device stays at 0 while the channel
        // taken from A is disconnected. Not until B logs out too does it change to 1.
        QCOMPARE(v->status(), 0);
        QCOMPARE(gd->groupChannels().at(0)->previewState(), int(KVGroupChannel::Disconnected));
        b->setStatus(1);
        gd->applyVirtualDeviceStatus(b);
        QCOMPARE(v->status(), 1);

        // A new name of a source device shows in the virtual device's channel names.
        QCOMPARE(t.model->renameDeviceNodes(a->ID, "North"), 0);
        // The name is made of a fixed text, the new name of the source device and the channel
        // number counted from 1.
        QCOMPARE(gd->groupChannels().at(0)->Name,
                 QString("%1(North_2)").arg(getText(1489)));

        // Removing one virtual channel takes its group channel everywhere.
        KVVirtualChannel *first = v->virtualChannels().at(0);
        QVERIFY(t.devices->removeVirtualChannel(v, first));
        QCOMPARE(gd->groupChannels().size(), 1);
        QCOMPARE(gd->groupChannels().at(0)->m_device, b);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT COUNT(*) FROM TGroupChannel WHERE GroupDeviceID = %1")
                         .arg(gd->ID)).toInt(),
                 1);
    }

    void channelsBeyondANewCountLeave()
    {
        Tree t;
        KVDevice *b = t.devices->deviceAt(1);
        QCOMPARE(t.model->addDeviceAtIndex(b, t.at("G3")), 1);
        // The count is lowered directly on the device; the call below then compares the nodes with
        // it in both places where B stands, G1 and G3.
        b->ChannelNum = 1;
        t.model->removeChannelsBeyondCount(b);
        QCOMPARE(t.memory(), QString("G1[A(1,2),B(1)] G2[C(1,2)] G3[B(1)]"));
        // 6 from the fixture, plus 2 for B in G3, minus the second channel of B in both groups,
        // gives 6 again.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 6);
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
REGISTRY_TEST_MAIN(TestGroupTree)
#include "tst_grouptree.moc"
