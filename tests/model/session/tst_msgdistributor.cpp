/*
 * Runs DevMsgDistributor against a group tree read from freshly inserted database rows and checks
 * what comes out in fakes and signal spies. Before every test, init() builds rows, devices, model
 * and distributor anew, and cleanup() takes them down in a fixed order. Alarm tests pack a
 * message, hand it to cacheAlarm() and let a drain pass carry it to the group devices, where the
 * shared alarm list records it. Sounds are logged as text lines, and the page, cell and
 * upgrade-list tests install lookups that return objects local to the test. Most drains call the
 * timer's slot by name, so only one test waits for the timer.
 */
#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVSessionServices.h"
#include "SessionFakes.h"
#include "SessionTestEnv.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace SessionTestEnv;

// The distributor over a small group tree: two groups that both hold device A (four channels),
// one of them also device B, which has no channel in any view.
class tst_MsgDistributor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before the first test, and init() and cleanup() around
    // every test function and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void drainGoesNewestFirstToEveryGroupDevice();
    void perChannelFormYieldsOneRecordPerChannel();
    void deviceWithoutGroupDevicesLosesItsAlarms();
    void forgetDeviceDropsItsRecords();
    void alarmsStillOnReachTheFirstGroupDevice_data();
    void alarmsStillOnReachTheFirstGroupDevice();
    void soundsFollowKindsAndSwitch();
    void soundKindsComeFromTheLinkage();
    void inUse_data();
    void inUse();
    void closingViews();
    void playbackNotices();
    void alarmLetters_data();
    void alarmLetters();
    void upgradeListCreatedOnlyWhenNeeded();
    void screenSwitchTicks();
    void screenSoundClosesTheOthers();

private:
    KVGroupChannel *channel(int group, int no) const;

    // Registered by pointer once for the whole run, so entries would pile up across tests if
    // init() did not clear them.
    FakeAlarms m_alarms;
    // One line per player call, such as "play 0 /snd/motion.wav" or "stop 0", where the number is
    // the alarm kind.
    QStringList m_sounds;
    std::unique_ptr<KVGroupsModel> m_model;
    std::unique_ptr<DevMsgDistributor> m_dist;
    // The channels and group devices point at these objects without owning them. Members are
    // destroyed in reverse order of declaration, which would free the devices first, so cleanup()
    // releases everything explicitly instead.
    std::unique_ptr<KVDevice> m_a;
    std::unique_ptr<KVDevice> m_b;
    qint64 m_channelRow = 0; // TGroupChannel row of A's channel 0 in the first group
};

void tst_MsgDistributor::initTestCase()
{
    KVTreeServices::setAlarms(&m_alarms);
}

