/*
 * Drives the adapter's parameter calls against simulated devices and checks both what the caller
 * gets back and what the device did. A test logs in with an EventRecorder that counts the device's
 * events, builds a query or set request by hand or through the small helpers, and compares bytes
 * at fixed offsets of the records. Reads go through two forms, one that hands records to callbacks
 * and one that fills the caller's buffers, and the round trip requires both to agree. Fleet edits
 * a login or read depends on, such as a channel count or a web port, are made before logging in.
 */
#include "AdapterTestSupport.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QXmlStreamReader>

namespace {

// The user pointer of the callback reads. The callbacks get no length, so both sizes must be set
// here before the query starts, or the copies come out empty.
struct Collected
{
    QList<QByteArray> headers;
    QList<QByteArray> items;
    // One letter per callback, H or I, so a test can check that the header came before the items.
    QStringList order;
    int headerSize = 0;
    int itemSize = 0;
};

void onHeader(const void* data, void* user)
{
    auto* c = static_cast<Collected*>(user);
    c->headers.append(QByteArray(static_cast<const char*>(data), c->headerSize));
    c->order.append(QStringLiteral("H"));
}

void onItem(const void* data, void* user)
{
    auto* c = static_cast<Collected*>(user);
    c->items.append(QByteArray(static_cast<const char*>(data), c->itemSize));
    c->order.append(QStringLiteral("I"));
}

// Selects everything by setting every bit of every mask word; the size field must hold the
// record's own size.
ParamSelector allChannels()
{
    ParamSelector s;
    s.size = sizeof(ParamSelector);
    for (quint32& m : s.mask)
        m = 0xFFFFFFFFu;
    return s;
}

// Reads one parameter in the callback form: the header, then every selected item.
int readCallbacks(KVHANDLE h, quint32 id, const void* selector, int headerSize, int itemSize,
                  Collected* got)
{
    // The sizes go into the collector first because the callbacks run during the query below and
    // copy that many bytes.
    got->headerSize = headerSize;
    got->itemSize = itemSize;
    ParamQueryRequest q;
    q.paramId = id;
    // The request takes a non-const selector because some forms write into it, as the defaults of
    // 601 do.
    q.selector = const_cast<void*>(selector);
    q.headerSize = quint32(headerSize);
    // A size of 0 also leaves the callback null, so a record without a header or without items is
    // not asked for that part.
    q.headerCallback = headerSize ? onHeader : nullptr;
    q.itemSize = quint32(itemSize);
    q.itemCallback = itemSize ? onItem : nullptr;
    q.user = got;
    return QKVAdapterQueryParam(h, &q);
}

// Reads one parameter in the buffer form: header and `count` items.
int readEx(KVHANDLE h, quint32 id, const KVSimParamShape& s, int count, QByteArray* header,
           QByteArray* items, bool defaults = false)
{
    // Both output arrays are replaced on each call, so pointers taken from them earlier, for
    // instance in a ParamSetRequest, are stale after a read.
    const ParamSelector sel = allChannels();
    ParamQueryExRequest q;
    q.paramId = id;
    q.selector = &sel;
    *header = QByteArray(int(s.headerSize), '\0');
    *items = QByteArray(int(s.itemSize) * count, '\0');
    if (s.headerSize) {
        q.header = header->data();
        q.headerSize = s.headerSize;
    }
    // With a count of 0 the item fields stay unset and only the header is read.
    if (s.itemSize && count) {
        q.items = items->data();
        q.itemSize = s.itemSize;
        q.itemCount = quint32(count);
    }
    // The same request serves both calls; only the source differs, current values or defaults.
    return defaults ? QKVAdapterQueryDefaultParamEx(h, &q) : QKVAdapterQueryParamEx(h, &q);
}

// Writes a parameter of the header form.
int setHeader(KVHANDLE h, quint32 id, const QByteArray& header)
{
    ParamSetRequest set;
    set.paramId = id;
    set.header = header.constData();
    return QKVAdapterSetParam(h, &set);
}

// Adds the device to the fleet, logs in to it and reads its network record (parameter 511);
// null when it did not log in or the read failed.
KVHANDLE networkAfterLogin(const KVSimDevice& device, EventRecorder* r, QByteArray* network)
{
    KVSimFleet::instance()->addDevice(device);
    // The temporary from toLatin1 lives until the end of this statement, so the pointer is valid
    // for the whole login call.
    KVHANDLE h = loggedIn(r, device.address.toLatin1().constData());
    QByteArray unused;
    // A null handle short-circuits the test, so no read is tried on it.
    if (!h || readEx(h, 511, *KVSimParamTable::find(511), 0, network, &unused) != 0)
        return nullptr;
    return h;
}

QByteArray channelList(EventRecorder* r, KVHANDLE h)
{
    // Counted before the command goes out, so an earlier 611 notice is not taken for the answer.
    // On timeout the result is an empty array.
    const int before = r->count(KVSdkEvent::DeviceNotify, 611);
    QKVAdapterSimpleCmd(h, 611, 890, nullptr, 0);
    if (!QTest::qWaitFor([&] { return r->count(KVSdkEvent::DeviceNotify, 611) > before; },
                         kTestWaitMs))
        return QByteArray();
    return r->ofType(KVSdkEvent::DeviceNotify).last().payload;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The init slot runs before each row, cleanupTestCase once after the last test.
class tst_AdapterParams : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void roundTripEveryId_data();
    void roundTripEveryId();
    void callbackFormsAndSelectors();
    void bufferFormNeverWritesBeyondTheRequest();
    void writesActOnTheDevice();
    void restoreOfEveryGroup();
    void failuresReachTheCaller();
    void temporaryIpCameraSearch();
    void webPortOnlyOnLoopback_data();
    void webPortOnlyOnLoopback();
    void webPageNamesItsLanguages_data();
    void webPageNamesItsLanguages();
};

void tst_AdapterParams::roundTripEveryId_data()
{
    QTest::addColumn<quint32>("id");
    int n = 0;
    const KVSimParamShape* shapes = KVSimParamTable::all(&n);
    for (int k = 0; k < n; ++k) {
        // Only ids that can be both read and written make a row, since the test does both; 521 is
        // write only and 701 read only, so neither fits.
        if (shapes[k].readable && shapes[k].writable)
            QTest::newRow(QByteArray::number(shapes[k].id).constData()) << shapes[k].id;
    }
}

// Every id: read in the buffer form, change one byte per record, write, read back in the
// callback form; the defaults stay as they were.
void tst_AdapterParams::roundTripEveryId()
{
    QFETCH(quint32, id);
    const KVSimParamShape& s = *KVSimParamTable::find(id);
    // The item count depends on the device as well as on the shape, so it is asked of the same
    // hybrid device the test logs in to.
    const int count = KVSimFleet::instance()->device(kHybridName).itemCount(s);
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kHybrid);
    QVERIFY(h);

