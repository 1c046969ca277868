/*
 * Checks the code that turns device messages into alarms, channel states, analytics shapes and
 * virtual channel lists, using hand-built little-endian payloads in place of a connected device.
 * The first tests call the KVDevicePayload readers directly on bytes or coordinates; the next ones
 * feed whole messages into a KVDevice and query its analytics store by channel. The last two build
 * a virtual device's channel list, first in memory and then against a fresh database. In the store
 * and virtual channel tests the steps build on the state left by earlier ones, so their order
 * matters.
 */
#include "KVDevice.h"
#include "KVDevicePayload.h"
#include "KVVirtualChannel.h"
#include "KVVirtualChannelTable.h"
#include "SessionTestEnv.h"

#include <QtTest>

using namespace SessionTestEnv;

// Readers of the device payloads, the analytics store and the virtual channel list: the parts of a
// session that work on bytes and lists alone.
class tst_DevicePayload : public QObject
{
    Q_OBJECT

private slots:
    void perChannelAlarms_data();
    void perChannelAlarms();
    void ordinaryAlarm();
    void channelStateOffsetsByKind();
    void channelListFillsWhatWasDelivered();
    void lineGeometry_data();
    void lineGeometry();
    void objectRectangles();
    void analyticsStoreFollowsBothKinds();
    void analyticsQueriesOutsideTheChannelCount();
    void virtualChannels();
    void virtualChannelRows();
};

// Word 0 is the mask of reporting channels 0-31 and word 1 holds their states; channels 32-63 use
// words 7 and 15. Bit n stands for zero-based channel n, while the expected numbers count from
// one, so bit 3 gives channel 4.
void tst_DevicePayload::perChannelAlarms_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<QList<int>>("states");
    // The record size follows the code, not the payload: the same 92 bytes give 20-byte records
    // for 191 and 16-byte ones for 189.
    QTest::addColumn<int>("recordSize");

    QByteArray bit3(92, '\0');
    putU32(bit3, 0, 1u << 3);
    putU32(bit3, 4, 1u << 3);
    QTest::newRow("bit 3 on") << 191 << bit3 << 16 << QList<int>{4} << QList<int>{1} << 20;
    QTest::newRow("video loss keeps 16 bytes")
        << 189 << bit3 << 16 << QList<int>{4} << QList<int>{1} << 16;

    QByteArray wide(92, '\0');
    putU32(wide, 0, 1u << 0);          // channel 0 reports, state off
    putU32(wide, 7 * 4, 1u << 1);      // alarm mask of channels 32-63: channel 33
    putU32(wide, 15 * 4, 1u << 1);     // its state
    QTest::newRow("channels 0 and 33")
        << 192 << wide << 64 << QList<int>{1, 34} << QList<int>{0, 1} << 20;
    // With a count of 32 the walk must stop before words 7 and 15, so the alarm of channel 33 in
    // the same payload goes unreported.
    QTest::newRow("count limits the walk")
        << 192 << wide << 32 << QList<int>{1} << QList<int>{0} << 20;

    // Twelve bytes hold words 0 to 2. Channel 0 is still read, but the mask at byte 28 and the
    // state at byte 60 are absent, so a count of 64 must not lead the reader past the end.
    QByteArray shortWide = wide.left(12);
    QTest::newRow("masks of higher channels not delivered")
        << 192 << shortWide << 64 << QList<int>{1} << QList<int>{0} << 20;
    // Seven bytes hold the whole mask word but only three bytes of the state word, so nothing is
    // reported although the bits are all set.
    QTest::newRow("too short for any mask")
        << 191 << QByteArray(7, '\xff') << 16 << QList<int>{} << QList<int>{} << 20;
}

void tst_DevicePayload::perChannelAlarms()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(int, channelCount);
    QFETCH(QList<int>, channels);
    QFETCH(QList<int>, states);
    QFETCH(int, recordSize);

    const auto alarms = KVDevicePayload::perChannelAlarms(payload, code, channelCount);
    // A failed QCOMPARE leaves the function, so this size check also keeps the indexing below
    // within the expected lists.
    QCOMPARE(alarms.size(), channels.size());
    for (int i = 0; i < alarms.size(); ++i) {
        QCOMPARE(alarms[i].channelNo, channels[i]);
        // The channel number is held twice, beside the record and inside it, and the two must
        // agree.
        QCOMPARE(alarms[i].record.channelNo(), channels[i]);
        QCOMPARE(alarms[i].record.state(), states[i]);
        QCOMPARE(alarms[i].record.size(), recordSize);
    }
}