void tst_MsgDistributor::init()
{
    QVERIFY(freshSessionDatabase());
    setEdition(QStringLiteral("tarvelon"));
    // Address and port are only filler; the tests tell the devices apart by row ID.
    const QString device =
        "INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
        "VALUES (?, '127.0.0.1', 7070, 'admin', 'pw', ?)";
    const qint64 a = insertRow(device, {"A", 4});
    const qint64 b = insertRow(device, {"B", 2});
    // The tests take groups().at(0) to be "one" and at(1) to be "two", in line with OrderNum.
    const qint64 g1 = insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('one', 0)", {});
    const qint64 g2 = insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('two', 1)", {});
    const QString gd = "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                       "VALUES (?, ?, ?, ?)";
    // A comes first in both groups and B second in "two". channel() depends on this, since it
    // takes group device 0.
    const qint64 gdA1 = insertRow(gd, {"A", a, g1, 0});
    const qint64 gdA2 = insertRow(gd, {"A", a, g2, 0});
    const qint64 gdB = insertRow(gd, {"B", b, g2, 1});
    const QString ch = "INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
                       "VALUES (?, ?, ?, ?)";
    // Number and order are both n, so a channel's position in its list equals its number. Each
    // placement of A gets rows of its own, which lets a test link a strategy to one placement and
    // not to the other.
    for (int n = 0; n < 4; ++n) {
        const qint64 row = insertRow(ch, {QString("A%1").arg(n), gdA1, n, n});
        if (n == 0)
            m_channelRow = row;
        insertRow(ch, {QString("A%1").arg(n), gdA2, n, n});
    }
    // B has ChannelNum 2 but only one channel row; closing its channels must therefore touch one
    // channel, not two.
    insertRow(ch, {"B0", gdB, 0, 0});

    m_a.reset(new KVDevice);
    // The ID has to equal the TDevice row, because the loop below and the lookups by device ID
    // compare against it.
    m_a->ID = a;
    m_a->Name = "A";
    m_a->ChannelNum = 4;
    m_b.reset(new KVDevice);
    m_b->ID = b;
    m_b->Name = "B";
    m_b->ChannelNum = 2;

    m_model.reset(new KVGroupsModel);
    QCOMPARE(m_model->groups().size(), 2);
    for (KVGroup *group : m_model->groups()) {
        for (KVGroupDevice *gdev : group->groupDevices()) {
            // Device pointers are attached by hand, matched on DeviceID, so both placements of A
            // share the one object m_a.
            KVDevice *dev = gdev->DeviceID == a ? m_a.get() : m_b.get();
            gdev->setDevice(dev);
            // Forwarding is switched on everywhere as the starting point; a group device without
            // it receives no alarms.
            gdev->setAlarmForwarding(true);
            for (KVGroupChannel *c : gdev->groupChannels())
                c->m_device = dev;
        }
    }
    // A new distributor per test starts with an empty cache, no held starts and the alarm sound
    // switch off.
    m_dist.reset(new DevMsgDistributor);
    m_dist->setSoundPlayer(new FakeSoundPlayer(&m_sounds));
    m_sounds.clear();
    m_alarms.alarms.clear();
}

void tst_MsgDistributor::cleanup()
{
    // Goes first: the lookups installed by the tests capture local pages and cells by reference,
    // and those locals are already gone when cleanup() runs.
    KVSessionServices::reset();
    // The distributor keys its records by device pointer and the model's channels point at devices
    // too, so both go before m_a and m_b.
    m_dist.reset();
    m_model.reset();
    m_a.reset();
    m_b.reset();
}

// Returns A's channel in the given group (0 or 1). Both indexes count from zero, so channel(1, 2)
// is the third channel of A in "two".
KVGroupChannel *tst_MsgDistributor::channel(int group, int no) const
{
    return m_model->groups().at(group)->groupDevices().at(0)->groupChannels().at(no);
}

// Packs the simple alarm message: channel number at byte 0, state at byte 4 (1 starts an alarm, 0
// ends it), zero at byte 16. The channel number counts from one, unlike the index that channel()
// takes.
static QByteArray ordinary(int channelNo, int state)
{
    QByteArray p;
    putU32(p, 0, quint32(channelNo));
    putU32(p, 4, quint32(state));
    putU32(p, 16, 0);
    return p;
}

