#include "ValueRules.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using ValueRules::Kind;

Q_DECLARE_METATYPE(ValueRules::Kind)

// The rule of each kind of value over a table of hostile and plain strings: the text id of the
// reason, or 0 where the string is a value of the kind.
class TstValueRules : public QObject
{
    Q_OBJECT

private slots:
    void refusal_data();
    void refusal();
    void gateway_data();
    void gateway();
    void deviceAddress_data();
    void deviceAddress();
    void addressesNoHostHolds_data();
    void addressesNoHostHolds();
    void everyAddressByItsClass();
    void wholeNumbersAgainstTheirRule();
    void storedAsJudged_data();
    void storedAsJudged();
    void controlCharacters();
    void masksAreContiguous();
    void sizes();
};

void TstValueRules::refusal_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    const int address = ValueRules::AddressText;
    const struct { const char *text; int expected; } addresses[] = {
        {"192.168.1.20", 0}, {"0.0.0.0", 0}, {"255.255.255.255", 0}, {"010.001.002.003", 0},
        {" 10.0.0.1 ", 0}, {"300.1.1.1", address}, {"999.1.1.1", address}, {"1.2.3", address},
        {"1.2.3.4.5", address}, {"1..2.3", address}, {"+1.2.3.4", address},
        {"1.2.3.-4", address}, {"1.2.3.0004", address}, {"a.b.c.d", address}, {"", address},
        {"1.2.3.4/24", address}, {"1.2.3.256", address}, {"\xef\xbc\x91.2.3.4", address}};
    for (const auto &a : addresses)
        QTest::addRow("address \"%s\"", a.text)
            << Kind::Address << QString::fromUtf8(a.text) << a.expected;
    const int mask = ValueRules::MaskText;
    const struct { const char *text; int expected; } masks[] = {
        {"255.255.255.0", 0}, {"255.255.254.0", 0}, {"128.0.0.0", 0}, {"255.255.255.255", 0},
        {"255.255.0.255", mask}, {"255.0.255.0", mask}, {"0.0.0.0", mask},
        {"255.255.255.256", mask}, {"254.255.255.0", mask}, {"", mask}};
    for (const auto &m : masks)
        QTest::addRow("mask \"%s\"", m.text) << Kind::Mask << QString::fromUtf8(m.text)
                                            << m.expected;
    const int port = ValueRules::PortText;
    const struct { const char *text; int expected; } ports[] = {
        {"1", 0}, {"80", 0}, {"65535", 0}, {"080", 0}, {" 8000 ", port}, {"0", port},
        {"65536", port}, {"99999", port}, {"-1", port}, {"+80", port}, {"8 0", port},
        {"0x50", port}, {"", port}, {"80.5", port}, {"000080", port},
        {"\xef\xbc\x98\xef\xbc\x90", port}, {"\xd9\xa8\xd9\xa0", port}};
    for (const auto &p : ports)
        QTest::addRow("port \"%s\"", p.text) << Kind::Port << QString::fromUtf8(p.text)
                                            << p.expected;
    const int email = ValueRules::EmailText;
    const struct { const char *text; int expected; } emails[] = {
        {"user@example.com", 0}, {"first.last+tag@mail.example.org", 0}, {"", 0},
        {"not an address", email}, {"a@b", email}, {"@example.com", email},
        {"user@", email}, {"us er@example.com", email}, {"user@@example.com", email},
        {"user@exa_mple.com", email}, {".user@example.com", email},
        {"us..er@example.com", email}, {"user@example.com.", email},
        {"us\xc3\xa9r@example.com", email}};
    for (const auto &e : emails)
        QTest::addRow("e-mail \"%s\"", e.text) << Kind::Email << QString::fromUtf8(e.text)
                                              << e.expected;
    const int host = ValueRules::HostText;
    const struct { const char *text; int expected; } hosts[] = {
        {"smtp.example.com", 0}, {"localhost", 0}, {"mail-2.example.net", 0}, {"", 0},
        {"camera1", 0}, {"-bad.example.com", host}, {"bad-.example.com", host},
        {"a..b", host}, {"exa mple.com", host}, {"smtp_1.example.com", host},
        {"300.1.1.1", host}, {"1.2.3.4", host}};
    for (const auto &h : hosts)
        QTest::addRow("host \"%s\"", h.text) << Kind::Host << QString::fromUtf8(h.text)
                                            << h.expected;
    const int either = ValueRules::HostOrAddressText;
    const struct { const char *text; int expected; } servers[] = {
        {"smtp.example.com", 0}, {"192.168.1.30", 0}, {"", 0}, {"300.1.1.1", address},
        {"999.1.1.1", address}, {"1.2.3", address}, {"exa mple.com", either},
        {"a..b", either}};
    for (const auto &v : servers)
        QTest::addRow("server \"%s\"", v.text)
            << Kind::HostOrAddress << QString::fromUtf8(v.text) << v.expected;
    // No one is reached at the address of no host nor at the broadcast of every network: a
    // device's address (and a server's) is never one of them.
    const struct { const char *text; int expected; } devices[] = {
        {"0.0.0.0", address}, {"255.255.255.255", address}, {"000.000.000.000", address},
        {"192.168.1.20", 0}, {"010.000.000.008", 0}, {"1.2.3.4\t", 0}, {"999.1.1.1", address},
        {"01.2.3.4", 0}};
    for (const auto &d : devices) {
        QTest::addRow("device \"%s\"", d.text)
            << Kind::DeviceAddress << QString::fromUtf8(d.text) << d.expected;
        QTest::addRow("device or host \"%s\"", d.text)
            << Kind::HostOrAddress << QString::fromUtf8(d.text) << d.expected;
    }
}