    QByteArray header, items;
    QCOMPARE(readEx(h, id, s, count, &header, &items), 0);
    // Records with a size word start with their own size. 524 is left out because a device may
    // answer it in a shorter layout, 72 instead of 152 bytes, and then the word says 72.
    if (s.headerSize && s.headerSizeWord && id != 524)
        QCOMPARE(u32At(header, 0), s.headerSize);
    if (s.itemSizeWord && count)
        QCOMPARE(u32At(items, 0), s.itemSize);
    QByteArray defaultsBefore, defaultItemsBefore;
    // The defaults are read before the write, so the comparison at the end shows whether the write
    // leaked into them.
    QCOMPARE(readEx(h, id, s, count, &defaultsBefore, &defaultItemsBefore, true), 0);

    // Changing the last byte catches a copy that stops short and leaves the size word at the start
    // intact.
    if (!header.isEmpty())
        header[header.size() - 1] = char(0x5A);
    // Item k ends at (k + 1) * itemSize - 1: with 16-byte items, item 1 gets 0x61 at byte 31. The
    // value differs from item to item, so swapped items show up.
    for (int k = 0; k < count; ++k)
        items[(k + 1) * int(s.itemSize) - 1] = char(0x60 + k);
    ParamSetRequest set;
    set.paramId = id;
    // constData of an empty QByteArray is not null, so an absent part is passed as an explicit
    // null.
    set.header = header.isEmpty() ? nullptr : header.constData();
    set.items = items.isEmpty() ? nullptr : items.constData();
    set.itemCount = quint32(count);
    QCOMPARE(QKVAdapterSetParam(h, &set), 0);
    // The device must have received the header directly followed by the items, byte for byte.
    QCOMPARE(KVSimFleet::instance()->lastSet(kHybridName, id), header + items);