void tst_MsgDistributor::drainGoesNewestFirstToEveryGroupDevice()
{
    // Code 191 is delivered as kind 0, 192 as kind 1 and 189 as kind 2.
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1));
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(2, 1));
    m_dist->cacheAlarm(m_a.get(), 190, ordinary(3, 1)); // no alarm kind: not cached
    QCOMPARE(m_dist->cachedDevices(), QList<KVDevice *>{m_a.get()});
    QCOMPARE(m_dist->cachedRecords(m_a.get()).size(), 2);
    QVERIFY(m_alarms.alarms.isEmpty()); // nothing before the drain

    // The 500 ms timer drains the cache.
    QTRY_COMPARE(m_alarms.alarms.size(), 4);
    KVGroupDevice *first = m_model->groups().at(0)->groupDevices().at(0);
    KVGroupDevice *second = m_model->groups().at(1)->groupDevices().at(0);
    // Two records times two group devices make four deliveries. The newer record, channel 2,
    // reaches both group devices before the older one reaches either.
    const QList<std::pair<KVGroupDevice *, int>> expected = {
        {first, 2}, {second, 2}, {first, 1}, {second, 1}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_alarms.alarms[i].groupDevice, expected[i].first);
        QCOMPARE(m_alarms.alarms[i].channelNo, expected[i].second);
        QCOMPARE(m_alarms.alarms[i].kind, 0);
    }
    // The pass takes the device entry out along with its records, so a second drain would find
    // nothing to repeat.
    QVERIFY(m_dist->cachedDevices().isEmpty());
    QVERIFY(m_dist->cachedRecords(m_a.get()).isEmpty());

    // A group device without forwarding receives nothing; a tree refresh drains at once.
    second->setAlarmForwarding(false);
    m_alarms.alarms.clear();
    m_dist->cacheAlarm(m_a.get(), 189, ordinary(4, 0));
    m_dist->refreshTreeNodes(m_a.get());
    // One delivery instead of two, since only the placement in "one" still forwards.
    QCOMPARE(m_alarms.alarms.size(), 1);
    QCOMPARE(m_alarms.alarms[0].groupDevice, first);
    QCOMPARE(m_alarms.alarms[0].kind, 2);
    QCOMPARE(m_alarms.alarms[0].state, 0);
}

void tst_MsgDistributor::perChannelFormYieldsOneRecordPerChannel()
{
    KVDeviceInfo info;
    std::memset(&info, 0, sizeof(info));
    // The device info decides how a 192 message is read: with these values the payload is taken as
    // bit masks over channels rather than as one channel and state.
    info.flags247 = 0x04;
    info.channelCount = 64;
    m_a->setDeviceInfo(info);
    QByteArray msg(92, '\0');
    // Bit 0 is set in both of the first two words and gives channel 1 with state 1. Word 7 belongs
    // to the next 32 channels: its bit 1 gives channel 32 + 1 + 1 = 34, and as nothing else is set
    // for that channel its state is 0.
    putU32(msg, 0, 1u << 0);
    putU32(msg, 4, 1u << 0);
    putU32(msg, 7 * 4, 1u << 1);
    m_dist->cacheAlarm(m_a.get(), 192, msg);
    const QList<KVAlarmRecord> records = m_dist->cachedRecords(m_a.get());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].channelNo(), 34); // newest first
    QCOMPARE(records[0].state(), 0);
    QCOMPARE(records[1].channelNo(), 1);
    QCOMPARE(records[1].state(), 1);
}

void tst_MsgDistributor::deviceWithoutGroupDevicesLosesItsAlarms()
{
    KVDevice lonely;
    m_dist->cacheAlarm(&lonely, 191, ordinary(1, 1));
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1));
    // Invoked by name on the same thread, the slot runs to its end before the call returns, so the
    // result can be checked at once.
    QMetaObject::invokeMethod(m_dist.get(), "processAlarmCache");
    QCOMPARE(m_alarms.alarms.size(), 2); // A's record to its two group devices only
    // The record leaves the cache although nobody received it. A start that is still on is kept
    // apart from the cache, which heldStarts() shows in a later test.
    QVERIFY(m_dist->cachedRecords(&lonely).isEmpty());
}

void tst_MsgDistributor::forgetDeviceDropsItsRecords()
{
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1));
    m_dist->cacheAlarm(m_b.get(), 191, ordinary(1, 1));
    m_dist->forgetDevice(m_a.get());
    QCOMPARE(m_dist->cachedDevices(), QList<KVDevice *>{m_b.get()});
    QMetaObject::invokeMethod(m_dist.get(), "processAlarmCache");
    // B sits in one group, so one delivery is right; a leftover record of A would add two more and
    // make three.
    QCOMPARE(m_alarms.alarms.size(), 1);
    QCOMPARE(m_alarms.alarms[0].groupDevice->device(), m_b.get());
}

