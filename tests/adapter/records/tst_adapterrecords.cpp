/*
 * Checks the binary layout of the adapter's records and the identity of the objects it starts. The
 * layout half is a table: the data function records, for each pinned type or field, the value the
 * compiler gives and the number the wire demands, and one small test body compares the two row by
 * row. The other half runs against the simulated fleet, starting two connections and an upgrade,
 * comparing their ids, then stopping them and probing a stopped one. The halves share no state;
 * the second releases the adapter once its last probe is done.
 */
#include "AdapterTestSupport.h"

#include <QSet>

#include <cstddef>

// Devices and the client exchange these records as raw bytes: a field that drifts by one
// byte reads another field's value without any error, so every offset the client or the
// simulated devices read is pinned here, beside the sizes.

class tst_AdapterRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with wireLayout() by the _data suffix, so renaming one without the other
    // leaves the test without its rows.
    void wireLayout_data();
    void wireLayout();
    void startedObjectsCarryTheirIdInTheSecondWord();
};

// The field text goes straight into offsetof, so nested members and array elements work too, as in
// status.state or items[1][2]. The int casts are needed because offsetof gives a size_t, and Qt
// Test stops on a value whose type differs from its int column.
#define FIELD(type, field, offset)                                                         \
    QTest::newRow(#type "." #field) << int(offsetof(type, field)) << int(offset)
#define SIZE(type, size) QTest::newRow("sizeof " #type) << int(sizeof(type)) << int(size)

// A new record needs its SIZE row and a FIELD row for each offset relied on. The size alone would
// miss two fields of equal width that changed places.
void tst_AdapterRecords::wireLayout_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");

    SIZE(KVDeviceInfo, 424);
    FIELD(KVDeviceInfo, ability, 120);
    FIELD(KVDeviceInfo, temporaryInput, 160);
    FIELD(KVDeviceInfo, mainEncodeCapacity, 164);
    FIELD(KVDeviceInfo, channelCount, 166);
    FIELD(KVDeviceInfo, videoStandard, 167);
    FIELD(KVDeviceInfo, alarmInCount, 168);
    FIELD(KVDeviceInfo, alarmOutCount, 169);
    FIELD(KVDeviceInfo, changePassword, 173);
    FIELD(KVDeviceInfo, mobileSwitchChannels, 174);
    FIELD(KVDeviceInfo, privacyZoneCapacity, 177);
    FIELD(KVDeviceInfo, subRateLow, 179);
    FIELD(KVDeviceInfo, subRateHigh, 180);
    FIELD(KVDeviceInfo, streamLimit, 184);
    FIELD(KVDeviceInfo, dualTalk, 185);
    FIELD(KVDeviceInfo, pageReport, 220);
    FIELD(KVDeviceInfo, motionGridMode, 221);
    FIELD(KVDeviceInfo, resolutionFamily, 222);
    FIELD(KVDeviceInfo, networkFlags, 223);
    FIELD(KVDeviceInfo, encodeCapacityMode1, 226);
    FIELD(KVDeviceInfo, flags228, 228);
    FIELD(KVDeviceInfo, flags229, 229);
    FIELD(KVDeviceInfo, flags230, 230);
    FIELD(KVDeviceInfo, flags231, 231);
    FIELD(KVDeviceInfo, flags232, 232);
    FIELD(KVDeviceInfo, poePorts, 233);
    FIELD(KVDeviceInfo, modelByte, 234);
    FIELD(KVDeviceInfo, analyticsDivisor, 235);
    FIELD(KVDeviceInfo, flags240, 240);
    FIELD(KVDeviceInfo, fpsRule, 241);
    FIELD(KVDeviceInfo, hybridFlags, 244);
    FIELD(KVDeviceInfo, analogCount, 245);
    FIELD(KVDeviceInfo, bitRateListKind, 246);
    FIELD(KVDeviceInfo, flags247, 247);
    FIELD(KVDeviceInfo, subCapacitySwitch, 280);
    FIELD(KVDeviceInfo, remotePlayOption, 282);
    FIELD(KVDeviceInfo, permissions, 284);
    // The later elements pin the stride of the array: 284 + 32 = 316, then 348 and 380. A wider or
    // narrower element type would fail here even with the array's start unmoved.
    FIELD(KVDeviceInfo, permissions[1], 316);
    FIELD(KVDeviceInfo, permissions[2], 348);
    FIELD(KVDeviceInfo, permissions[3], 380);

    SIZE(KVChannelStatus, 48);
    FIELD(KVChannelStatus, state, 28);
    FIELD(KVChannelStatus, encodeOptions, 38);
    FIELD(KVChannelStatus, value190, 40);
    FIELD(KVChannelStatus, ability, 44);
    SIZE(KVChannelListEntry, 56);
    // The embedded status begins at 8, so its own offsets shift by that much: state 8 + 28 = 36,
    // ability 8 + 44 = 52. The sizes agree, 8 + 48 = 56.
    FIELD(KVChannelListEntry, status.state, 36);
    FIELD(KVChannelListEntry, status.ability, 52);

    SIZE(KVAlarmMessage, 92);
    // Two elements fix both start and stride: words 6 and 14 lie 32 bytes apart, so each word is 4
    // bytes and word 0 sits at offset 0.
    FIELD(KVAlarmMessage, words[6], 24);
    FIELD(KVAlarmMessage, words[14], 56);
    FIELD(KVChannelStateMessage, values[0], 16);
    FIELD(KVChannelStateMessage, values[2], 24);
    SIZE(KVFtpUpgradeProgress, 4);
    SIZE(KVAlarmStatusRecord, 376);
    FIELD(KVAlarmStatusRecord, motionMask, 20);
    FIELD(KVAlarmStatusRecord, alarmInMask, 28);
    FIELD(KVAlarmStatusRecord, channel0Letter, 36);
    FIELD(KVAlarmStatusRecord, channelState, 300);
    FIELD(KVAlarmStatusRecord, upgradeStatus, 332);
    FIELD(KVAlarmStatusRecord, recordMode, 343);
    SIZE(KVPeaAnalysisMessage, 264);
    FIELD(KVPeaAnalysisMessage, rules[1], 40);
    SIZE(KVOscAnalysisMessage, 272);
    FIELD(KVOscAnalysisMessage, itemMask, 8);
    // Written out to show the indexing: items start at 16, take 8 bytes each and stand four to a
    // row, so row 1, column 2 is item 6, at 16 + 48 = 64.
    FIELD(KVOscAnalysisMessage, items[1][2], 16 + 8 * (4 * 1 + 2));

    SIZE(ParamSelector, 36);
    SIZE(ColourParam, 16);
    FIELD(ColourParam, channelWord, 4);
    FIELD(ColourParam, hue, 8);
    FIELD(ColourParam, saturation, 11);
    FIELD(ColourParam, restoreDefaults, 12);
    FIELD(ColourParam, modeBits, 14);
    SIZE(KVViewAreaRect, 16);
    SIZE(OsdTextRecord, 180);
    FIELD(OsdTextRecord, fontSize, 28);
    FIELD(OsdTextRecord, red, 32);
    FIELD(OsdTextRecord, blue, 34);
    FIELD(OsdTextRecord, left, 36);
    FIELD(OsdTextRecord, bottom, 48);
    FIELD(OsdTextRecord, text, 52);
    SIZE(PtzControlRequest, 12);
    SIZE(ZeroChannelSwitch, 32);
    FIELD(ZeroChannelSwitch, alone, 5);
    FIELD(ZeroChannelSwitch, channel, 6);

    SIZE(PageChannelReport, 36);
    SIZE(ZeroChannelReply, 40);
    FIELD(ZeroChannelReply, windowCount, 4);
    FIELD(ZeroChannelReply, alone, 5);
    FIELD(ZeroChannelReply, channels, 8);
    SIZE(EmailTestBlock, 164);
    FIELD(EmailTestBlock, port, 2);
    FIELD(EmailTestBlock, server, 4);
    FIELD(EmailTestBlock, sender, 40);
    FIELD(EmailTestBlock, receiver, 76);
    FIELD(EmailTestBlock, password, 112);
    SIZE(DdnsTestBlock, 124);
    // The texts start at an odd offset and follow every 36 bytes (1, 37, 73), so nothing may be
    // padded in before them.
    FIELD(DdnsTestBlock, host, 1);
    FIELD(DdnsTestBlock, user, 37);
    FIELD(DdnsTestBlock, password, 73);
    SIZE(FtpTestBlock, 128);
    FIELD(FtpTestBlock, port, 36);
    FIELD(FtpTestBlock, user, 40);
    FIELD(FtpTestBlock, password, 76);
    SIZE(CloudUpgradeBlock, 32);

    SIZE(LocalRecordRequest, 536);
    FIELD(LocalRecordRequest, source, 8);
    // Each path has 260 bytes: 16 + 260 = 276 for the second, and 276 + 260 = 536 for the whole
    // record.
    FIELD(LocalRecordRequest, recordPath, 16);
    FIELD(LocalRecordRequest, picturePath, 276);
    SIZE(PictureFromRecordRequest, 536);
    FIELD(PictureFromRecordRequest, recordPath, 16);
    FIELD(PictureFromRecordRequest, picturePath, 276);
    SIZE(SwitchRecordRequest, 272);
    FIELD(SwitchRecordRequest, path, 4);
    SIZE(FileListEntry, 296);
    FIELD(FileListEntry, start, 280);
    FIELD(FileListEntry, end, 288);

    SIZE(SdkDateTime, 8);
    FIELD(SdkDateTime, month, 2);
    FIELD(SdkDateTime, second, 6);
    SIZE(RecordTimeSpan, 16);
    SIZE(RecordSegmentInfo, 28);
    FIELD(RecordSegmentInfo, start, 4);
    FIELD(RecordSegmentInfo, end, 12);
    FIELD(RecordSegmentInfo, recordType, 20);
    FIELD(RecordSegmentInfo, size, 24);
    SIZE(RecordDateInfo, 8);
    FIELD(RecordDateInfo, year, 4);
    FIELD(RecordDateInfo, month, 6);
    FIELD(RecordDateInfo, day, 7);
    SIZE(RecordDownloadFile, 264);
    FIELD(RecordDownloadFile, fileType, 260);

    SIZE(LanSearchResult, 348);
    FIELD(LanSearchResult, mask, 52);
    FIELD(LanSearchResult, gateway, 68);
    FIELD(LanSearchResult, extra1, 84);
    FIELD(LanSearchResult, extra2, 100);
    FIELD(LanSearchResult, mediaPort, 116);
    FIELD(LanSearchResult, webPort, 120);
    FIELD(LanSearchResult, addressMode, 124);
    FIELD(LanSearchResult, deviceName, 128);
    FIELD(LanSearchResult, passThrough1, 156);
    FIELD(LanSearchResult, passThrough2, 160);
    FIELD(LanSearchResult, firmware, 164);
    FIELD(LanSearchResult, typeName, 204);
    FIELD(LanSearchResult, mac, 240);
    FIELD(LanSearchResult, channelCount, 276);
    FIELD(LanSearchResult, p2pId, 282);
    // Fields named as in LanSearchResult are packed differently here: mask, gateway and the extras
    // are 4 bytes apart instead of 16, and the ports 2 instead of 4. Values have to be carried
    // over field by field; a block copy would not line up.
    SIZE(DeviceNetworkInfo, 116);
    FIELD(DeviceNetworkInfo, user, 16);
    FIELD(DeviceNetworkInfo, password, 26);
    FIELD(DeviceNetworkInfo, oldIp, 40);
    FIELD(DeviceNetworkInfo, newIp, 44);
    FIELD(DeviceNetworkInfo, mask, 48);
    FIELD(DeviceNetworkInfo, gateway, 52);
    FIELD(DeviceNetworkInfo, extra1, 56);
    FIELD(DeviceNetworkInfo, extra2, 60);
    FIELD(DeviceNetworkInfo, mediaPort, 64);
    FIELD(DeviceNetworkInfo, webPort, 66);
    FIELD(DeviceNetworkInfo, passThrough1, 72);
    FIELD(DeviceNetworkInfo, passThrough2, 76);
    FIELD(DeviceNetworkInfo, mac, 80);

    // As long as SdkDateTime but in another order: the second is at 1 here and at 6 there, the
    // month at 5 and at 2. Swapping the two types would pass every size check, which is why the
    // offsets matter.
    SIZE(DeviceLogTime, 8);
    FIELD(DeviceLogTime, second, 1);
    FIELD(DeviceLogTime, month, 5);
    FIELD(DeviceLogTime, year, 6);
    SIZE(DeviceLogQuery, 24);
    FIELD(DeviceLogQuery, end, 8);
    FIELD(DeviceLogQuery, mainType, 16);
    FIELD(DeviceLogQuery, subType, 20);
    SIZE(DeviceLogRecord, 64);
    FIELD(DeviceLogRecord, mainType, 9);
    FIELD(DeviceLogRecord, logType, 12);
    FIELD(DeviceLogRecord, detail, 16);
    SIZE(DeviceLogResult, 8);
    SIZE(DeviceLogSearch, 56);
    FIELD(DeviceLogSearch, start, 4);
    FIELD(DeviceLogSearch, end, 28);
    FIELD(DeviceLogSearch, type, 52);
    SIZE(DeviceLogList, 19208);
    // The first entry follows an 8-byte head and each is one 64-byte DeviceLogRecord. The total of
    // 19208 leaves room for (19208 - 8) / 64 = 300 of them.
    FIELD(DeviceLogList, entries[1], 8 + 64);

    SIZE(IpcSearchRecord, 336);
    FIELD(IpcSearchRecord, ip, 4);
    FIELD(IpcSearchRecord, mask, 8);
    // The number in such a name is the field's offset in this record, so word12 belongs at 12 and
    // text296 at 296.
    FIELD(IpcSearchRecord, word12, 12);
    FIELD(IpcSearchRecord, port, 24);
    FIELD(IpcSearchRecord, word28, 28);
    FIELD(IpcSearchRecord, text32, 32);
    FIELD(IpcSearchRecord, bytes112, 112);
    FIELD(IpcSearchRecord, protocol, 148);
    FIELD(IpcSearchRecord, poeUnlock, 151);
    FIELD(IpcSearchRecord, text152, 152);
    FIELD(IpcSearchRecord, onPoePort, 188);
    FIELD(IpcSearchRecord, poeChannel, 189);
    FIELD(IpcSearchRecord, word192, 192);
    FIELD(IpcSearchRecord, word196, 196);
    FIELD(IpcSearchRecord, text236, 236);
    FIELD(IpcSearchRecord, text296, 296);

    // The record search request keeps the wire offsets of its fields before the pointers.
    FIELD(RecordQueryRequest, from, 8);
    FIELD(RecordQueryRequest, to, 16);
    FIELD(RecordQueryRequest, typeMask, 24);
    FIELD(RecordQueryRequest, channelMasks, 28);
    FIELD(RecordQueryRequest, reserved, 40);
    // A pointer must start on a multiple of its size. With 8-byte pointers, offset 60 is padded to
    // 64; with 4-byte pointers it stays at 60. From here on the layout depends on the build.
    FIELD(RecordQueryRequest, receiver, 60 + (sizeof(void*) == 8 ? 4 : 0));
}