    Collected got;
    const ParamSelector sel = allChannels();
    QCOMPARE(readCallbacks(h, id, &sel, int(s.headerSize), int(s.itemSize), &got), 0);
    if (!header.isEmpty()) {
        QCOMPARE(got.headers.size(), 1);
        QByteArray back = got.headers.first();
        // Bytes 8 to 14 hold the year in two bytes, then month, day, hour, minute and second. They
        // are taken from the written record so that the rest can be compared exactly.
        if (id == 524)
            back.replace(8, 7, header.mid(8, 7));     // the clock moves on
        QCOMPARE(back, header);
    }
    QCOMPARE(got.items.size(), count);
    QCOMPARE(got.items.join(), items);

    QByteArray defaultsAfter, defaultItemsAfter;
    QCOMPARE(readEx(h, id, s, count, &defaultsAfter, &defaultItemsAfter, true), 0);
    // The defaults of 524 carry a running clock too, so the same seven bytes are evened out here.
    if (id == 524)
        defaultsAfter.replace(8, 7, defaultsBefore.mid(8, 7));
    QCOMPARE(defaultsAfter, defaultsBefore);
    QCOMPARE(defaultItemsAfter, defaultItemsBefore);
}

void tst_AdapterParams::callbackFormsAndSelectors()
{
    // The default channel count is raised so that channel 35 exists for the 508 case below.
    KVSimFleet::instance()->editDevice(kNvrName, [](KVSimDevice& d) { d.setChannelCount(40); });
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);

    // Header before items, one item per disk.
    Collected disks;
    QCOMPARE(readCallbacks(h, 503, nullptr, 528, 48, &disks), 0);
    QCOMPARE(disks.order, QStringList({"H", "I", "I", "I", "I"}));

    // A record passed as its own selector comes back through the header callback.
    QByteArray own(272, '\0');
    // 0x10 and 0x01 are the low and high byte of 0x0110, which is 272, the record's own size.
    own[0] = char(0x10);
    own[1] = char(0x01);
    Collected maintain;
    QCOMPARE(readCallbacks(h, 525, own.constData(), 272, 0, &maintain), 0);
    QCOMPARE(maintain.headers.size(), 1);
    QCOMPARE(u32At(maintain.headers.first(), 0), 272u);

    // The identity block: buffer, size and only an item callback.
    Collected identity;
    // Set by hand because readCallbacks ties each callback to its own size, while this form gives
    // the size as headerSize and takes the record through the item callback.
    identity.itemSize = 476;
    QByteArray buffer(476, '\0');
    ParamQueryRequest i;
    i.paramId = 502;
    i.selector = buffer.data();
    i.headerSize = 476;
    i.itemCallback = onItem;
    i.user = &identity;
    QCOMPARE(QKVAdapterQueryParam(h, &i), 0);
    QCOMPARE(identity.items.size(), 1);

    // Defaults of 601 asked without callbacks: the record given as selector is filled.
    QByteArray zero(96, '\0');
    zero[0] = char(96);
    ParamQueryRequest z;
    z.paramId = 601;
    z.selector = zero.data();
    z.headerSize = 96;
    QCOMPARE(QKVAdapterQueryDefaultParam(h, &z), 0);
    QCOMPARE(int(zero[43]), 1);                     // the NVR has a zero channel
    QCOMPARE(int(zero[48 + 1]), 1);

    // 508 asks for one channel; channels from 32 on also by 0xFFFF0000 + ch.
    for (int ch : {3, 35}) {
        ParamSelector sel = {};
        sel.size = 36;
        // Channel 3 becomes the bit 0x00000008. Channel 35 has no bit in the first 32-bit word,
        // and shifting by 35 would be undefined, so it becomes 0xFFFF0023, where 0x23 is 35.
        if (ch < 32)
            sel.mask[0] = 1u << ch;
        else
            sel.mask[0] = 0xFFFF0000u + quint32(ch);
        Collected colour;
        QCOMPARE(readCallbacks(h, 508, &sel, 0, 16, &colour), 0);
        QCOMPARE(colour.items.size(), 1);
        // Each colour record names its channel at offset 4 in the same coding the selector used.
        QCOMPARE(u32At(colour.items.first(), 4),
                 ch < 32 ? (1u << ch) : 0xFFFF0000u + quint32(ch));
    }

    // 591: the mask picks streams.
    for (quint32 mask : {7u, 2u}) {
        ParamSelector sel = {};
        sel.size = 36;
        sel.mask[0] = mask;
        Collected roi;
        QCOMPARE(readCallbacks(h, 591, &sel, 0, 200, &roi), 0);
        // Mask 7 has three bits set and yields three items; mask 2 has one bit and yields one.
        QCOMPARE(roi.items.size(), mask == 7u ? 3 : 1);
    }

    // 531 read as one item in the buffer form.
    QByteArray alarm(72, '\0');
    const ParamSelector sel = allChannels();
    ParamQueryExRequest e;
    e.paramId = 531;
    e.selector = &sel;
    e.items = alarm.data();
    e.itemSize = 72;
    e.itemCount = 1;
    QCOMPARE(QKVAdapterQueryParamEx(h, &e), 0);
    QCOMPARE(u32At(alarm, 0), 72u);
}

