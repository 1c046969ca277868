/*
 * Drives the record codec and the network page's rules as plain functions, on hand-built inputs
 * with no dialog or device. The codec tests decode a byte record into settings, change a few of
 * them and encode back into the same record, so bytes the settings do not cover must survive. The
 * rule tests build device facts and an edition, then compare the offered modes, shown rows and
 * enable states with expected values. The save checks take the mode, the row texts and a table of
 * the rows to judge, and give back a message number and a row.
 */
#include "NetworkRecord.h"
#include "NetworkRules.h"

#include <QtTest>

using namespace NetworkRules;

namespace {

// Sets just the facts that decide the mode list. modelByte is no parameter, so a test that depends
// on it sets it on its own DeviceFacts.
DeviceFacts facts(quint32 modelHalf, quint32 low, quint8 byte229 = 0, quint8 byte240 = 0)
{
    DeviceFacts f;
    f.modelHalf = modelHalf;
    f.classLow = low;
    f.byte229 = byte229;
    f.byte240 = byte240;
    return f;
}

// Starts with all rows marked for checking; saveChecks then clears the row under test when the
// case is not editable.
RowTable allRows()
{
    RowTable t;
    t.fill(true);
    return t;
}

} // namespace

// The network page's record codec and rules, without a device.
class tst_NetworkRules : public QObject
{
    Q_OBJECT

private slots:
    void codecKeepsWhatItDoesNotOwn_data();
    void codecKeepsWhatItDoesNotOwn();
    void shortenedTextIsZeroFilled();
    void mode3Offer_data();
    void mode3Offer();
    void modeLists_data();
    void modeLists();
    void rowsAndEnableStates();
    void addresses();
    void saveChecks_data();
    void saveChecks();
};

// The same record goes through both editions. The one expected difference is byte 252, which takes
// switch2 with havisk set and stays a foreign byte without it.
void tst_NetworkRules::codecKeepsWhatItDoesNotOwn_data()
{
    QTest::addColumn<bool>("havisk");
    QTest::newRow("other editions") << false;
    QTest::newRow("Havisk") << true;
}

void tst_NetworkRules::codecKeepsWhatItDoesNotOwn()
{
    QFETCH(bool, havisk);
    ByteRecord record(NetworkSettings::RecordSize);
    // Offsets count bytes, and numbers are little-endian: the address is at 4, the ports at 16 and
    // 20, the mode at 24, the extra value at 26, and a 36-byte text at 36.
    record.setU32(0, 272);
    record.setU32(4, 0x0A01A8C0); // 192.168.1.10
    record.setU32(16, 9000);
    record.setU32(20, 80);
    record.setU8(24, 2);
    record.setU16(26, 4321);
    record.setText(36, 36, QStringLiteral("user"));
    // The tail runs from 0xA0 at 252 to 0xB3 at 271, so a stray zero or a shifted write shows up.
    // With havisk set, byte 252 reads as 0xA0, and a codec that wrote it back as plain 0 or 1
    // would fail the unchanged round trip.
    for (int k = 252; k < 272; ++k)
        record.setU8(k, quint8(0xA0 + k - 252));
    const QByteArray sent = record.bytes();

    NetworkSettings s = NetworkSettings::decode(record, havisk);
    QCOMPARE(NetworkRules::addressText(s.ip), QStringLiteral("192.168.1.10"));
    QCOMPARE(s.mediaPort, 9000u);
    QCOMPARE(s.extraValue, quint16(4321));
    QCOMPARE(s.pppoeUser, QStringLiteral("user"));
    // Unchanged settings give back the record byte for byte.
    s.encode(record, havisk);
    QCOMPARE(record.bytes(), sent);

    s.switch2 = 1;
    s.mediaPort = 9001;
    s.encode(record, havisk);
    QCOMPARE(record.u32(16), 9001u);
    QCOMPARE(record.u8(252), havisk ? quint8(1) : quint8(0xA0));
    QCOMPARE(record.raw(253, 19), sent.mid(253, 19));
    QCOMPARE(record.u32(0), 272u);
}

// The new text is shorter than the old one. Writing just its three letters over "ninechars" would
// leave "abcechars" in the record, so the whole 36-byte field has to be cleared.
void tst_NetworkRules::shortenedTextIsZeroFilled()
{
    ByteRecord record(NetworkSettings::RecordSize);
    record.setText(36, 36, QStringLiteral("ninechars"));
    NetworkSettings s = NetworkSettings::decode(record, false);
    s.pppoeUser = QStringLiteral("abc");
    s.encode(record, false);
    QCOMPARE(record.raw(36, 36), QByteArray("abc") + QByteArray(33, '\0'));
}