void tst_MsgDistributor::alarmsStillOnReachTheFirstGroupDevice_data()
{
    // What happens while the device has no group device: "<code>:<channel>:<state>" caches a
    // record, "drain" runs the timer's pass, "logout" a tree refresh of the logged-out device,
    // "forget" its removal from the devices model. Then it is imported into group "one".
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("expected"); // "<kind>:<channel>", each a start, in order

    // "191:1:1" is code 191, channel 1, state 1, and comes out after the import as "0:1", kind 0
    // on channel 1.
    QTest::newRow("start") << QStringList{"191:1:1", "drain"} << QStringList{"0:1"};
    // Without a drain the record still waits in the cache at the import. It must arrive once, not
    // once from the cache and again as a held start.
    QTest::newRow("start still cached") << QStringList{"191:1:1"} << QStringList{"0:1"};
    QTest::newRow("start and end in one pass")
        << QStringList{"191:1:1", "191:1:0", "drain"} << QStringList{};
    QTest::newRow("start and end in two passes")
        << QStringList{"191:1:1", "drain", "191:1:0", "drain"} << QStringList{};
    QTest::newRow("start told again") << QStringList{"191:1:1", "drain", "191:1:1", "drain"}
                                      << QStringList{"0:1"};
    QTest::newRow("ended and started again")
        << QStringList{"191:1:1", "191:1:0", "drain", "191:1:1"} << QStringList{"0:1"};
    // The ends 191:2 and 189:1 match no open start, as channel or code differs. 192:2:0 ends the
    // second start, which leaves only 191 on channel 1.
    QTest::newRow("an end of another channel or kind")
        << QStringList{"191:1:1", "192:2:1", "drain", "191:2:0", "189:1:0", "192:2:0", "drain"}
        << QStringList{"0:1"};
    // Channel 3 started first and channel 2 later, so the import reports channel 2 before channel
    // 3, across passes as well as within one.
    QTest::newRow("newest first")
        << QStringList{"189:3:1", "drain", "192:2:1", "drain"} << QStringList{"1:2", "2:3"};
    QTest::newRow("logged out") << QStringList{"191:1:1", "drain", "logout"} << QStringList{};
    QTest::newRow("removed") << QStringList{"191:1:1", "drain", "forget"} << QStringList{};
}

void tst_MsgDistributor::alarmsStillOnReachTheFirstGroupDevice()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, expected);
    // C needs a row of its own because the import places it in the tree by its device ID. It has
    // no group device until then.
    const qint64 id = insertRow("INSERT INTO TDevice (Name, Address, Port, User, Password, "
                                "ChannelNum) VALUES ('C', '127.0.0.1', 7071, 'admin', 'pw', 4)",
                                {});
    KVDevice c;
    c.ID = id;
    c.Name = "C";
    c.ChannelNum = 4;
    for (const QString &step : before) {
        if (step == "drain") {
            QMetaObject::invokeMethod(m_dist.get(), "processAlarmCache");
        } else if (step == "logout") {
            m_dist->refreshTreeNodes(&c);
        } else if (step == "forget") {
            m_dist->forgetDevice(&c);
        } else {
            const QStringList p = step.split(':');
            m_dist->cacheAlarm(&c, p[0].toInt(), ordinary(p[1].toInt(), p[2].toInt()));
        }
    }
    // Whatever the steps were, nothing may be delivered while the device has no place in the tree.
    QVERIFY(m_alarms.alarms.isEmpty());

    // Index (0, 0) is group "one". The new group device lands behind A, which is why the next line
    // takes the last one.
    QCOMPARE(m_model->addDeviceAtIndex(&c, m_model->index(0, 0)), 1);
    KVGroupDevice *gd = m_model->groups().at(0)->groupDevices().last();
    QCOMPARE(gd->device(), &c);
    // This pass also delivers a record that was still cached at the import, so the comparison
    // below holds with or without an earlier drain.
    QMetaObject::invokeMethod(m_dist.get(), "processAlarmCache");
    QStringList got;
    for (const ForwardedAlarm &a : std::as_const(m_alarms.alarms)) {
        QCOMPARE(a.groupDevice, gd);
        QCOMPARE(a.state, 1);
        got << QString("%1:%2").arg(a.kind).arg(a.channelNo);
    }
    QCOMPARE(got, expected);
    // Told once: later passes bring nothing more, and the device's own ends go on as usual.
    QMetaObject::invokeMethod(m_dist.get(), "processAlarmCache");
    QCOMPARE(m_alarms.alarms.size(), expected.size());
    QVERIFY(m_dist->heldStarts(&c).isEmpty());
    // c is destroyed on return while the distributor lives until cleanup(), so its pointer must be
    // dropped here.
    m_dist->forgetDevice(&c);
}

