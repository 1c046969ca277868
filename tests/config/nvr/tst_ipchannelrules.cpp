/*
 * Checks the IpChannel helpers without a device or a Qt application object. Data tables feed the
 * selector and address tests row by row, covering channel-to-word conversion in both directions
 * and the filtering of typed addresses, while the mask and protocol checks call their helpers
 * directly.
 */
#include "IpChannelRules.h"

#include <QtTest>

using namespace IpChannel;

class tst_IpChannelRules : public QObject
{
    Q_OBJECT

private slots:
    void selector_data();
    void selector();
    void addresses_data();
    void addresses();
    void masks();
    void protocolNames();
};

void tst_IpChannelRules::selector_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<quint32>("word");
    QTest::newRow("0") << 0 << 1u;
    QTest::newRow("4") << 4 << 16u;
    QTest::newRow("31") << 31 << 0x80000000u;
    // Channels 0 to 31 become a single bit, so 4 gives 1 << 4 = 16. From 32 on no bit is left, and
    // the number itself sits in the low half under 0xFFFF, so 32 ends in 0x0020.
    QTest::newRow("32") << 32 << 0xFFFF0020u;
    QTest::newRow("33") << 33 << 0xFFFF0021u;
}

void tst_IpChannelRules::selector()
{
    QFETCH(int, channel);
    QFETCH(quint32, word);
    QCOMPARE(selectorWord(channel), word);
    QCOMPARE(channelOfSelector(word), channel);
}

void tst_IpChannelRules::addresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ipv4");
    QTest::addColumn<QString>("stored");
    QTest::newRow("leading zeros") << "192.168.001.010" << true << "192.168.1.10";
    QTest::newRow("plain") << "10.0.0.1" << true << "10.0.0.1";
    QTest::newRow("256") << "256.1.1.1" << false << "";
    QTest::newRow("three parts") << "1.2.3" << false << "";
    QTest::newRow("host name") << "camera-1" << false << "camera-1";
    QTest::newRow("dotted name") << "cam.local" << false << "cam.local";
    QTest::newRow("name-like") << "10.0.0.1x" << false << "10.0.0.1x";
    QTest::newRow("number past 255") << "10.0.0.300" << false << "";
    QTest::newRow("slash") << "10.0.0.1/x" << false << "";
    QTest::newRow("newline") << "10.0.0.1\n" << false << "";
    QTest::newRow("space") << "cam local" << false << "";
    QTest::newRow("64 bytes") << QString(64, QLatin1Char('a')) << false << "";
}

void tst_IpChannelRules::addresses()
{
    QFETCH(QString, typed);
    QFETCH(bool, ipv4);
    QFETCH(QString, stored);
    QCOMPARE(isIpv4(typed), ipv4);
    QCOMPARE(storedAddress(typed), stored);
}

void tst_IpChannelRules::masks()
{
    // Seeded with 9 so that an octet left unwritten would show. Missing and unreadable parts must
    // come back as 0, and a fifth part is ignored.
    quint8 o[4] = {9, 9, 9, 9};
    QVERIFY(parseMask(QStringLiteral("255.255"), o));
    QCOMPARE(QList<int>({o[0], o[1], o[2], o[3]}), QList<int>({255, 255, 0, 0}));
    QVERIFY(parseMask(QStringLiteral("255.x.1.2.7"), o));
    QCOMPARE(QList<int>({o[0], o[1], o[2], o[3]}), QList<int>({255, 0, 1, 2}));
    QVERIFY(!parseMask(QStringLiteral("255.256.0.0"), o));
}

void tst_IpChannelRules::protocolNames()
{
    QCOMPARE(protocolTextId(1), 195);
    QCOMPARE(protocolTextId(4), 195);
    QCOMPARE(protocolTextId(8), 1830);
    QCOMPARE(protocolTextId(9), 196);
}

QTEST_APPLESS_MAIN(tst_IpChannelRules)
#include "tst_ipchannelrules.moc"