void tst_AdapterParams::bufferFormNeverWritesBeyondTheRequest()
{
    EventRecorder r;
    KVHANDLE hybrid = loggedIn(&r, kHybrid);
    QVERIFY(hybrid);
    // Two of the eight analog channels asked: the guard after them stays.
    QByteArray analog(2 * 32 + 16, '\x77');
    const ParamSelector sel = allChannels();
    ParamQueryExRequest q;
    q.paramId = 597;
    q.selector = &sel;
    q.items = analog.data();
    q.itemSize = 32;
    // The buffer has 80 bytes: 64 for two items of 32, then 16 guard bytes of 0x77. The selector
    // asks for all channels, so the item count alone must limit what is written.
    q.itemCount = 2;
    QCOMPARE(QKVAdapterQueryParamEx(hybrid, &q), 0);
    QCOMPARE(analog.mid(64), QByteArray(16, '\x77'));
    // The name starts at byte 8 of each item. Nine bytes are compared so that the terminating zero
    // is checked as well.
    QCOMPARE(analog.mid(8, 9), QByteArray("Analog 1", 9));
    QCOMPARE(analog.mid(32 + 8, 9), QByteArray("Analog 2", 9));

    // An older device answers 524 in its 72-byte layout inside the 152-byte buffer.
    EventRecorder d;
    KVHANDLE dvr = loggedIn(&d, kDvr4);
    QVERIFY(dvr);
    QByteArray time(152 + 8, '\x77');
    ParamQueryExRequest t;
    t.paramId = 524;
    t.header = time.data();
    t.headerSize = 152;
    QCOMPARE(QKVAdapterQueryParamEx(dvr, &t), 0);
    QCOMPARE(u32At(time, 0), 72u);
    // The buffer was filled with 0x77, so zeros in bytes 72 to 151 show that the rest of the
    // requested size is cleared. The 8 guard bytes after 152 must stay as they were.
    QCOMPARE(time.mid(72, 80), QByteArray(80, '\0'));
    QCOMPARE(time.mid(152), QByteArray(8, '\x77'));
}

