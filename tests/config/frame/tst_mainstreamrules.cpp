#include "ConfigTestEnv.h"
#include "MainStreamRules.h"
#include "SubStreamRules.h"

#include <QtTest>

using namespace MainStreamRules;

namespace {

Facts pal(int family = 0)
{
    Facts f;
    f.type = 0;
    f.low = 0x10500;
    f.high = 0x4B560000;
    f.family = family;
    return f;
}

Selection chosen(const Facts &f, int r, int frameRate)
{
    Selection s;
    s.resolutions = resolutionList(f);
    s.r = r;
    const FrameRateList rates = setupFrameRates(f);
    s.frameRates = rates.values;
    s.specialFrameRates = rates.special;
    s.frameRateIndex = rates.special ? rates.values.indexOf(frameRate) : frameRate - 1;
    s.hasRecords = true;
    return s;
}

QList<int> codes(const QVector<Entry> &entries)
{
    QList<int> out;
    for (const Entry &e : entries)
        out << e.code;
    return out;
}

QList<int> range(int lo, int hi)
{
    QList<int> out;
    for (int c = lo; c <= hi; ++c)
        out << c;
    return out;
}

} // namespace

// The main stream's capability rules as tables: device facts in, list entries and record codes
// out, without a widget.
class tst_MainStreamRules : public QObject
{
    Q_OBJECT

private slots:
    void rateLists_data();
    void rateLists();
    void classA();
    void singleRateEditions();
    void extendedListRoundTrip();
    void familyResolutionCodes();
    void family9HighResolutionCap();
    void modesAndCapacity();
    void subStreamRules();
};

void tst_MainStreamRules::rateLists_data()
{
    QTest::addColumn<int>("standard");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("PAL entry 0 at 25") << 0 << 0 << 25 << range(15, 21);
    QTest::newRow("PAL entry 0 at 1") << 0 << 0 << 1 << range(0, 6);
    QTest::newRow("PAL entry 1 at 12") << 0 << 1 << 12 << range(3, 13);
    QTest::newRow("PAL other at 25") << 0 << 2 << 25 << range(8, 15);
    QTest::newRow("NTSC entry 1 at 30") << 1 << 1 << 30 << range(7, 17);
    QTest::newRow("NTSC entry 0 at 30") << 1 << 0 << 30 << range(15, 21);
}

void tst_MainStreamRules::rateLists()
{
    QFETCH(int, standard);
    QFETCH(int, r);
    QFETCH(int, frameRate);
    QFETCH(QList<int>, expected);
    Facts f = pal();
    f.standard = standard;
    const Selection s = chosen(f, r, frameRate);
    QCOMPARE(frameRateMaximum(f), standard ? 30 : 25);
    const BitRateFill fill = bitRates(f, s, 0);
    QCOMPARE(codes(fill.entries), expected);
    QCOMPARE(fill.entries.first().text(), QString::number(bitRateKbps[expected.first()]));
    QCOMPARE(fill.select, 0);
    // Stored by the rate the entry shows; a stored code finds its entry back.
    Selection picked = s;
    picked.bitRates = fill.entries;
    picked.q = int(fill.entries.size()) - 1;
    quint32 code = 99;
    QVERIFY(storeBitRate(f, picked, &code));
    QCOMPARE(int(code), expected.last());
    QCOMPARE(loadBitRateEntry(f, picked, quint32(expected.last())), picked.q);
    // A code the list does not show, or no rate code at all, selects entry 0.
    QCOMPARE(loadBitRateEntry(f, picked, 30), 0);
    // The default family stores the resolution entry's position.
    QCOMPARE(storeResolution(f, picked).offset, 12);
    QCOMPARE(storeResolution(f, picked).value, r);
}