// The ordinary form names one channel in word 0 and its state in word 1. The number is taken as it
// stands: 7 stays 7, with no step from zero-based to one-based as in the mask form.
void tst_DevicePayload::ordinaryAlarm()
{
    QByteArray payload;
    putU32(payload, 0, 7);
    putU32(payload, 4, 1);
    // Writing at byte 16 grows the payload to 20 bytes and leaves words 2 and 3 zero, so word 4 is
    // the last one that exists.
    putU32(payload, 16, 0xABCD);
    KVDevicePayload::ChannelAlarm alarm;
    QVERIFY(KVDevicePayload::ordinaryAlarm(payload, 191, alarm));
    QCOMPARE(alarm.channelNo, 7);
    QCOMPARE(alarm.record.bytes(), payload);
    QCOMPARE(alarm.record.word(4), 0xABCDu);
    QCOMPARE(alarm.record.word(5), 0u); // beyond the record: no read past its end

    // A short message still carries the words the alarm model reads, zero-filled.
    QVERIFY(KVDevicePayload::ordinaryAlarm(payload.left(8), 191, alarm));
    // Eight delivered bytes are padded to the size the code calls for, 20 for 191 and 16 for 189,
    // the same sizes as in the mask form.
    QCOMPARE(alarm.record.size(), 20);
    QCOMPARE(alarm.record.state(), 1);
    QVERIFY(KVDevicePayload::ordinaryAlarm(payload.left(8), 189, alarm));
    QCOMPARE(alarm.record.size(), 16);

    // Three bytes cannot hold even the channel word, so the message is refused rather than padded.
    QVERIFY(!KVDevicePayload::ordinaryAlarm(QByteArray(3, '\1'), 191, alarm));
}

// The flag selects where the last two words lie: true reads value and ability at bytes 16 and 20,
// false at 20 and 24. Three different numbers in a row make a wrong offset show at once.
void tst_DevicePayload::channelStateOffsetsByKind()
{
    QByteArray payload;
    putU32(payload, 0, 5);
    // Stored little-endian, 0x102 is the bytes 02 01, so a reader taking the low byte gets 2.
    putU32(payload, 4, 0x102);
    putU32(payload, 16, 11);
    putU32(payload, 20, 22);
    putU32(payload, 24, 33);

    KVDevicePayload::ChannelState s;
    QVERIFY(KVDevicePayload::channelState(payload, true, s));
    QCOMPARE(s.index, 5);
    QCOMPARE(int(s.state), 2); // low byte only
    QCOMPARE(s.value, 11u);
    QCOMPARE(s.ability, 22u);
    QVERIFY(KVDevicePayload::channelState(payload, false, s));
    QCOMPARE(s.value, 22u);
    QCOMPARE(s.ability, 33u);

    // 24 bytes hold the kind-3 words but not those of other kinds.
    QVERIFY(KVDevicePayload::channelState(payload.left(24), true, s));
    // The ability word for this kind ends at byte 28, four bytes past what was delivered.
    QVERIFY(!KVDevicePayload::channelState(payload.left(24), false, s));
    // Index and state are both present in 8 bytes, yet the report is refused as a whole because
    // value and ability are missing.
    QVERIFY(!KVDevicePayload::channelState(payload.left(8), true, s));
}

