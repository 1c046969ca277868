/*
 * Checks integer geometry, stream selection, rule painting and a shared store with hand-computed
 * values and no device. The geometry cases pin where results are cut to whole numbers, so a change
 * of rounding or of the order of operations shows as a difference of one. The painting case builds
 * its lines with the same fromEnds() and samples single pixels. The last case runs a reader thread
 * against a writer on one store and counts inconsistent reads.
 */
#include "KVInAnalysis.h"
#include "PagePreview.h"
#include "RuleGeometry.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace RuleGeometry;

// The analytics pages' geometry, the preview's stream choice and the overlay store's locking,
// without a device.
class tst_RuleGeometry : public QObject
{
    Q_OBJECT

private slots:
    void lineTicks();
    void scalingTruncatesOnce();
    void rotation();
    void hitBox_data();
    void hitBox();
    void streamChoice();
    void selectedRulePaintsRed();
    void storeReadersAndWriters();
};

void tst_RuleGeometry::lineTicks()
{
    // The ten values are both ends, the mid point (352, 0), one tick end and a second tick end.
    // The tick here is 704 / 8 = 88 long, and a one-way line keeps -1, -1 in the last pair.
    const AnalysisLine one = AnalysisLine::fromEnds(0, 0, 704, 0, false);
    const QVector<int> oneWay = {0, 0, 704, 0, 352, 0, 352, -88, -1, -1};
    for (int k = 0; k < 10; ++k)
        QCOMPARE(int(one.v[k]), oneWay[k]);
    const AnalysisLine two = AnalysisLine::fromEnds(0, 0, 704, 0, true);
    QCOMPARE(int(two.v[8]), 352);
    QCOMPARE(int(two.v[9]), 88);
    // Sums are truncated, not each product: (10,10)-(100,100) has its mid point at (55,55).
    const AnalysisLine drawn = AnalysisLine::fromEnds(10, 10, 100, 100, true);
    QCOMPARE(int(drawn.v[4]), 55);
    QCOMPARE(int(drawn.v[5]), 55);
}

void tst_RuleGeometry::scalingTruncatesOnce()
{
    // A stored (100,100)-(200,200) shows at (53,52)-(106,104) and goes back as
    // (99,99)-(198,199).
    QCOMPARE(gridToPanel(100, PanelWidth, GridWidth), 53);
    QCOMPARE(gridToPanel(100, PanelHeight, GridHeight), 52);
    QCOMPARE(gridToPanel(200, PanelWidth, GridWidth), 106);
    QCOMPARE(gridToPanel(200, PanelHeight, GridHeight), 104);
    // With a 375-wide panel and a 704-wide grid, 53 * 704 / 375 = 99.5 gives 99, so a trip there
    // and back can lose a step.
    QCOMPARE(panelToGrid(53, PanelWidth, GridWidth), 99);
    QCOMPARE(panelToGrid(52, PanelHeight, GridHeight), 99);
    QCOMPARE(panelToGrid(106, PanelWidth, GridWidth), 198);
    QCOMPARE(panelToGrid(104, PanelHeight, GridHeight), 199);
    // A pair of -1 gives 0 and a pair of 0 gives 1, which keeps the two apart.
    QCOMPARE(recordable(-1, -1), 0);
    QCOMPARE(recordable(0, 0), 1);
    QCOMPARE(recordable(5, 0), 5);
}

void tst_RuleGeometry::rotation()
{
    int x = 0;
    int y = 0;
    // The point comes first, then the centre, then degrees. A positive quarter turn leads to
    // negative y, and -9.99 is cut towards zero.
    pointRotate(10, 0, 0, 0, 90, &x, &y);
    QCOMPARE(x, 0);
    QCOMPARE(y, -9); // 3.1415 keeps the sine below 1
    // Half a turn: the sine of the short constant is just above 0, so y drops below 10.
    pointRotate(20, 10, 10, 10, 180, &x, &y);
    QCOMPARE(x, 0);
    QCOMPARE(y, 9);
}