void tst_MsgDistributor::soundsFollowKindsAndSwitch()
{
    KVConfig *config = KVConfig::instance();
    // KVConfig is one shared instance, so the test sets every path it depends on.
    config->m_soundMotionDetection.setString("/snd/motion.wav");
    config->m_soundVideoException.setString("/snd/loss.wav");
    config->m_soundAlarmInput.setString("");
    // All three kind bits are set for table index 0, which is channel 1 in the messages. Every
    // other channel stays without kinds.
    m_a->addAlarmSoundKinds(0, 1 | 2 | 4);

    // Sounds off: nothing plays.
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1));
    QVERIFY(m_sounds.isEmpty());
    // Each start below is an alarm of its own: those before it have ended. (A start told
    // again while its alarm is on starts nothing, its sound included.)
    const auto allEnded = [this] { m_dist->closeOpenAlarms(m_a.get()); };
    allEnded();

    m_dist->setAlarmSoundEnabled(true);
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1));
    m_dist->cacheAlarm(m_a.get(), 189, ordinary(1, 1));
    m_dist->cacheAlarm(m_a.get(), 192, ordinary(1, 1)); // empty path: silent
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(2, 1)); // channel 2 has no sound kinds
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(99, 1)); // outside the table: silent
    // Five starts give two plays: 191 and 189 on channel 1. The empty path, the channel without
    // kinds and the channel outside the table add no line.
    QCOMPARE(m_sounds, (QStringList{"play 0 /snd/motion.wav", "play 2 /snd/loss.wav"}));

    // No group device forwards: no sound.
    for (KVGroup *group : m_model->groups())
        for (KVGroupDevice *gd : group->groupDevices())
            gd->setAlarmForwarding(false);
    allEnded();
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1));
    QCOMPARE(m_sounds.size(), 2);

    // One edition plays whatever the channel's kinds say.
    m_model->groups().at(0)->groupDevices().at(0)->setAlarmForwarding(true);
    // The edition outlasts this test, which is why init() sets it back each time.
    setEdition("Brenlow");
    allEnded();
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(2, 1));
    QCOMPARE(m_sounds.last(), QString("play 0 /snd/motion.wav"));

    // A strategy's sound plays with the switch off, and turning the switch off stops only the
    // sounds the switch let through.
    m_dist->playStrategySound(2);
    QCOMPARE(m_sounds.last(), QString("play 2 /snd/loss.wav"));
    // Kind 0 was last started by an alarm and kind 2 by a strategy, so the log must end with the
    // stop of kind 0.
    m_dist->setAlarmSoundEnabled(false);
    QCOMPARE(m_sounds.last(), QString("stop 0"));
    m_dist->playStrategySound(0);
    QCOMPARE(m_sounds.last(), QString("play 0 /snd/motion.wav"));
    allEnded();
    m_dist->cacheAlarm(m_a.get(), 191, ordinary(1, 1)); // the switch is off again: silent
    // The three plays are the first start with the switch on, the one under the other edition and
    // the strategy's. The start just above adds none.
    QCOMPARE(m_sounds.count(QString("play 0 /snd/motion.wav")), 3);
}