void tst_MainStreamRules::classA()
{
    Facts f = pal();
    f.low = 0x10300;
    QVERIFY(f.classA());
    QCOMPARE(setupFrameRates(f).values, QVector<int>{25});
    QCOMPARE(codes(resolutionList(f)), QList<int>{2});
    Selection s = chosen(f, 0, 1);
    const BitRateFill fill = bitRates(f, s, 0);
    QCOMPARE(codes(fill.entries), range(8, 13));
    QCOMPARE(fill.entries.first().text(), QStringLiteral("224"));
    QCOMPARE(fill.entries.last().text(), QStringLiteral("512"));
    QCOMPARE(storeFrameRate(f, s), 25);
    QCOMPARE(storeResolution(f, s).value, 2);
    f.standard = 1;
    QCOMPARE(storeFrameRate(f, s), 30);
    // The quality editions use the class's own quality codes.
    f.ed.castrow = true;
    QCOMPARE(codes(setupBitRates(f)), (QList<int>{11, 12, 13}));
}

void tst_MainStreamRules::singleRateEditions()
{
    Facts f = pal();
    f.high = 0x4B560001;
    f.ed.jorn = true;
    const FrameRateList rates = setupFrameRates(f);
    QVERIFY(rates.special);
    QCOMPARE(rates.values, (QVector<int>{1, 2, 4, 6, 8, 10, 12, 15, 16, 18, 20, 22, 25}));
    Selection s = chosen(f, 1, 16);
    QCOMPARE(s.chosenFrameRate(), 16);
    const BitRateFill fill = bitRates(f, s, 0);
    QCOMPARE(fill.entries.size(), 1);
    QCOMPARE(fill.entries.first().text(), QStringLiteral("640"));
    QCOMPARE(fill.entries.first().code, 14);
    QCOMPARE(storeFrameRate(f, s), 16);
    QCOMPARE(loadFrameRateEntry(f, s, 16), 8);
    // Outside the listed high halves a PAL device keeps the default lists.
    f.high = 0x4B560007;
    QCOMPARE(setupFrameRates(f).values, rangeOfRates(1, 25));
    QVERIFY(!setupFrameRates(f).special);
    // NTSC: one entry, the row's highest rate.
    f.high = 0x4B560001;
    f.standard = 1;
    QCOMPARE(setupFrameRates(f).values, rangeOfRates(1, 30));
    Selection n = chosen(f, 0, 30);
    QCOMPARE(codes(bitRates(f, n, 0).entries), QList<int>{21});
}

void tst_MainStreamRules::extendedListRoundTrip()
{
    Facts f = pal();
    f.p = 2;
    Selection s = chosen(f, 2, 25);
    QVERIFY(s.resolutionLast());
    BitRateFill fill = bitRates(f, s, 26);
    QCOMPARE(fill.entries.size(), 4);
    QCOMPARE(fill.entries.first().text(), QStringLiteral("1024"));
    QCOMPARE(fill.entries.at(3).textId, 269);
    QCOMPARE(fill.select, 3);
    s.bitRates = fill.entries;
    s.q = 3;
    quint32 code = 0;
    QVERIFY(storeBitRate(f, s, &code));
    QCOMPARE(code, 26u);
    // The frame-rate rule selected it; the load rule leaves it there.
    QCOMPARE(loadBitRateEntry(f, s, 26), -1);
    // Not the last entry: the ordinary rate list.
    Selection first = chosen(f, 0, 25);
    QCOMPARE(codes(bitRates(f, first, 0).entries), range(15, 21));
}