void TstValueRules::refusal()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ValueRules::refusal(kind, text), expected);
}

void TstValueRules::gateway_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("expected");
    const int subnet = ValueRules::SubnetText;
    const int bad = ValueRules::GatewayText;
    QTest::newRow("in the subnet") << "192.168.1.1" << "192.168.1.20" << "255.255.255.0" << 0;
    QTest::newRow("another subnet") << "192.168.2.1" << "192.168.1.20" << "255.255.255.0"
                                    << subnet;
    QTest::newRow("the address itself") << "192.168.1.20" << "192.168.1.20"
                                        << "255.255.255.0" << subnet;
    QTest::newRow("no gateway") << "0.0.0.0" << "192.168.1.20" << "255.255.255.0" << 0;
    QTest::newRow("wide mask") << "10.9.0.1" << "10.1.2.3" << "255.0.0.0" << 0;
    QTest::newRow("no address") << "300.1.1.1" << "192.168.1.20" << "255.255.255.0" << bad;
    // Beside an address or mask that is none, only the gateway's own form is checked.
    QTest::newRow("mask not contiguous") << "10.0.0.1" << "192.168.1.20" << "255.255.0.255"
                                         << 0;
    QTest::newRow("address not valid") << "10.0.0.1" << "999.1.1.1" << "255.255.255.0" << 0;
    // The subnet's own address and its broadcast address serve no host: no gateway either.
    const int end = ValueRules::SubnetEndText;
    QTest::newRow("network address") << "192.168.1.0" << "192.168.1.20" << "255.255.255.0"
                                     << end;
    QTest::newRow("broadcast address") << "192.168.1.255" << "192.168.1.20"
                                       << "255.255.255.0" << end;
    QTest::newRow("wide broadcast") << "10.255.255.255" << "10.1.2.3" << "255.0.0.0" << end;
    // A /31 has two hosts and neither end is kept; a /32 leaves no gateway in the subnet.
    QTest::newRow("point to point") << "10.0.0.0" << "10.0.0.1" << "255.255.255.254" << 0;
    QTest::newRow("address now outside") << "192.168.77.1" << "10.0.0.5" << "255.255.255.0"
                                         << subnet;
    QTest::newRow("mask now /32") << "192.168.77.1" << "192.168.77.13" << "255.255.255.255"
                                  << subnet;
    QTest::newRow("leading zeros") << "192.168.001.001" << "192.168.1.20" << "255.255.255.0"
                                   << 0;
}