// Qt Test pairs this with hitBox() by the _data suffix and runs that once for each row.
void tst_RuleGeometry::hitBox_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("hit");
    // The box is not symmetric: x offsets from -3 to 2 hit, while -4 and 3 miss.
    QTest::newRow("x1+2") << 2 << 0 << true;
    QTest::newRow("x1+3") << 3 << 0 << false;
    QTest::newRow("x1-3") << -3 << 0 << true;
    QTest::newRow("x1-4") << -4 << 0 << false;
    QTest::newRow("y1-3") << 0 << -3 << true;
    QTest::newRow("y1+3") << 0 << 3 << false;
}

void tst_RuleGeometry::hitBox()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, hit);
    QCOMPARE(hitsFirstPoint(50 + dx, 60 + dy, 50, 60), hit);
}

void tst_RuleGeometry::streamChoice()
{
    QVector<KVChannelStatus> table(2, KVChannelStatus());
    // The entries differ in bit 0x2 alone: without it stream 0 with mode 7 is expected, with it
    // stream 1 with mode 8.
    table[0].ability = 0x1;
    table[1].ability = 0x3;
    auto check = [](PagePreview::Stream s, int stream, int mode) {
        return s.stream == stream && s.mode == mode;
    };
    QVERIFY(check(PagePreview::analyticsStream(3, 0, &table, 0), 0, 7));
    QVERIFY(check(PagePreview::analyticsStream(3, 0, &table, 1), 1, 8));
    // Only the first argument differs from the first call, yet the result moves to stream 1.
    QVERIFY(check(PagePreview::analyticsStream(0, 0, &table, 0), 1, 3)); // DVR
    QVERIFY(check(PagePreview::analyticsStream(0, 1, nullptr, 0), 1, 8)); // no table
    QVERIFY(check(PagePreview::imageStream(&table, 0), 0, 7));
    QVERIFY(check(PagePreview::imageStream(nullptr, 0), 1, 8));
}

void tst_RuleGeometry::selectedRulePaintsRed()
{
    QMap<int, AnalysisLine> lines;
    lines.insert(0, AnalysisLine::fromEnds(10, 100, 200, 100, false));
    lines.insert(1, AnalysisLine::fromEnds(10, 200, 200, 200, true));
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        paintRules(painter, lines, {}, 0x02, 0x02, -1);
    }
    // x = 150 lies on both lines but clear of their ticks, which start at x = 105.
    QCOMPARE(image.pixel(150, 100), 0xFFFFFF00u);
    QCOMPARE(image.pixel(150, 200), 0xFFFF0000u);
    // The two-way rule has a head at each tick end, the one-way rule one only.
    const AnalysisLine &two = lines[1];
    QCOMPARE(image.pixel(two.v[8], two.v[9]), 0xFF50F1F1u);
}

void tst_RuleGeometry::storeReadersAndWriters()
{
    KVInAnalysis store;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    QThread *reader = QThread::create([&] {
        QVector<AnalysisLine> lines;
        QVector<AnalysisPerimeter> perimeters;
        QVector<AnalysisArea> areas;
        while (!stop) {
            // Both vectors must come from one locked read; fetched separately, a write in between
            // could leave their sizes different.
            store.peaData(lines, perimeters);
            store.oscData(areas);
            // A writer always replaces both vectors with the same number of shapes.
            if (lines.size() != perimeters.size())
                ++torn;
            // The writer puts the same round number in elements 0 and 3, so a difference means a
            // half-written area was read.
            for (const AnalysisArea &a : std::as_const(areas))
                torn += a.v[0] != a.v[3];
        }
    });
    reader->start();
    for (int round = 0; round < 2000; ++round) {
        // The count runs 0, 1, 2, 3 and round again, so each write changes the sizes and every
        // fourth one empties the store.
        const int n = round % 4;
        QVector<AnalysisLine> lines(n, AnalysisLine::fromEnds(round, 0, 10, 10, true));
        QVector<AnalysisPerimeter> perimeters(n, AnalysisPerimeter());
        store.setPeaData(lines, perimeters);
        AnalysisArea area = {{qint16(round), 1, 2, qint16(round)}};
        store.setOscData(QVector<AnalysisArea>(n, area));
        QCOMPARE(store.hasPeaData(), n != 0);
    }
    // The thread uses these locals by reference, so it is stopped and waited for before it is
    // deleted and the count is read.
    stop = true;
    reader->wait();
    delete reader;
    QCOMPARE(torn.load(), 0);
}

QTEST_MAIN(tst_RuleGeometry)
#include "tst_rulegeometry.moc"