// Bits 0x04 and 0x08 of byte229 together (0x0C) offer mode 3 even under castrow, while 0x04 alone
// does not. With byte229 at 0 the model decides: 0x4B560002 offers it except under castrow, and
// 0x4B560000 depends on the low value, yes for 0x70500 and no for 0x80200.
void tst_NetworkRules::mode3Offer_data()
{
    QTest::addColumn<quint32>("modelHalf");
    QTest::addColumn<quint32>("low");
    QTest::addColumn<int>("byte229");
    QTest::addColumn<bool>("castrow");
    QTest::addColumn<bool>("offered");
    QTest::newRow("bit 0x04 without 0x08") << 0x4B560002u << 0u << 0x04 << false << false;
    QTest::newRow("bits 0x04 and 0x08, Castrow") << 0u << 0u << 0x0C << true << true;
    QTest::newRow("model 0x4B560002") << 0x4B560002u << 0x1234u << 0 << false << true;
    QTest::newRow("model 0x4B560002, Castrow") << 0x4B560002u << 0x1234u << 0 << true << false;
    QTest::newRow("model 0x4B560000 listed") << 0x4B560000u << 0x70500u << 0 << false << true;
    QTest::newRow("model 0x4B560000 other") << 0x4B560000u << 0x80200u << 0 << false << false;
    QTest::newRow("model 0x4B560101 listed") << 0x4B560101u << 0x10100u << 0 << false << true;
    QTest::newRow("other model, 0x90100") << 0x12345678u << 0x90100u << 0 << false << true;
    QTest::newRow("other model") << 0x12345678u << 0x60300u << 0 << false << false;
}

void tst_NetworkRules::mode3Offer()
{
    QFETCH(quint32, modelHalf);
    QFETCH(quint32, low);
    QFETCH(int, byte229);
    QFETCH(bool, castrow);
    QFETCH(bool, offered);
    NetworkRules::Editions e;
    e.castrow = castrow;
    QCOMPARE(NetworkRules::mode3Offered(facts(modelHalf, low, quint8(byte229)), e), offered);
}

// Bit 0x80 of byte240 takes mode 1 away from type 0 but not from type 4. Castrow drops mode 1 even
// with that bit clear.
void tst_NetworkRules::modeLists_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("byte229");
    QTest::addColumn<int>("byte240");
    QTest::addColumn<bool>("castrow");
    QTest::addColumn<QVector<int>>("modes");
    QTest::newRow("recorder") << 0 << 0 << 0 << false << QVector<int>{0, 1, 2};
    QTest::newRow("no PPPoE") << 0 << 0 << 0x80 << false << QVector<int>{0, 2};
    QTest::newRow("camera keeps PPPoE") << 4 << 0 << 0x80 << false << QVector<int>{0, 1, 2};
    QTest::newRow("mode 3") << 0 << 0x0C << 0 << false << QVector<int>{0, 1, 2, 3};
    QTest::newRow("Castrow with mode 3") << 0 << 0x0C << 0 << true << QVector<int>{0, 2, 3};
}

void tst_NetworkRules::modeLists()
{
    QFETCH(int, type);
    QFETCH(int, byte229);
    QFETCH(int, byte240);
    QFETCH(bool, castrow);
    QFETCH(QVector<int>, modes);
    NetworkRules::Editions e;
    e.castrow = castrow;
    const Setup s = NetworkRules::setup(facts(0, 0, quint8(byte229), quint8(byte240)), type, e);
    QCOMPARE(s.modes, modes);
    if (castrow) {
        // Positional: a record with mode 2 selects position 1, a save of position 2 writes 3.
        QCOMPARE(NetworkRules::castrowPosition(2), 1);
        // In the list 0, 2, 3 position and mode agree only at 0, so storing the position itself
        // would write 2 where 3 was chosen.
        QCOMPARE(NetworkRules::castrowMode(2), 3);
        QCOMPARE(NetworkRules::castrowMode(0), 0);
    }
}