void TstValueRules::deviceAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("expected");
    const int bad = ValueRules::AddressText;
    const int end = ValueRules::SubnetEndText;
    QTest::newRow("host") << "192.168.1.20" << "255.255.255.0" << 0;
    QTest::newRow("none") << "0.0.0.0" << "255.255.255.0" << bad;
    QTest::newRow("everyone") << "255.255.255.255" << "" << bad;
    QTest::newRow("network") << "192.168.1.0" << "255.255.255.0" << end;
    QTest::newRow("broadcast") << "192.168.1.255" << "255.255.255.0" << end;
    QTest::newRow("network, leading zeros") << "192.168.001.000" << "255.255.255.0" << end;
    QTest::newRow("broadcast /22") << "10.0.3.255" << "255.255.252.0" << end;
    QTest::newRow("inside /22") << "10.0.2.255" << "255.255.252.0" << 0;
    QTest::newRow("/31 end") << "10.0.0.0" << "255.255.255.254" << 0;
    QTest::newRow("/32") << "10.0.0.7" << "255.255.255.255" << 0;
    QTest::newRow("mask unknown") << "192.168.1.0" << "" << 0;
    QTest::newRow("mask not contiguous") << "192.168.1.0" << "255.0.255.0" << 0;
}

void TstValueRules::deviceAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(int, expected);
    QCOMPARE(ValueRules::deviceAddressRefusal(address, mask), expected);
}

// A device's own address, its gateway and the servers it reaches are hosts' addresses: no
// multicast, reserved or broadcast address is one, a loopback address is (the fleet has
// devices on one). 0.0.0.0 stands for no gateway and no server.
void TstValueRules::addressesNoHostHolds_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    const int bad = ValueRules::AddressText;
    const int multicast = ValueRules::MulticastText;
    const int reserved = ValueRules::ReservedText;
    const struct
    {
        Kind kind;
        const char *name;
        int none;       // 0.0.0.0
        int broadcast;  // 255.255.255.255
    } kinds[] = {{Kind::DeviceAddress, "device", bad, bad},
                 {Kind::Gateway, "gateway", 0, ValueRules::GatewayText},
                 {Kind::ServerAddress, "server", 0, bad},
                 {Kind::HostOrAddress, "host or address", bad, bad}};
    for (const auto &k : kinds) {
        QTest::addRow("%s 224.0.0.1", k.name) << k.kind << "224.0.0.1" << multicast;
        QTest::addRow("%s 239.255.255.250", k.name) << k.kind << "239.255.255.250" << multicast;
        QTest::addRow("%s 240.0.0.1", k.name) << k.kind << "240.0.0.1" << reserved;
        QTest::addRow("%s 255.255.255.254", k.name) << k.kind << "255.255.255.254" << reserved;
        QTest::addRow("%s 255.255.255.255", k.name) << k.kind << "255.255.255.255"
                                                    << k.broadcast;
        QTest::addRow("%s 0.0.0.0", k.name) << k.kind << "0.0.0.0" << k.none;
        QTest::addRow("%s 127.0.0.1", k.name) << k.kind << "127.0.0.1" << 0;
        QTest::addRow("%s 223.255.255.254", k.name) << k.kind << "223.255.255.254" << 0;
        QTest::addRow("%s leading zeros", k.name) << k.kind << "224.000.000.001" << multicast;
    }
    // Any address where the input holds any address (a filter, a multicast stream).
    QTest::newRow("address 224.0.0.1") << Kind::Address << "224.0.0.1" << 0;
    QTest::newRow("server 999.1.1.1") << Kind::ServerAddress << "999.1.1.1" << bad;
}