// An entry is 56 bytes, with the state at byte 36 and the ability word at byte 52. The reader
// returns how many whole entries it copied.
void tst_DevicePayload::channelListFillsWhatWasDelivered()
{
    QByteArray reply;
    for (int i = 0; i < 16; ++i) {
        QByteArray entry(56, '\0');
        entry[36] = char(i % 2 ? 2 : 0);
        putU32(entry, 52, 0x100u + quint32(i));
        reply += entry;
    }
    KVChannelStatus blank;
    std::memset(&blank, 0, sizeof(blank));
    // The replies built here carry only states 0 and 2, so a 9 found later marks a record the
    // reader did not touch.
    blank.state = 9;

    QVector<KVChannelStatus> statuses(16, blank);
    QCOMPARE(KVDevicePayload::channelList(reply, statuses), 16);
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(int(statuses[i].state), i % 2 ? 2 : 0);
        QCOMPARE(statuses[i].ability, 0x100u + quint32(i));
    }

    // Ten whole entries and half of the eleventh: the rest keep their records.
    QVector<KVChannelStatus> partial(16, blank);
    // 10 * 56 + 28 = 588 bytes. The cut falls before byte 36 of the eleventh entry, and that entry
    // must be skipped entirely instead of half filled.
    QCOMPARE(KVDevicePayload::channelList(reply.left(10 * 56 + 28), partial), 10);
    QCOMPARE(partial[9].ability, 0x109u);
    QCOMPARE(int(partial[10].state), 9);
    QCOMPARE(int(partial[15].state), 9);
}

// The ten expected values are the two end points, then M, A and B. A and B are M plus the step
// from Q to M turned a right angle either way: the step (13, 0) gives (50, -13) and (50, 13). A
// one-way line has -1, -1 in place of B.
void tst_DevicePayload::lineGeometry_data()
{
    QTest::addColumn<QList<int>>("line");
    QTest::addColumn<bool>("twoWay");
    QTest::addColumn<QList<int>>("expected");
    // M = (50, 0), Q = (37, 0): A = (50, -13), B = (50, 13).
    QTest::newRow("horizontal, one way") << QList<int>{0, 0, 100, 0} << false
                                         << QList<int>{0, 0, 100, 0, 50, 0, 50, -13, -1, -1};
    QTest::newRow("horizontal, two way") << QList<int>{0, 0, 100, 0} << true
                                         << QList<int>{0, 0, 100, 0, 50, 0, 50, -13, 50, 13};
    // Each product truncates toward zero before the sums: M = (-1 + 2, 2 - 1) = (1, 1),
    // Q = (-1 + 1, 3 - 1) = (0, 2), so A = (0, 0) and B = (2, 2).
    QTest::newRow("truncation toward zero") << QList<int>{-3, 5, 5, -3} << true
                                            << QList<int>{-3, 5, 5, -3, 1, 1, 0, 0, 2, 2};
}

void tst_DevicePayload::lineGeometry()
{
    QFETCH(QList<int>, line);
    QFETCH(bool, twoWay);
    QFETCH(QList<int>, expected);
    const AnalysisLine l = KVDevicePayload::peaLine(qint16(line[0]), qint16(line[1]),
                                                 qint16(line[2]), qint16(line[3]), twoWay);
    QList<int> got;
    for (qint16 v : l.v)
        got << v;
    QCOMPARE(got, expected);
}

// Byte 0 enables the block, byte 1 is the rule mask and bytes 8-15 hold one item mask per rule.
// Rectangles start at byte 16, 8 bytes each and four to a rule, so rule r, item i lies at 16 + 8 *
// (4 * r + i).
void tst_DevicePayload::objectRectangles()
{
    QByteArray block(KVDevicePayload::OscBlockSize, '\0');
    block[0] = 1;
    block[1] = char(0x81); // rules 0 and 7
    block[8 + 0] = 0x5;    // items 0 and 2 of rule 0
    block[8 + 7] = 0x8;    // item 3 of rule 7
    block[8 + 3] = 0xF;    // rule 3 is not in the rule mask
    putI16(block, 16 + 8 * (4 * 0 + 2), 12);
    // Rule 7, item 3 starts at 16 + 8 * 31 = 264; adding 6 reaches its fourth coordinate, v[3].
    putI16(block, 16 + 8 * (4 * 7 + 3) + 6, -7);
    QVector<AnalysisArea> rects;
    QVERIFY(KVDevicePayload::oscBlock(block.constData(), rects));
    // Two items of rule 0 and one of rule 7 make three, in rule and then item order; the four
    // items of rule 3 do not count.
    QCOMPARE(rects.size(), 3);
    QCOMPARE(int(rects[1].v[0]), 12);
    QCOMPARE(int(rects[2].v[3]), -7);

    block[0] = 0;
    // A disabled block returns false and also empties the list, so the rectangles of the previous
    // call do not linger.
    QVERIFY(!KVDevicePayload::oscBlock(block.constData(), rects));
    QVERIFY(rects.isEmpty());
}