void tst_MsgDistributor::soundKindsComeFromTheLinkage()
{
    const qint64 strategy = insertRow("INSERT INTO TAlarmConfigStrategy (Name) VALUES ('s')", {});
    const QString cfg = "INSERT INTO TAlarmConfig (StrategyID, AlarmType, TriggerSound) "
                        "VALUES (?, ?, ?)";
    // TriggerSound decides whether an alarm type contributes a kind bit: types 0 and 1 do here,
    // type 2 does not.
    insertRow(cfg, {strategy, 0, 1}); // motion sounds
    insertRow(cfg, {strategy, 1, 1}); // alarm input sounds
    insertRow(cfg, {strategy, 2, 0}); // video loss silent
    // Only channel 0 of A in the first group is linked to the strategy.
    insertRow("INSERT INTO TChannelAlarmStrategy (ChannelID, StrategyID) VALUES (?, ?)",
              {m_channelRow, strategy});

    m_dist->refreshDevice(m_a.get(), true);
    // Types 0 and 1 together give 1 | 4 = 5, not 1 | 2 = 3, so the kind bits are not simply 1 <<
    // AlarmType. The result is stored on the device under the channel's index, although the link
    // belongs to a single placement.
    QCOMPARE(m_a->alarmSoundKinds(0), 1u | 4u);
    QCOMPARE(m_a->alarmSoundKinds(1), 0u);
    QCOMPARE(channel(0, 0)->m_alarmConfigID, strategy);
    // -1 marks a channel without a strategy.
    QCOMPARE(channel(1, 0)->m_alarmConfigID, qint64(-1)); // the other placement has none
    QCOMPARE(m_b->alarmSoundKinds(0), 0u);
}

void tst_MsgDistributor::inUse_data()
{
    QTest::addColumn<int>("preview");
    QTest::addColumn<int>("playback");
    QTest::addColumn<bool>("inUse");
    // States 0 and 1 count as idle and states 2 and 3 as in use, for preview and playback alike.
    // One of the two being in use is enough.
    QTest::newRow("idle") << 1 << 1 << false;
    QTest::newRow("disconnected") << 0 << 0 << false;
    QTest::newRow("live") << 2 << 0 << true;
    QTest::newRow("live, offline") << 3 << 0 << true;
    QTest::newRow("remote playback") << 1 << 2 << true;
    QTest::newRow("playback, offline") << 0 << 3 << true;
}

void tst_MsgDistributor::inUse()
{
    QFETCH(int, preview);
    QFETCH(int, playback);
    QFETCH(bool, inUse);
    // Only one channel in "two" changes state; the answer must carry up from it to its group
    // device, its group and the device.
    KVGroupChannel *ch = channel(1, 2);
    ch->m_previewState = preview;
    ch->m_playbackState = playback;
    QCOMPARE(m_dist->isChannelInUse(ch), inUse);
    QCOMPARE(m_dist->isGroupDeviceInUse(m_model->groups().at(1)->groupDevices().at(0)), inUse);
    QCOMPARE(m_dist->isGroupInUse(m_model->groups().at(1)), inUse);
    QCOMPARE(m_dist->isDeviceInUse(m_a.get()), inUse);
    QCOMPARE(m_dist->isDeviceIdInUse(m_a->ID), inUse);
    // Use is counted per placement: group "one" holds A as well, but its own channels are idle.
    QVERIFY(!m_dist->isGroupInUse(m_model->groups().at(0)));
    QVERIFY(!m_dist->isDeviceInUse(m_b.get()));
}

void tst_MsgDistributor::closingViews()
{
    FakeLivePage live;
    FakePlaybackPage playback;
    KVSessionServices::setPageSource([&] { return QList<QObject *>{&live, &playback}; });
    // The cells show A in different groups and with different second arguments, 0 and 1, so
    // closing the device has to reach both.
    FakeCell a0(channel(0, 0), 0);
    FakeCell a1(channel(1, 1), 1);
    // Returns null for a channel that no cell shows, as happens for channel(0, 3) below.
    KVSessionServices::setCellLookup([&](KVGroupChannel *ch) -> KVLiveCell * {
        for (FakeCell *cell : {&a0, &a1}) {
            if (cell->channel() == ch)
                return cell;
        }
        return nullptr;
    });

    m_dist->closeChannel(channel(0, 3)); // shown nowhere live
    QCOMPARE(a0.stops + a1.stops, 0);
    // The playback page is told even when no live cell shows the channel.
    QCOMPARE(playback.stoppedChannels, QList<KVGroupChannel *>{channel(0, 3)});

    m_dist->closeDeviceChannels(m_a.get());
    QCOMPARE(a0.stops, 1);
    QCOMPARE(a1.stops, 1);
    // Four channels in each of two placements make 8, on top of the one closed before.
    QCOMPARE(playback.stoppedChannels.size(), 1 + 8);

    m_dist->closeDeviceChannels(m_b.get());
    QCOMPARE(playback.stoppedChannels.size(), 1 + 8 + 1);
}