void tst_AdapterParams::writesActOnTheDevice()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);
    const KVSimParamShape& s524 = *KVSimParamTable::find(524);

    // 524 moves the device clock, sent as the item pointer with a count of 0.
    QByteArray time, none;
    QCOMPARE(readEx(h, 524, s524, 0, &time, &none), 0);
    // The year counts from 2000, so 30 is 2030. It takes two bytes, the fields after it one byte
    // each.
    const quint16 year = 30;
    std::memcpy(time.data() + 8, &year, 2);
    time[10] = 1;
    time[11] = 2;
    time[12] = 3;
    time[13] = 4;
    time[14] = 5;
    ParamSetRequest setTime;
    setTime.paramId = 524;
    setTime.items = time.constData();
    QCOMPARE(QKVAdapterSetParam(h, &setTime), 0);
    const qint64 clock = fleet->device(kNvrName).nowUs();
    const QDateTime expected(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // The clock runs on after the write, so up to a minute of difference is allowed. From 03:04:05
    // that cannot change the month or day read back below.
    QVERIFY(qAbs(clock / 1000 - expected.toMSecsSinceEpoch()) < 60000);
    time.fill('\0');
    QCOMPARE(readEx(h, 524, s524, 0, &time, &none), 0);
    QCOMPARE(int(time[10]), 1);
    QCOMPARE(int(time[11]), 2);

    // 530: byte 90 = 0 removes the camera of channel 0; a record for channel 20 adds one.
    QByteArray cams(2 * 416, '\0');
    // 0xA0 and 0x01 make 0x01A0, which is 416, the size of one camera record.
    for (int k = 0; k < 2; ++k)
        cams[k * 416] = char(0xA0), cams[k * 416 + 1] = char(0x01);
    // The two records use the two channel codings: a bit for channel 0 and the number form,
    // 0xFFFF0014, for channel 20, which is accepted below 32 too.
    const quint32 ch0 = 1u, ch20 = 0xFFFF0000u + 20;
    std::memcpy(cams.data() + 4, &ch0, 4);
    std::memcpy(cams.data() + 416 + 4, &ch20, 4);
    cams[416 + 90] = 1;
    ParamSetRequest setCams;
    setCams.paramId = 530;
    setCams.items = cams.constData();
    setCams.itemCount = 2;
    QCOMPARE(QKVAdapterSetParam(h, &setCams), 0);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 190), 2);
    // Taken before channelList, whose 611 answer goes to the same recorder. Each payload starts
    // with the channel and then its state: 0 after the removal, 2 after the addition.
    const auto notices = r.ofType(KVSdkEvent::DeviceNotify);
    QCOMPARE(u32At(notices.at(0).payload, 0), 0u);
    QCOMPARE(u32At(notices.at(0).payload, 4), 0u);
    QCOMPARE(u32At(notices.at(1).payload, 0), 20u);
    QCOMPARE(u32At(notices.at(1).payload, 4), 2u);
    const QByteArray list = channelList(&r, h);
    QCOMPARE(int(qint8(list[36])), 0);
    // Entries are 56 bytes with the state at byte 36, so channel 20 is found at 20 * 56 + 36 =
    // 1156.
    QCOMPARE(int(qint8(list[20 * 56 + 36])), 2);

    // 601 switches the zero channel, and the information block follows.
    QByteArray zero(96, '\0');
    zero[0] = char(96);
    ParamSetRequest setZero;
    setZero.paramId = 601;
    setZero.header = zero.constData();
    QCOMPARE(QKVAdapterSetParam(h, &setZero), 0);
    // Apart from its size byte the record is all zeros, which switches the channel off; bit 0x02
    // of byte 247 must then be clear.
    QCOMPARE(int(devInfo(h)[247]) & 0x02, 0);

    // 1003: an install operation (byte 74) leaves its flag and reads back as 0; a delete
    // (byte 73) clears it.
    QByteArray ieee(19552, '\0');
    const quint32 size = 19552;
    std::memcpy(ieee.data(), &size, 4);
    ieee[74] = 2;
    ParamSetRequest setIeee;
    setIeee.paramId = 1003;
    setIeee.header = ieee.constData();
    QCOMPARE(QKVAdapterSetParam(h, &setIeee), 0);
    QByteArray ieeeBack, unused;
    QCOMPARE(readEx(h, 1003, *KVSimParamTable::find(1003), 0, &ieeeBack, &unused), 0);
    QCOMPARE(int(ieeeBack[71]), 1);
    QCOMPARE(int(ieeeBack[74]), 0);
    // setIeee still points into this array, which is not shared and so is edited in place; the
    // next call sends the new bytes.
    ieee[74] = 0;
    ieee[73] = 2;
    QCOMPARE(QKVAdapterSetParam(h, &setIeee), 0);
    QCOMPARE(readEx(h, 1003, *KVSimParamTable::find(1003), 0, &ieeeBack, &unused), 0);
    QCOMPARE(int(ieeeBack[71]), 0);
    QCOMPARE(int(ieeeBack[73]), 0);

    // 580 then 324: the log list follows the criteria.
    DeviceLogSearch search = {};
    search.size = 56;
    // The search window follows the device's clock, not the PC's, because the 524 write above
    // moved it to 2030.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        fleet->device(kNvrName).nowUs() / 1000, Qt::UTC);
    const QDateTime from = now.addDays(-2);
    // Years count from 1900 but months from 1, unlike struct tm. With the device at 2 January 2030
    // the start is 129, 12, 31 and the end 131, 12, 31, well past the newest entry.
    const qint32 start[6] = {from.date().year() - 1900, from.date().month(), from.date().day(),
                             0, 0, 0};
    const qint32 end[6] = {now.date().year() - 1900 + 1, 12, 31, 23, 59, 59};
    std::memcpy(search.start, start, sizeof(start));
    std::memcpy(search.end, end, sizeof(end));
    ParamSetRequest setSearch;
    setSearch.paramId = 580;
    setSearch.header = &search;
    QCOMPARE(QKVAdapterSetParam(h, &setSearch), 0);
    QByteArray logList;
    QCOMPARE(readEx(h, 324, *KVSimParamTable::find(324), 0, &logList, &unused), 0);
    QCOMPARE(logList.size(), 19208);
    QVERIFY(logList[8] != 0);

    // 521: the network group comes back from the defaults.
    QByteArray network, networkItems;
    const KVSimParamShape& s511 = *KVSimParamTable::find(511);
    QCOMPARE(readEx(h, 511, s511, 0, &network, &networkItems), 0);
    // Byte 100 is the marker: it is set to 9 here and must read 0 again once the network group is
    // restored.
    network[100] = char(9);
    ParamSetRequest setNetwork;
    setNetwork.paramId = 511;
    setNetwork.header = network.constData();
    QCOMPARE(QKVAdapterSetParam(h, &setNetwork), 0);
    QByteArray restore(12, '\0');
    restore[0] = 12;
    // Byte 0 holds the record size and byte 6 is the flag of the network group; the other groups
    // keep a 0 and are not asked for.
    restore[6] = 1;
    ParamSetRequest setRestore;
    setRestore.paramId = 521;
    setRestore.header = restore.constData();
    QCOMPARE(QKVAdapterSetParam(h, &setRestore), 0);
    QCOMPARE(readEx(h, 511, s511, 0, &network, &networkItems), 0);
    QCOMPARE(int(network[100]), 0);
    QCOMPARE(network.mid(4, 4), QByteArray("\xC0\xA8\x4D\x0D"));   // 192.168.77.13
    QCOMPARE(u32At(network, 16), 7070u);
    QCOMPARE(u32At(network, 20), 0u);               // no web server on a simulated device

    // 505: the accounts are the logins; the old password stops working, and on demand the
    // device closes the session that used it.
    fleet->setCloseOnPasswordChange(true);
    const KVSimParamShape& s505 = *KVSimParamTable::find(505);
    QByteArray users, accounts;
    QCOMPARE(readEx(h, 505, s505, 1, &users, &accounts), 0);
    // Eight characters fill bytes 8 to 15 without a terminating zero, and bytes 16 to 23 get the
    // same text.
    std::memcpy(accounts.data() + 8, "newpass1", 8);
    std::memcpy(accounts.data() + 16, "newpass1", 8);
    ParamSetRequest setUsers;
    setUsers.paramId = 505;
    setUsers.items = accounts.constData();
    setUsers.itemCount = 1;
    QCOMPARE(QKVAdapterSetParam(h, &setUsers), 0);
    EventRecorder oldLogin, newLogin;
    // Uses connectTo because this login is meant to fail; the refusal arrives as connection event
    // 105.
    KVHANDLE refused = connectTo(&oldLogin, kNvr32);
    QVERIFY(loggedIn(&newLogin, kNvr32, "newpass1"));
    QTRY_VERIFY(oldLogin.count(KVSdkEvent::Connection, 105) >= 1);
    QKVAdapterConnectionStop(refused);
    // The first session used the old password: it is closed once, with event 104, and then gets
    // the refusal 105 as well. The session opened with the new password must see no 104.
    QTRY_COMPARE(r.count(KVSdkEvent::Connection, 104), 1);
    QTRY_VERIFY(r.count(KVSdkEvent::Connection, 105) >= 1);
    QCOMPARE(newLogin.count(KVSdkEvent::Connection, 104), 0);
}