// Builds one block per channel; channels not listed stay all zero, which reads as disabled. Rule
// slots start at byte 8 and are 32 bytes apart, so rule 1 begins at byte 40.
static QByteArray peaMessage(int channels, const QList<int> &enabled)
{
    QByteArray msg(channels * KVDevicePayload::PeaBlockSize, '\0');
    for (int n : enabled) {
        const int b = n * KVDevicePayload::PeaBlockSize;
        msg[b] = 1;
        msg[b + 1] = 0x3; // rules 0 and 1
        msg[b + 2] = 0x2; // rule 1 is a region
        putI16(msg, b + 8, 10);
        // Four bytes into the slot is the third 16-bit value, the line's v[2].
        putI16(msg, b + 12, 30);
        putI16(msg, b + 8 + 32, 1);
        // Byte 30 of the slot is the region's sixteenth and last value, v[15].
        putI16(msg, b + 8 + 32 + 30, 16);
    }
    return msg;
}

// Listed channels get a single rectangle, rule 0 item 0, whose first coordinate is 99.
static QByteArray oscMessage(int channels, const QList<int> &enabled)
{
    QByteArray msg(channels * KVDevicePayload::OscBlockSize, '\0');
    for (int n : enabled) {
        const int b = n * KVDevicePayload::OscBlockSize;
        msg[b] = 1;
        msg[b + 1] = 0x1;
        msg[b + 8] = 0x1;
        putI16(msg, b + 16, 99);
    }
    return msg;
}

// Line and object rules arrive in separate messages but share one store per channel, which lives
// as long as either kind has something in it.
void tst_DevicePayload::analyticsStoreFollowsBothKinds()
{
    KVDevice device;
    device.ChannelNum = 2;
    QVector<AnalysisLine> lines;
    QVector<AnalysisPerimeter> regions;
    QVector<AnalysisArea> rects;

    device.storePeaAnalysis(peaMessage(2, {0}));
    QVERIFY(device.peaAnalysisInfo(0, lines, regions));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(int(lines[0].v[2]), 30);
    QCOMPARE(regions.size(), 1);
    QCOMPARE(int(regions[0].v[15]), 16);
    QVERIFY(!device.peaAnalysisInfo(1, lines, regions));

    // Object rules join the same channel's store.
    device.storeOscAnalysis(oscMessage(2, {0}));
    QVERIFY(device.oscAnalysisInfo(0, rects));
    QCOMPARE(rects.size(), 1);
    QCOMPARE(int(rects[0].v[0]), 99);

    // A disabled line block empties the lines but keeps the store for its rectangles.
    device.storePeaAnalysis(peaMessage(2, {}));
    QVERIFY(device.peaAnalysisInfo(0, lines, regions));
    QVERIFY(lines.isEmpty() && regions.isEmpty());
    QVERIFY(device.oscAnalysisInfo(0, rects));
    QCOMPARE(rects.size(), 1);

    // With both kinds empty the channel's store goes.
    device.storeOscAnalysis(oscMessage(2, {}));
    QVERIFY(!device.oscAnalysisInfo(0, rects));
    QVERIFY(!device.peaAnalysisInfo(0, lines, regions));

    // A message cut inside channel 1's block leaves channel 1 as it was.
    device.storePeaAnalysis(peaMessage(2, {0, 1}));
    // Channel 0's block is complete and disabled, so its store goes; channel 1 has only 100 bytes
    // of its block, which must not be taken as a disabling one.
    QByteArray cut = peaMessage(2, {}).left(KVDevicePayload::PeaBlockSize + 100);
    device.storePeaAnalysis(cut);
    QVERIFY(!device.peaAnalysisInfo(0, lines, regions));
    QVERIFY(device.peaAnalysisInfo(1, lines, regions));
    QCOMPARE(lines.size(), 1);

    device.clearAnalysisInfo();
    QVERIFY(!device.peaAnalysisInfo(1, lines, regions));
}