void tst_NetworkRules::rowsAndEnableStates()
{
    DeviceFacts f;
    NetworkRules::Editions e;
    const Setup recorder = NetworkRules::setup(f, 0, e);
    RowTable rows = {};
    QVERIFY(NetworkRules::rowsForMode(recorder, 1, &rows));
    QVERIFY(rows[PppoeUser] && rows[PppoePassword]);
    QVERIFY(!rows[NetworkRules::Mask]);
    // A mode outside the list is reported by the return value, so a caller has to test it before
    // using the table.
    QVERIFY(!NetworkRules::rowsForMode(recorder, 7, &rows));
    QVERIFY(recorder.extraRowShown);
    const Setup camera = NetworkRules::setup(f, 4, e);
    // The table still comes from the recorder, where the mask row was false, so this call must set
    // rows as well as clear them.
    QVERIFY(NetworkRules::rowsForMode(camera, 1, &rows));
    QVERIFY(rows[NetworkRules::Mask] && rows[Extra]);
    f.modelByte = 2;
    QVERIFY(!NetworkRules::setup(f, 0, e).extraRowShown);
    e.havisk = true;
    QVERIFY(NetworkRules::setup(f, 0, e).c[Switch2]);

    QVERIFY(NetworkRules::enableForMode(1, Ip) == Enable::Off);
    QVERIFY(NetworkRules::enableForMode(1, Gateway) == Enable::Off);
    QVERIFY(NetworkRules::enableForMode(1, Dns1) == Enable::On);
    // Keep is neither On nor Off: the control stays as the previous mode left it.
    QVERIFY(NetworkRules::enableForMode(0, Dns2) == Enable::Keep);
    QVERIFY(NetworkRules::enableForMode(2, NetworkRules::Mask) == Enable::On);
    QVERIFY(NetworkRules::enableForMode(3, NetworkRules::Mask) == Enable::Off);
}

void tst_NetworkRules::addresses()
{
    QCOMPARE(NetworkRules::addressText({10, 0, 0, 254}), QStringLiteral("10.0.0.254"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    // An empty or absent group counts as 0.
    QVERIFY((NetworkRules::addressGroups(QStringLiteral("192.168..7"))
             == std::array<int, 4>{192, 168, 0, 7}));
    // 300 comes back unclamped, which lets the save check see that the group is out of range.
    QVERIFY((NetworkRules::addressGroups(QStringLiteral("300.1"))
             == std::array<int, 4>{300, 1, 0, 0}));
}

void tst_NetworkRules::saveChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("message");
    QTest::newRow("static 0.0.0.0") << 2 << int(Ip) << QStringLiteral("0.0.0.0") << true << 371;
    QTest::newRow("static 255.255.255.255") << 2 << int(Ip) << QStringLiteral("255.255.255.255") << true << 371;
    QTest::newRow("static 0.0.0.1") << 2 << int(Ip) << QStringLiteral("0.0.0.1") << true << 0;
    QTest::newRow("static 255.255.255.254") << 2 << int(Ip) << QStringLiteral("255.255.255.254") << true << 0;
    QTest::newRow("DHCP 0.0.0.0") << 0 << int(Ip) << QStringLiteral("0.0.0.0") << false << 0;
    QTest::newRow("group 300")
        << 2 << int(NetworkRules::Mask) << QStringLiteral("255.300.0.0") << true << 371;
    QTest::newRow("group 300, read-only")
        << 0 << int(NetworkRules::Mask) << QStringLiteral("255.300.0.0") << false << 0;
    QTest::newRow("port 99999") << 2 << int(MediaPort) << QStringLiteral("99999") << true << 2700;
    QTest::newRow("port 0") << 2 << int(WebPort) << QStringLiteral("0") << true << 2700;
    QTest::newRow("fixed port 0") << 2 << int(WebPort) << QStringLiteral("0") << false << 0;
    QTest::newRow("port 65535") << 2 << int(MediaPort) << QStringLiteral("65535") << true << 0;
    QTest::newRow("extra 65536") << 2 << int(Extra) << QStringLiteral("65536") << true << 2700;
    QTest::newRow("extra 0") << 2 << int(Extra) << QStringLiteral("0") << true << 0;
}

void tst_NetworkRules::saveChecks()
{
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, editable);
    QFETCH(int, message);
    QStringList texts;
    // The other rows get acceptable values, so a refusal can come only from the row under test.
    for (int k = 0; k < RowCount; ++k)
        texts << (k >= Ip ? QStringLiteral("10.0.0.%1").arg(k) : QStringLiteral("80"));
    texts[row] = text;
    RowTable checked = allRows();
    checked[size_t(row)] = editable;
    const Refusal r = NetworkRules::checkSave(mode, texts, checked);
    QCOMPARE(r.messageId, message);
    if (message)
        QCOMPARE(r.row, row);
}

QTEST_MAIN(tst_NetworkRules)
#include "tst_networkrules.moc"