// 521 with every group's flag: every group comes back, the last one too.
void tst_AdapterParams::restoreOfEveryGroup()
{
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kNvr32);
    QVERIFY(h);
    // The last group's pages were read: the images the restore builds for the other groups
    // outgrow the storage of the device's images while flags remain to be read.
    QByteArray header, items;
    for (quint32 id : {524, 525, 556, 558, 581, 583, 584, 586, 591, 592, 601, 1003})
        QCOMPARE(readEx(h, id, *KVSimParamTable::find(id), 0, &header, &items), 0);
    const KVSimParamShape& s586 = *KVSimParamTable::find(586);
    QByteArray defaults, changed;
    QCOMPARE(readEx(h, 586, s586, 0, &defaults, &items, true), 0);
    changed = defaults;
    // Inverting the byte guarantees a difference whatever the default is, for example 0x00 becomes
    // 0xFF.
    changed[int(s586.headerSize) - 1] = char(~defaults.at(int(s586.headerSize) - 1));
    QCOMPARE(setHeader(h, 586, changed), 0);
    QCOMPARE(readEx(h, 586, s586, 0, &header, &items), 0);
    // Shows that the change was really stored; without it the last comparison would also pass if
    // the restore did nothing.
    QCOMPARE(header, changed);

    QByteArray restore(12, '\0');
    restore[0] = 12;
    // Bytes 4 to 10 are the flags of the seven groups.
    for (int k = 4; k <= 10; ++k)
        restore[k] = 1;
    QCOMPARE(setHeader(h, 521, restore), 0);
    QCOMPARE(readEx(h, 586, s586, 0, &header, &items), 0);
    QCOMPARE(header, defaults);
}