void TstValueRules::addressesNoHostHolds()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ValueRules::refusal(kind, text), expected);
    if (kind == Kind::DeviceAddress)
        QCOMPARE(ValueRules::deviceAddressRefusal(text, QStringLiteral("255.0.0.0")), expected);
    // Beside an address and mask it could lie in, a gateway is judged the same.
    if (kind == Kind::Gateway && expected != 0)
        QCOMPARE(ValueRules::gatewayRefusal(text, QStringLiteral("224.0.0.9"),
                                            QStringLiteral("255.0.0.0")),
                 expected);
}

namespace {

// What a device's own address, a gateway, a server or a host-or-address input answers for the
// address a.b.c.d, written here from the address classes and not from the rule's code:
// multicast is 224-239 in the first number, reserved 240-255 (the broadcast address apart),
// loopback and every other address a host's.
int expectedForHost(Kind kind, int a, int b, int c, int d)
{
    const bool unspecified = a == 0 && b == 0 && c == 0 && d == 0;
    const bool broadcast = a == 255 && b == 255 && c == 255 && d == 255;
    if (unspecified)
        return kind == Kind::Gateway || kind == Kind::ServerAddress ? 0
                                                                    : int(ValueRules::AddressText);
    if (broadcast)
        return kind == Kind::Gateway ? int(ValueRules::GatewayText) : int(ValueRules::AddressText);
    if (a >= 224 && a <= 239)
        return ValueRules::MulticastText;
    if (a >= 240)
        return ValueRules::ReservedText;
    return 0;
}

// A number of the address as a device may show it: with up to two leading zeros.
QString writtenPart(int n, QRandomGenerator &random)
{
    QString text = QString::number(n);
    const int zeros = random.bounded(4 - int(text.size()));
    return QString(zeros, QLatin1Char('0')) + text;
}

} // namespace

// The whole address space by its classes: every first number with the ends and random points
// of its range, and random addresses over all of it, each written with random leading zeros.
void TstValueRules::everyAddressByItsClass()
{
    QRandomGenerator random(20261218);
    const Kind kinds[] = {Kind::DeviceAddress, Kind::Gateway, Kind::ServerAddress,
                          Kind::HostOrAddress, Kind::Address};
    QMap<int, int> byReason;
    int judged = 0;
    const auto judge = [&](int a, int b, int c, int d) {
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(writtenPart(a, random), writtenPart(b, random),
                                      writtenPart(c, random), writtenPart(d, random));
        for (const Kind kind : kinds) {
            const int expected = kind == Kind::Address ? 0 : expectedForHost(kind, a, b, c, d);
            const int got = ValueRules::refusal(kind, text);
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1 as kind %2: %3, the class says %4")
                                     .arg(text).arg(int(kind)).arg(got).arg(expected)));
            ++byReason[expected];
            ++judged;
        }
        // Without a mask only the class refuses a device's address; beside one the network's
        // ends are refused on top, never fewer addresses.
        const int alone = ValueRules::deviceAddressRefusal(text, QString());
        QCOMPARE(alone, expectedForHost(Kind::DeviceAddress, a, b, c, d));
        if (alone != 0)
            QCOMPARE(ValueRules::deviceAddressRefusal(text, QStringLiteral("255.255.255.0")),
                     alone);
        // A gateway in the subnet of a host beside it is refused by its class alone.
        if (const int gateway = expectedForHost(Kind::Gateway, a, b, c, d); gateway != 0)
            QCOMPARE(ValueRules::gatewayRefusal(text, QStringLiteral("%1.%2.%3.%4")
                                                          .arg(a).arg(b).arg(c).arg(d ^ 1),
                                                QStringLiteral("255.0.0.0")),
                     gateway);
    };
    for (int a = 0; a < 256; ++a) {
        judge(a, 0, 0, 0);
        judge(a, 255, 255, 255);
        judge(a, 0, 0, 1);
        judge(a, 255, 255, 254);
        for (int k = 0; k < 16; ++k)
            judge(a, random.bounded(256), random.bounded(256), random.bounded(256));
    }
    for (int k = 0; k < 100000; ++k) {
        const quint32 v = random.generate();
        judge(int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    }
    qInfo("%d answers: %d hosts', %d multicast, %d reserved, %d no address", judged,
          byReason.value(0), byReason.value(ValueRules::MulticastText),
          byReason.value(ValueRules::ReservedText), byReason.value(ValueRules::AddressText));
    // Every class was met.
    QVERIFY(byReason.value(ValueRules::MulticastText) > 0);
    QVERIFY(byReason.value(ValueRules::ReservedText) > 0);
    QVERIFY(byReason.value(ValueRules::AddressText) > 0);
    QVERIFY(byReason.value(ValueRules::GatewayText) > 0);
}