void tst_DevicePayload::analyticsQueriesOutsideTheChannelCount()
{
    KVDevice device;
    device.ChannelNum = 1;
    device.storePeaAnalysis(peaMessage(1, {0}));
    // The lists are filled beforehand so that a refused query that cleared them would be noticed.
    QVector<AnalysisLine> lines(3);
    QVector<AnalysisPerimeter> regions(2);
    QVERIFY(!device.peaAnalysisInfo(1, lines, regions));
    QVERIFY(!device.peaAnalysisInfo(-1, lines, regions));
    QCOMPARE(lines.size(), 3); // untouched
    QCOMPARE(regions.size(), 2);
}

// A positive result is the number of channels added. The negative ones seen here are -1 for no
// source, -2 for a full list, -3 when no channel of the source is left to add, and -4 for a single
// channel already present or outside the source.
void tst_DevicePayload::virtualChannels()
{
    KVDevice source;
    source.ID = 7;
    source.ChannelNum = 4;
    KVDevice virt;
    virt.ID = 50;
    virt.IsVirtualDevice = true;
    quint64 used = 0;

    QCOMPARE(virt.addVirtualChannel(nullptr, -1, used), -1);
    QCOMPARE(virt.addVirtualChannel(&source, 2, used), 1);
    QCOMPARE(virt.addVirtualChannel(&source, 2, used), -4);
    QCOMPARE(virt.addVirtualChannel(&source, 9, used), -4); // not a channel of the source
    used = 0;
    QCOMPARE(virt.addVirtualChannel(&source, -1, used), 3); // the three free ones
    // Bits 0, 1 and 3 are the channels this call added. Channel 2 was skipped although its bit had
    // been reset, so duplicates are found in the list, not in the mask.
    QCOMPARE(used, quint64(0b1011));
    QCOMPARE(virt.ChannelNum, 4u);
    QCOMPARE(virt.addVirtualChannel(&source, -1, used), -3);
    // The list keeps the order of adding: channel 2 came first, and the bulk add put channel 0
    // behind it.
    QCOMPARE(virt.virtualChannelAt(0)->ChannelNo, 2);
    QCOMPARE(virt.virtualChannelAt(1)->RealDeviceID, qint64(7));
    QCOMPARE(virt.virtualChannelAt(1)->realDevice(), &source);
    QCOMPARE(virt.virtualChannelAt(4), nullptr);

    // The limit of 64 stops a bulk add and refuses any further one.
    KVDevice big;
    big.ID = 8;
    big.ChannelNum = 64;
    used = 0;
    // Four places were taken, so 64 - 4 = 60 of the 64 channels fit.
    QCOMPARE(virt.addVirtualChannel(&big, -1, used), 60);
    QCOMPARE(virt.virtualChannels().size(), 64);
    QCOMPARE(virt.addVirtualChannel(&big, -1, used), -2);

    // Removal only unlinks the object; the caller must keep the pointer and delete it.
    KVVirtualChannel *first = virt.virtualChannelAt(0);
    virt.removeVirtualChannel(0);
    QCOMPARE(virt.ChannelNum, 63u);
    QVERIFY(!virt.virtualChannels().contains(first));
    delete first;
    virt.renumberVirtualChannels();
    QCOMPARE(virt.virtualChannelAt(10)->RowNo, 10);
    QCOMPARE(virt.virtualChannelAt(10)->VirtualDeviceID, qint64(50));
}