void tst_AdapterParams::failuresReachTheCaller()
{
    KVSimFleet* fleet = KVSimFleet::instance();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr4);
    QVERIFY(h);
    QByteArray buffer(19552, '\0');
    ParamQueryExRequest q;
    q.header = buffer.data();
    q.headerSize = 64;

    q.paramId = 9999;
    QCOMPARE(QKVAdapterQueryParamEx(h, &q), int(KV_ERR_PARAM));
    q.paramId = 521;                                   // write only
    QCOMPARE(QKVAdapterQueryParamEx(h, &q), int(KV_ERR_PARAM));
    ParamSetRequest set;
    set.paramId = 701;                                 // read only
    set.items = buffer.constData();
    set.itemCount = 1;
    QCOMPARE(QKVAdapterSetParam(h, &set), int(KV_ERR_PARAM));
    set.paramId = 524;                                 // neither layout
    // The buffer is all zeros, so its size word is 0, which matches neither the 72-byte nor the
    // 152-byte layout.
    set.header = buffer.constData();
    QCOMPARE(QKVAdapterSetParam(h, &set), int(KV_ERR_PARAM));

    // A scripted -1 never reaches the caller, it would read as "handled by the page".
    fleet->failOperation(QStringLiteral("SetParam"), -1, QString(), 511);
    ParamSetRequest network;
    network.paramId = 511;
    network.header = buffer.constData();
    QCOMPARE(QKVAdapterSetParam(h, &network), 1);
    // This failure applies to one call only: the first query of 508 returns 1 and the next one 0.
    fleet->failOperation(QStringLiteral("QueryParam"), 1, QString(), 508, true);
    ParamQueryRequest colour;
    colour.paramId = 508;
    QCOMPARE(QKVAdapterQueryParam(h, &colour), 1);
    QCOMPARE(QKVAdapterQueryParam(h, &colour), 0);

    fleet->deviceDown(QStringLiteral("Shop DVR 4"));
    // The query waits for the disconnect event, so that it meets a handle already known to be
    // offline.
    QTRY_COMPARE(r.count(KVSdkEvent::Connection, 103), 1);
    q.paramId = 511;
    q.headerSize = 272;
    QCOMPARE(QKVAdapterQueryParamEx(h, &q), int(KV_ERR_OFFLINE));
}

void tst_AdapterParams::temporaryIpCameraSearch()
{
    struct Found
    {
        QList<QByteArray> records;
    };
    // A lambda without captures converts to a plain function pointer, so the result list has to
    // travel through the user pointer.
    auto collect = [](const void* data, void* user) {
        static_cast<Found*>(user)->records.append(
            QByteArray(static_cast<const char*>(data), 336));
    };
    for (const char* address : {kNvr32, kDvr4}) {
        EventRecorder r;
        KVHANDLE h = loggedIn(&r, address);
        QVERIFY(h);
        // The search input is byte 160 of the device information, read unsigned so that a value
        // above 127 does not turn negative.
        const quint32 input = quint8(devInfo(h)[160]);
        Found found;
        TemporaryParamRequest t;
        t.paramId = 310;
        t.input = &input;
        t.itemSize = 336;
        t.itemCallback = collect;
        t.user = &found;
        QCOMPARE(QKVAdapterQueryTemporaryParam(h, &t), 0);
        // Comparing pointers is enough here, since the loop takes its addresses from these same
        // constants.
        QCOMPARE(found.records.size(), address == kNvr32 ? 3 : 0);
        if (!found.records.isEmpty())
            QCOMPARE(int(quint8(found.records.first()[4])), 192);
    }
    // The first recorded call belongs to the NVR, the first device of the loop, and shows that its
    // input value reached the device.
    QVERIFY(KVSimFleet::instance()->calls(QStringLiteral("QueryTemporaryParam"))
                .first().arguments.contains(QLatin1String("input 1")));
}