// The one rule of a whole number over random texts and ranges, against the rule as the
// operator reads it: ASCII digits as typed, a minus only where the range goes below zero, no
// more digits than the range's widest bound, within the range; an empty text is 0. Nothing a
// reader of numbers would be lenient with (a plus, a space, another script's digits, an
// exponent) makes a number.
void TstValueRules::wholeNumbersAgainstTheirRule()
{
    static const QStringList pieces = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("9"),
        QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("-"),
        QStringLiteral("+"), QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("."),
        QStringLiteral(","), QStringLiteral("e"), QStringLiteral("x"),
        QStringLiteral("\u0661"), QStringLiteral("\uFF11"), QStringLiteral("\u00A0"),
        QStringLiteral("\u0301"), QString(QChar(0))};
    const QList<QPair<qint64, qint64>> ranges = {
        {1, 65535}, {0, 999}, {5, 60}, {1, 999}, {1, 10}, {-10, 10}, {0, 0}, {-1000, -5},
        {-99999, 99999}, {100, 200}};
    static const QRegularExpression digits(QStringLiteral("^(-?)([0-9]+)$"));
    const auto widthOf = [](qint64 v) { return int(QString::number(qAbs(v)).size()); };
    QRandomGenerator random(4571);
    int taken = 0;
    int lenient = 0;
    for (int k = 0; k < 200000; ++k) {
        const auto range = ranges.at(random.bounded(int(ranges.size())));
        QString text;
        for (int n = random.bounded(8); n > 0; --n)
            text += pieces.at(random.bounded(int(pieces.size())));
        bool expected = false;
        qint64 value = 0;
        if (text.isEmpty()) {
            expected = range.first <= 0 && range.second >= 0;
        } else if (const QRegularExpressionMatch m = digits.match(text); m.hasMatch()) {
            const bool negative = !m.captured(1).isEmpty();
            const QString number = m.captured(2);
            value = (negative ? -1 : 1) * number.toLongLong();
            expected = (!negative || range.first < 0)
                && number.size() <= qMax(widthOf(range.first), widthOf(range.second))
                && value >= range.first && value <= range.second;
        }
        qint64 got = -4242;
        const bool ok = ValueRules::wholeNumber(text, range.first, range.second, &got);
        if (ok != expected || (ok && got != value) || (!ok && got != -4242))
            QFAIL(qPrintable(QStringLiteral("\"%1\" in %2..%3: %4 (%5), the rule says %6")
                                 .arg(text).arg(range.first).arg(range.second)
                                 .arg(ok ? QStringLiteral("taken") : QStringLiteral("refused"))
                                 .arg(got)
                                 .arg(expected ? QStringLiteral("taken")
                                               : QStringLiteral("refused"))));
        taken += ok;
        // Where a lenient reader (QString::toLongLong) takes what the rule refuses.
        bool read = false;
        const qint64 loose = text.toLongLong(&read);
        lenient += !ok && read && loose >= range.first && loose <= range.second;
    }
    qInfo("200000 texts: %d taken, %d refused that a lenient reader takes", taken, lenient);
    QVERIFY(taken > 1000);
    QVERIFY(lenient > 100);
}

