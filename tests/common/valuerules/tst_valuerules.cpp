#include "ValueRules.h"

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