void tst_MsgDistributor::playbackNotices()
{
    FakeLivePage live;
    FakePlaybackPage playback;
    KVSessionServices::setPageSource([&] { return QList<QObject *>{&live, &playback}; });
    // Each of these three cells differs from the first in one respect: subA has second argument 1,
    // mainB belongs to device B. Only mainA may be stopped.
    FakeCell mainA(channel(0, 0), 0);
    FakeCell subA(channel(0, 1), 1);
    FakeCell mainB(m_model->groups().at(1)->groupDevices().at(1)->groupChannels().at(0), 0);
    live.cells = {&mainA, &subA, &mainB};
    // Catches the notices shown to the user; at(n).at(0) is the text of the n-th one.
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);

    m_dist->stopLiveAndPlayback(m_a.get());
    QCOMPARE(mainA.stops, 1);
    QCOMPARE(subA.stops, 0);
    QCOMPARE(mainB.stops, 0);
    QCOMPARE(live.calls, (QStringList{"hideControlBar", "updatePageInfo", "syncGroupTree"}));
    QCOMPARE(playback.calls, QStringList{"stop"});
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), getText(1764));

    m_dist->stopDownloadsAndPlayback();
    // The call log still holds the first "stop". The new entries show that downloads are stopped
    // before playback.
    QCOMPARE(playback.calls, (QStringList{"stop", "stopDownloads", "stop"}));
    QCOMPARE(toasts.at(1).at(0).toString(), getText(1765));
}

// The expected lists hold the letters left on, in order, each as a code and a value.
void tst_MsgDistributor::alarmLetters_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<QStringList>("channel0");
    QTest::addColumn<QStringList>("channel1");

    // Channel 0: state 5, record mode 4, byte 36 = 0; channel 1: motion and input mask bits.
    QTest::newRow("generic") << "tarvelon" << 376 << QStringList{"191 1"}
                             << QStringList{"191 0"};
    QTest::newRow("Fellspar")
        << "Fellspar" << 376 << QStringList{"194 0", "204 0", "191 1", "192 1", "213 1"}
        << QStringList{"191 0", "192 0"};
    // 374 bytes is one short of the 375 at which the record is used, so no letter comes on.
    QTest::newRow("short record") << "Fellspar" << 374 << QStringList{} << QStringList{};
}

void tst_MsgDistributor::alarmLetters()
{
    QFETCH(QString, edition);
    QFETCH(int, recordSize);
    QFETCH(QStringList, channel0);
    QFETCH(QStringList, channel1);
    setEdition(edition);

    FakeLivePage live;
    KVSessionServices::setPageSource([&] { return QList<QObject *>{&live}; });
    // c0 and c1 sit in different groups, since cells are matched by device and channel number
    // whatever the placement. The cell of B and the cell without a channel must stay untouched.
    FakeCell c0(channel(0, 0), 0);
    FakeCell c1(channel(1, 1), 0);
    FakeCell other(m_model->groups().at(1)->groupDevices().at(1)->groupChannels().at(0), 0);
    FakeCell empty(nullptr, 0);
    live.cells = {&c0, &c1, &other, &empty};

    QByteArray record(recordSize, '\0');
    // Bit 1 stands for channel index 1, as these masks count from zero. Bytes 300 and 343 carry
    // the values for channel 0.
    putU32(record, 20, 1u << 1);
    putU32(record, 28, 1u << 1);
    record[300] = 5;
    record[343] = 4;
    m_dist->showAlarmStatusOsd(record, m_a.get());

    QCOMPARE(c0.lettersOn(), channel0);
    QCOMPARE(c1.lettersOn(), channel1);
    if (recordSize >= 375) {
        // Every letter goes off first.
        QCOMPARE(c0.osd.mid(0, 7).filter(QStringLiteral(" off ")).size(), 7);
    }
    QVERIFY(other.osd.isEmpty());
    QVERIFY(empty.osd.isEmpty());
}