#undef FIELD
#undef SIZE

void tst_AdapterRecords::wireLayout()
{
    // Runs once per row, so a mismatch fails under its own row name, such as "ColourParam.hue",
    // and the remaining rows are still checked.
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

// The client reads the id of a started object from its second word without knowing its type;
// a stopped object stays readable until the adapter is released, and is refused.
void tst_AdapterRecords::startedObjectsCarryTheirIdInTheSecondWord()
{
    resetFleet();
    EventRecorder first, second;
    KVHANDLE a = loggedIn(&first, kDvr4);
    KVHANDLE b = connectTo(&second, kNvr32);
    QVERIFY(a && b);
    QTemporaryDir dir;
    const QByteArray path = firmwareFile(dir);
    RemoteUpgradeRequest request;
    // Only a pointer into the byte array is stored, so path has to outlive the request.
    request.path = path.constData();
    request.mode = 1;
    request.receiver = &first;
    request.user = &first;
    void* upgrade = QKVAdapterStartRemoteUpgrade(a, &request);
    QVERIFY(upgrade);

    // Taken while all three are running, across two kinds of object, because ids must differ
    // between connections and upgrades as well as within one kind.
    const QList<quint32> ids = {kvAdapterObjectId(a), kvAdapterObjectId(b),
                                kvAdapterObjectId(upgrade)};
    QVERIFY(!ids.contains(0u));
    // A set drops duplicates: ids 5, 6, 6 would leave a set of 2 against a list of 3.
    QCOMPARE(QSet<quint32>(ids.begin(), ids.end()).size(), ids.size());

    // Takes the address of the handle and clears it, whereas the connection below is stopped by
    // value, so b still points at the stopped object for the checks that follow.
    QKVAdapterStopRemoteUpgrade(a, &upgrade);
    QCOMPARE(upgrade, nullptr);
    QKVAdapterConnectionStop(b);
    QCOMPARE(kvAdapterObjectId(b), ids[1]);
    // The full 424 bytes of KVDeviceInfo, so that a refusal cannot be put down to a buffer that is
    // too short.
    QByteArray block(424, '\0');
    QVERIFY(QKVAdapterGetDevInfo(b, block.data(), block.size()) != 0);
    QKVAdapterRelease();
}

QTEST_MAIN(tst_AdapterRecords)
#include "tst_adapterrecords.moc"