void tst_AdapterParams::webPortOnlyOnLoopback_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<quint32>("reported");
    QTest::newRow("LAN address") << QStringLiteral("192.168.77.40") << 0u;
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << 8080u;
}

// The client sends a web request to the reported port after login: a simulated device at a
// made-up LAN address must never lead it onto a real network, whoever wrote the port.
void tst_AdapterParams::webPortOnlyOnLoopback()
{
    QFETCH(QString, address);
    QFETCH(quint32, reported);
    KVSimDevice web = KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Web DVR"), address,
                                         7070, QStringLiteral("00:1A:7E:00:09:01"));
    web.httpPort = 8080;
    // Done after the port is set, so that the network record can take up 8080, which the loopback
    // row expects at offset 20.
    web.resetParameter(511);
    EventRecorder r;
    QByteArray network, unused;
    KVHANDLE h = networkAfterLogin(web, &r, &network);
    QVERIFY(h);
    const KVSimParamShape& s = *KVSimParamTable::find(511);
    QCOMPARE(u32At(network, 20), reported);

    // Writes port 80 into the low two bytes of the field. The reported value must not follow:
    // loopback still gives 8080 and the LAN address 0, in the current record and in the defaults.
    network[20] = char(80);
    network[21] = 0;
    ParamSetRequest set;
    set.paramId = 511;
    set.header = network.constData();
    QCOMPARE(QKVAdapterSetParam(h, &set), 0);
    for (bool defaults : {false, true}) {
        QCOMPARE(readEx(h, 511, s, 0, &network, &unused, defaults), 0);
        QCOMPARE(u32At(network, 20), reported);
    }
}

void tst_AdapterParams::webPageNamesItsLanguages_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    const QString page = QStringLiteral("/cgi-bin/mediaport.cgi");
    QTest::newRow("languages") << QStringLiteral("127.0.0.1") << "ENU;CHS" << page << 200;
    // The text contains tags and an ampersand. If it were served unescaped, the reader would find
    // two elements or an error instead of one string.
    QTest::newRow("markup in the languages")
        << QStringLiteral("127.0.0.1") << "ENU</langstrs><langstrs>CHS&" << page << 200;
    QTest::newRow("another path") << QStringLiteral("127.0.0.1") << "CHS" << "/index.html" << 404;
    // No page is served for a device on a LAN address: it reports no web port.
    QTest::newRow("LAN address") << QStringLiteral("192.168.77.41") << "CHS" << page << 0;
}

// A device naming web languages serves them on a loopback port of its own, as the client's
// web request after login reads them.
void tst_AdapterParams::webPageNamesItsLanguages()
{
    QFETCH(QString, address);
    QFETCH(QString, languages);
    QFETCH(QString, path);
    QFETCH(int, status);
    KVSimDevice web = KVSimDevice::build(KVSimDevice::OtherCamera, QStringLiteral("Web Cam"),
                                         address, 7070, QStringLiteral("00:1A:7E:00:09:02"));
    // Set before networkAfterLogin adds the device to the fleet; this test sets no port itself and
    // takes the one reported.
    web.webLanguages = languages;
    EventRecorder r;
    QByteArray network, unused;
    KVHANDLE h = networkAfterLogin(web, &r, &network);
    QVERIFY(h);
    const quint32 port = u32At(network, 20);
    // A status of 0 marks a row without a page: the port must be 0 and no request is sent.
    if (status == 0) {
        QCOMPARE(port, 0u);
        return;
    }
    QVERIFY(port > 0 && port <= 65535);
    // The same port at every read.
    QCOMPARE(readEx(h, 511, *KVSimParamTable::find(511), 0, &network, &unused), 0);
    QCOMPARE(u32At(network, 20), port);

    QNetworkAccessManager http;
    QNetworkReply* reply = http.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))));
    // The finished signal comes through the event loop, which first runs in wait, so a spy made
    // after get does not miss it.
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(kTestWaitMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    if (status != 200)
        return;
    QXmlStreamReader xml(body);
    QStringList named;
    // The first pass enters the root element and the later ones its children; readElementText
    // moves past the end of each langstrs, so the loop goes on with the next sibling.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("langstrs"))
            named << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), body.constData());
    // Exactly one element is expected, holding the whole language string with its escapes undone.
    QCOMPARE(named, QStringList{languages});
}

QTEST_MAIN(tst_AdapterParams)
#include "tst_adapterparams.moc"