void tst_MainStreamRules::familyResolutionCodes()
{
    Facts f = pal(12);
    const QVector<Entry> list = resolutionList(f);
    QCOMPARE(codes(list), (QList<int>{10, 9, 7, 3, 3}));
    QCOMPARE(list.last().text(), QStringLiteral("1080PCIF"));
    Selection s = chosen(f, 4, 25);
    QVERIFY(!s.is1080P());
    QCOMPARE(storeResolution(f, s).value, 3);
    const ResolutionLoad load = loadResolution(f, s, 3);
    QVERIFY(!load.modeRule);
    QCOMPARE(list.at(load.entry).text(), QStringLiteral("t271"));
    // Family 8 of high half 5: 1080P and 720P, stored as 3 and 22.
    Facts e = pal(8);
    e.high = 0x4B560005;
    QCOMPARE(codes(resolutionList(e)), (QList<int>{3, 22}));
    Selection p720 = chosen(e, 1, 25);
    QVERIFY(p720.is720P());
    QCOMPARE(storeResolution(e, p720).value, 22);
    QCOMPARE(codes(bitRates(e, p720, 25).entries), (QList<int>{21, 25, 26}));
    QCOMPARE(bitRates(e, p720, 25).select, 1);
    Selection p1080 = chosen(e, 0, 25);
    QCOMPARE(codes(bitRates(e, p1080, 27).entries), (QList<int>{25, 26, 27}));
    QCOMPARE(bitRates(e, p1080, 27).select, 2);
}

void tst_MainStreamRules::family9HighResolutionCap()
{
    Facts f = pal(9);
    f.q = 2;
    QCOMPARE(codes(resolutionList(f)), (QList<int>{10, 9, 7, 22, 3}));
    Selection s = chosen(f, 4, 25);
    QVERIFY(s.is1080P());
    const FrameRateRefill refill = resolutionChanged(f, s, 25);
    QVERIFY(refill.refill);
    QCOMPARE(refill.values, rangeOfRates(1, 15));
    QCOMPARE(refill.values.at(refill.select), 15);
    QVERIFY(!refill.setB13);
    // The record keeps 25 until the page stores the shown value.
    QCOMPARE(recordFrameRateEntry(s, 15, 25), -1);
    QCOMPARE(loadResolution(f, s, 3).entry, 4);
    QCOMPARE(storeResolution(f, s).value, 3);
    // Q = 1 on family 8: refilled quietly and the record's rate lowered to 15.
    Facts g = pal(8);
    g.q = 1;
    Selection r3 = chosen(g, 3, 25);
    const FrameRateRefill lowered = resolutionChanged(g, r3, 25);
    QVERIFY(lowered.blocked);
    QVERIFY(lowered.setB13);
    QCOMPARE(lowered.b13, 15);
}

void tst_MainStreamRules::modesAndCapacity()
{
    Facts f = pal(5);
    const ModeList modes = modeList(f);
    QVERIFY(modes.shown);
    QCOMPARE(codes(modes.entries), (QList<int>{1, 2}));
    Codes c;
    c.b15 = 9;
    c.b13 = 25;
    const ModeChange m1 = modeChanged(f, 1, c);
    QCOMPARE(codes(m1.resolutions), (QList<int>{10, 9, 7}));
    QCOMPARE(m1.select, 1);
    // Flag Z (family 5, first mode entry) selects the last rate.
    Selection s = chosen(f, 1, 25);
    s.resolutions = m1.resolutions;
    s.modePosition = 0;
    s.mode = 1;
    const BitRateFill fill = bitRates(f, s, 0);
    QCOMPARE(fill.select, int(fill.entries.size()) - 1);
    QCOMPARE(storeResolution(f, s).offset, 15);
    QCOMPARE(storeResolution(f, s).value, 9);
    s.mode = 2;
    QCOMPARE(storeResolution(f, s).offset, 12);
    QCOMPARE(storeResolution(f, s).value, 3);
    QVERIFY(!capacityApplies(f, 2));
    QCOMPARE(modeList(pal(1)).labelId, 256);
    // Network recorders and cameras: three text entries, stored as their load rule reads them.
    Facts nvr = pal();
    nvr.type = 3;
    Selection t = chosen(nvr, 0, 30);
    const BitRateFill texts = bitRates(nvr, t, 22);
    QCOMPARE(texts.entries.size(), 3);
    QCOMPARE(texts.select, 1);
    t.bitRates = texts.entries;
    t.q = 2;
    quint32 stored = 0;
    QVERIFY(storeBitRate(nvr, t, &stored));
    QCOMPARE(stored, 24u);

    // 16 channels at 25 fps on a weight-4 resolution: 1600 against 400.
    Facts cap = pal();
    cap.capacity = 400;
    cap.capacityMode1 = 2000;
    QVector<Codes> records(16);
    for (Codes &r : records) {
        r.b12 = 0;
        r.b13 = 25;
        r.b15 = 7;
    }
    QCOMPARE(encodingDemand(records, 16, -1), 1600);
    QCOMPARE(capacityFor(cap, -1), 400);
    QCOMPARE(encodingDemand(records, 16, 1), 400);
    QCOMPARE(capacityFor(cap, 1), 2000);
    QVERIFY(capacityApplies(cap, -1));
    cap.standard = 2;
    QVERIFY(!capacityApplies(cap, -1));
}