void tst_MsgDistributor::upgradeListCreatedOnlyWhenNeeded()
{
    FakeUpgradeList list;
    bool created = false;
    // Mimics a list that is created on demand: null until someone asks with create set, and the
    // same list from then on.
    KVSessionServices::setUpgradeListSource([&](bool create) -> KVUpgradeList * {
        if (create)
            created = true;
        return created ? &list : nullptr;
    });
    // An update with zeros and true does not ask for creation, so without a list it has no effect.
    // The same call further down does arrive, because the list exists by then.
    m_dist->updateUpgradeRow(m_a.get(), 0, 0, true);
    QVERIFY(!created);
    QVERIFY(list.calls.isEmpty());

    m_dist->updateUpgradeRow(m_a.get(), 1, 40, false);
    m_dist->startUpgradeNow(m_a.get());
    m_dist->updateUpgradeRow(m_a.get(), 0, 0, true);
    QCOMPARE(list.calls, (QStringList{"update 1 40 0", "add", "start", "update 0 0 1"}));
}

void tst_MsgDistributor::screenSwitchTicks()
{
    QSignalSpy ticks(m_dist.get(), &DevMsgDistributor::screenSwitchRemainTick);
    QSignalSpy switches(m_dist.get(), &DevMsgDistributor::multiScreenSwitchRequest);
    QSignalSpy syncs(m_dist.get(), &DevMsgDistributor::syncAllScreenSwitchRequest);

    m_dist->startScreenSwitch(500); // below one second: nothing starts
    QCOMPARE(syncs.size(), 0);

    m_dist->startScreenSwitch(3000);
    QCOMPARE(syncs.size(), 1);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Each call stands for one elapsed second, so the countdown is tested without waiting.
        QMetaObject::invokeMethod(m_dist.get(), "processScreenSwitch");
        seen << ticks.last().at(0).toInt();
        if (i == 2)
            QCOMPARE(switches.size(), 1); // the switch comes with the tick that reached 0
    }
    // 3000 ms is a count of 3: the passes report 2, 1 and 0, then the count starts over at 3 and
    // the fourth pass reports 2.
    QCOMPARE(seen, (QList<int>{2, 1, 0, 2}));
    QCOMPARE(switches.size(), 1);

    m_dist->stopScreenSwitch();
    // -1 tells listeners that no countdown is running, as distinct from 0, which is a switch
    // falling due.
    QCOMPARE(ticks.last().at(0).toInt(), -1);
}

void tst_MsgDistributor::screenSoundClosesTheOthers()
{
    FakeLivePage live;
    KVSessionServices::setPageSource([&] { return QList<QObject *>{&live}; });
    QSignalSpy closes(m_dist.get(), &DevMsgDistributor::closeSoundRequest);

    // Set explicitly in both halves, because the shared configuration keeps its value between
    // tests.
    KVConfig::instance()->m_enableMultiSound.setBool(false);
    m_dist->openScreenSound(nullptr, 5, 0);
    QCOMPARE(closes.size(), 1);
    QCOMPARE(live.calls, QStringList{"updateSoundButton"});

    // Several panes may play at once: nobody is asked to close.
    KVConfig::instance()->m_enableMultiSound.setBool(true);
    m_dist->openScreenSound(nullptr, 5, 0);
    // Still the one request from the first call; the second added none.
    QCOMPARE(closes.size(), 1);
}

int main(int argc, char **argv)
{
    // Has to come before the tests open the database or read the configuration.
    prepareSessionHome();
    // The application object supplies the event handling that lets the 500 ms timer fire while
    // QTRY_COMPARE waits.
    QGuiApplication app(argc, argv);
    tst_MsgDistributor t;
    // qExec() returns the number of failed tests, so the exit code is 0 only when all pass.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_msgdistributor.moc"
