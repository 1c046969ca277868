/*
 * Checks the bitrate lists of the three stream kinds and the lookups that pick from them. Qt Test
 * runs each private slot, and one with a matching _data slot once per row. The class holds no
 * state, so the cases do not depend on their order. In the offered cases, bit n of the mask stands
 * for entry n of the kind's bitrate list.
 */
#include "StreamTables.h"

#include <QtTest>

using namespace StreamTables;

class tst_StreamTables : public QObject
{
    Q_OBJECT

private slots:
    void lists();
    void offered_data();
    void offered();
    void defaults_data();
    void defaults();
};

void tst_StreamTables::lists()
{
    const QList<int> mainRates = bitrateValues(Main);
    QCOMPARE(mainRates.size(), 30);
    // Position does not follow value: 3072 sits at 28, after 4096 at 22.
    QCOMPARE(mainRates.at(28), 3072);
    QCOMPARE(mainRates.at(29), 16384);
    QCOMPARE(bitrateValues(Sub).size(), 24);
    QVERIFY(!bitrateValues(Sub).contains(640));
    QCOMPARE(bitrateValues(Mobile).size(), 20);
    QCOMPARE(mode2Bitrates(Sub).at(3), 194);
    for (Kind k : {Main, Sub, Mobile})
        QCOMPARE(mode2Bitrates(k).size(), 25);
    QCOMPARE(mode2Bounds(Main), qMakePair(32, 6144));
    QCOMPARE(mode2Bounds(Mobile), qMakePair(8, 768));
}

void tst_StreamTables::offered_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<int>>("indexes");
    // Bits 21, 22 and 28 come back as 21, 28, 22: the result is ordered by bitrate, and each value
    // keeps its own list index.
    QTest::newRow("3072 before 4096") << int(Main) << ((1u << 21) | (1u << 22) | (1u << 28))
                                      << QList<int>{2048, 3072, 4096}
                                      << QList<int>{21, 28, 22};
    // With bit 22 clear, 3072 is left out although its bit 28 is set.
    QTest::newRow("3072 needs bit 22") << int(Main) << ((1u << 21) | (1u << 28))
                                       << QList<int>{2048} << QList<int>{21};
    QTest::newRow("empty") << int(Main) << 0u << QList<int>{} << QList<int>{};
    QTest::newRow("16384") << int(Main) << (1u << 29) << QList<int>{16384} << QList<int>{29};
    // Sub has 24 entries, so bits 24 to 31 match none and only bit 0 yields a value.
    QTest::newRow("sub ignores high bits") << int(Sub) << (0xFF000000u | 1u)
                                           << QList<int>{8} << QList<int>{0};
    // Bit 19 is the last of Mobile's 20 entries; bits 20 to 31 match none.
    QTest::newRow("mobile ignores high bits") << int(Mobile) << (0xFFF00000u | (1u << 19))
                                              << QList<int>{1536} << QList<int>{19};
}

void tst_StreamTables::offered()
{
    QFETCH(int, kind);
    QFETCH(quint32, mask);
    QFETCH(QList<int>, values);
    QFETCH(QList<int>, indexes);
    QList<int> gotValues, gotIndexes;
    for (const auto &o : offeredBitrates(Kind(kind), mask)) {
        gotValues << o.first;
        gotIndexes << o.second;
    }
    QCOMPARE(gotValues, values);
    QCOMPARE(gotIndexes, indexes);
}

void tst_StreamTables::defaults_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("kbps");
    QTest::newRow("720p at 3") << 1280 << 720 << 3 << 767;
    QTest::newRow("rate 0") << 1920 << 1080 << 0 << 0;
    // A size with no default gives -1, distinct from the 0 that a rate of 0 gives.
    QTest::newRow("unknown size") << 720 << 480 << 25 << -1;
    QTest::newRow("576 at 60") << 720 << 576 << 60 << 2048;
    QTest::newRow("1080 at 25") << 1920 << 1080 << 25 << 8192;
    QTest::newRow("960 at 14") << 1280 << 960 << 14 << 2048;
    QTest::newRow("1080 at 1") << 1920 << 1080 << 1 << 1024;
}

void tst_StreamTables::defaults()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(int, kbps);
    // The rows' sizes fit quint16 and their rates quint8, so the casts lose nothing; kbps stays
    // int to hold -1.
    QCOMPARE(defaultBitrate(quint16(width), quint16(height), quint8(fps)), kbps);
}

QTEST_APPLESS_MAIN(tst_StreamTables)
#include "tst_streamtables.moc"