void TstValueRules::storedAsJudged_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("address zeros") << Kind::Address << "010.000.000.008" << "10.0.0.8";
    QTest::newRow("address tab") << Kind::Address << "1.2.3.4\t" << "1.2.3.4";
    QTest::newRow("device address") << Kind::DeviceAddress << " 01.2.3.4 " << "1.2.3.4";
    QTest::newRow("mask") << Kind::Mask << "255.255.255.000" << "255.255.255.0";
    QTest::newRow("gateway") << Kind::Gateway << "192.168.001.001" << "192.168.1.1";
    QTest::newRow("server address") << Kind::HostOrAddress << "010.001.002.003" << "10.1.2.3";
    QTest::newRow("server name") << Kind::HostOrAddress << " smtp.example.com"
                                 << "smtp.example.com";
    QTest::newRow("host") << Kind::Host << "ddns.example.com\t" << "ddns.example.com";
    QTest::newRow("e-mail") << Kind::Email << " user@example.com " << "user@example.com";
    // Refused texts and ports are not the rule's to change.
    QTest::newRow("refused") << Kind::Address << " 999.1.1.1" << " 999.1.1.1";
    QTest::newRow("port") << Kind::Port << "080" << "080";
}

void TstValueRules::storedAsJudged()
{
    QFETCH(Kind, kind);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(ValueRules::storedText(kind, typed), stored);
    // What is stored is what the rule takes, and stores as it is.
    if (ValueRules::refusal(kind, typed) == 0) {
        QCOMPARE(ValueRules::refusal(kind, stored), 0);
        QCOMPARE(ValueRules::storedText(kind, stored), stored);
    }
}

void TstValueRules::controlCharacters()
{
    // Every code unit that is a control character (C0, DEL, C1) is refused wherever it
    // stands; every other one passes.
    for (char16_t u = 0; u < 0x100; ++u) {
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        const QString text = QStringLiteral("ab") + QChar(u) + QStringLiteral("cd");
        QCOMPARE(ValueRules::controlRefusal(text), control ? int(ValueRules::ControlText) : 0);
    }
    QCOMPARE(ValueRules::controlRefusal(QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80")), 0);
    QCOMPARE(ValueRules::controlRefusal(QString()), 0);
}

void TstValueRules::gateway()
{
    QFETCH(QString, gateway);
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(int, expected);
    QCOMPARE(ValueRules::gatewayRefusal(gateway, address, mask), expected);
}

void TstValueRules::masksAreContiguous()
{
    // Every 32-bit word as a mask: taken exactly when its ones come first (and there is one).
    int taken = 0;
    for (quint64 w = 0; w <= 0xFFFFFFFFull; w += 0x01010101ull * 3 + 1) {
        const quint32 v = quint32(w);
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF)
                                 .arg(v & 0xFF);
        bool contiguous = v != 0;
        for (int bit = 31, seenZero = 0; bit >= 0 && contiguous; --bit) {
            const bool one = (v >> bit) & 1;
            contiguous = !(one && seenZero);
            seenZero |= !one;
        }
        QCOMPARE(ValueRules::isMask(text), contiguous);
    }
    for (int ones = 1; ones <= 32; ++ones) {
        const quint32 v = ones == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> ones);
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF)
                                 .arg(v & 0xFF);
        taken += ValueRules::isMask(text);
    }
    QCOMPARE(taken, 32);
}

void TstValueRules::sizes()
{
    QCOMPARE(ValueRules::sizeRefusal(1000, 500000, 10000000), 0);
    QCOMPARE(ValueRules::sizeRefusal(600000, 500000, 10000000), int(ValueRules::DriveSizeText));
    QCOMPARE(ValueRules::sizeRefusal(99999999, 0, 10000000), int(ValueRules::DriveSizeText));
    QCOMPARE(ValueRules::sizeRefusal(-1, 500000, 10000000), int(ValueRules::DriveSizeText));
    QCOMPARE(ValueRules::sizeRefusal(500000, 500000, 10000000), 0);
}

QTEST_GUILESS_MAIN(TstValueRules)
#include "tst_valuerules.moc"