void tst_MainStreamRules::subStreamRules()
{
    using namespace SubStreamRules;
    QCOMPARE(subStreamBitRates[19], 1526);
    SubStreamRules::Facts f;
    f.high = 0x4B560000;
    f.low = 0x10500;
    QCOMPARE(SubStreamRules::maxFrameRate(f), 25);
    f.mode = 2;
    QCOMPARE(SubStreamRules::maxFrameRate(f), 15);
    f.low = 0x10300;
    QCOMPARE(SubStreamRules::maxFrameRate(f), 5);
    // Rates by frame rate: 12 fps offers codes 3 to 14 (32 to 384 kbit/s); rows beyond the
    // table are clamped to its last.
    const QVector<SubStreamRules::Entry> at12 = rangeBitRates(false, 12);
    QCOMPARE(at12.first().text, QStringLiteral("32"));
    QCOMPARE(at12.last().text, QStringLiteral("384"));
    QCOMPARE(rangeBitRates(false, 40).last().code, 16);
    QCOMPARE(rangeBitRates(true, 18).last().code, 15);
    f.rateByFrameRate = true;
    QCOMPARE(storeBitRate(f, at12, 9, 5), 12);
    QCOMPARE(at12.at(9).text, QStringLiteral("256"));
    // A rate text without a code keeps the record's code.
    QCOMPARE(storeBitRate(f, {SubStreamRules::Entry{QStringLiteral("t681"), 17}}, 0, 7), 7);
    // Cameras and network recorders: fixed rates stored as 16 to 18, frame rates from 16.
    SubStreamRules::Facts cam;
    cam.type = 4;
    QCOMPARE(plainBitRates(cam).size(), 3);
    QCOMPARE(plainBitRates(cam).at(1).text, QStringLiteral("768"));
    QCOMPARE(storeBitRate(cam, plainBitRates(cam), 2, 0), 18);
    QCOMPARE(frameRateCode(cam, 0), 16);
    // The plain list starts at the device's lowest code and stores what it shows.
    SubStreamRules::Facts plain;
    plain.lowestCode = 1;
    plain.highestCode = 12;
    const QVector<SubStreamRules::Entry> list = plainBitRates(plain);
    QCOMPARE(list.first().text, QStringLiteral("16"));
    QCOMPARE(storeBitRate(plain, list, 0, 9), 1);
    QCOMPARE(bitRateEntry(plain, list, 8), 7);
    QVERIFY(!capacityPasses({20, 10, 10, 10, 10, 10, 10, 10}, 8));
    QVERIFY(capacityPasses({10, 10, 10, 10, 10, 10, 10, 10}, 8));
}

int main(int argc, char **argv)
{
    ConfigTestEnv::prepareHome(QStringLiteral("vexacfgmainrules"));
    QApplication app(argc, argv);
    tst_MainStreamRules tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainstreamrules.moc"