// Follows the rows of virtual device 9 through insert, load, edit on a copy and sync, using
// several KVDevice objects with the same ID. Ids are kept in variables because positions change on
// the way.
void tst_DevicePayload::virtualChannelRows()
{
    QVERIFY(freshSessionDatabase());
    QVERIFY(execOk("INSERT INTO TDevice (ID, Name, IsVirtualDevice) VALUES (9, 'wall', 1)"));
    KVDevice source;
    source.ID = 3;
    source.ChannelNum = 4;
    KVDevice built;
    built.ID = 9;
    built.IsVirtualDevice = true;
    quint64 used = 0;
    QCOMPARE(built.addVirtualChannel(&source, 3, used), 1);
    QCOMPARE(built.addVirtualChannel(&source, 1, used), 1);
    QVERIFY(KVVirtualChannelTable::insertAllOfDevice(&built));
    // Inserting writes the new row ids back into the channel objects, which is what later lookups
    // rely on.
    const qint64 idOf3 = built.virtualChannelAt(0)->ID;
    const qint64 idOf1 = built.virtualChannelAt(1)->ID;
    QVERIFY(idOf3 > 0 && idOf1 > 0 && idOf3 != idOf1);

    // One row the database refuses fails the whole call, and the others are still stored.
    QVERIFY(execOk("CREATE TRIGGER refuse_zero BEFORE INSERT ON TVirtualChannel "
                   "WHEN NEW.ChannelNo = 0 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    KVDevice partly;
    partly.ID = 9;
    partly.IsVirtualDevice = true;
    used = 0;
    QCOMPARE(partly.addVirtualChannel(&source, 0, used), 1);
    QCOMPARE(partly.addVirtualChannel(&source, 2, used), 1);
    QVERIFY(!KVVirtualChannelTable::insertAllOfDevice(&partly));
    QVERIFY(partly.virtualChannelAt(0)->ID <= 0);
    QVERIFY(partly.virtualChannelAt(1)->ID > 0);
    // The trigger must go before the sync below stores a new channel 0, and the stray row of
    // channel 2 must go before the load expects two rows.
    QVERIFY(execOk("DROP TRIGGER refuse_zero"));
    QVERIFY(execOk("DELETE FROM TVirtualChannel WHERE ID = ?", {partly.virtualChannelAt(1)->ID}));

    KVDevice loaded;
    loaded.ID = 9;
    loaded.IsVirtualDevice = true;
    loaded.loadVirtualChannels();
    QCOMPARE(loaded.ChannelNum, 2u);
    QCOMPARE(loaded.virtualChannelAt(0)->ChannelNo, 3);
    QCOMPARE(loaded.virtualChannelAt(1)->ChannelNo, 1);
    QCOMPARE(loaded.virtualChannelById(idOf1)->RowNo, 1);
    QCOMPARE(loaded.virtualChannelAt(0)->realDevice(), nullptr); // bound by the registry

    // The editor works on a copy: channel 3 leaves the front, a new channel 0 is appended.
    KVDevice edited;
    edited = loaded;
    QCOMPARE(edited.virtualChannels().size(), 2);
    // Assignment copies the channel objects too; with shared pointers, the delete below would
    // destroy a channel that loaded still holds.
    QVERIFY(edited.virtualChannelAt(0) != loaded.virtualChannelAt(0)); // own objects
    KVVirtualChannel *taken = edited.virtualChannelAt(0);
    edited.removeVirtualChannel(0);
    delete taken;
    used = 0;
    QCOMPARE(edited.addVirtualChannel(&source, 0, used), 1);

    loaded.syncVirtualChannels(&edited);
    // The count rises from 2 to 3: one channel was added, and nothing is subtracted here for the
    // dropped one.
    QCOMPARE(loaded.ChannelNum, 3u);
    QCOMPARE(edited.virtualChannels().size(), 1); // the new one moved to the registered device
    QCOMPARE(loaded.virtualChannelById(idOf1)->RowNo, 0);
    KVVirtualChannel *added = loaded.virtualChannelAt(1);
    QCOMPARE(added->ChannelNo, 0);
    QVERIFY(added->ID > 0);

    KVDevice reread;
    reread.ID = 9;
    reread.IsVirtualDevice = true;
    reread.loadVirtualChannels();
    QCOMPARE(reread.ChannelNum, 3u);
    // The moved channel's and the new channel's positions were stored; the dropped one (still a
    // row until the registry removes it) kept its own.
    QCOMPARE(reread.virtualChannelById(idOf1)->RowNo, 0);
    // Two rows now hold position 0, so the checks look channels up by id instead of by place in
    // the list.
    QCOMPARE(reread.virtualChannelById(idOf3)->RowNo, 0);
    QCOMPARE(reread.virtualChannelById(added->ID)->RowNo, 1);
}

int main(int argc, char **argv)
{
    // The settings folder is prepared before the application object and the tests exist, so that
    // they start with the tests' own settings.
    prepareSessionHome();
    QCoreApplication app(argc, argv);
    tst_DevicePayload t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_devicepayload.moc"
