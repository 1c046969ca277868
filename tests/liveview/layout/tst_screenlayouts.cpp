// The grid layouts: the merge rules on single rasters, and the 18 live layouts with their
// cells in reading order.
#include "KVVideoScreenLayout.h"
#include "KVVideoScreenLayoutManager.h"

#include <QtTest>

namespace {

// The raster as rows of digits, "201/001/111".
QString rasterText(const KVVideoScreenLayout &l)
{
    // One character per cell, so positions line up only while spans stay below 10; a cell covered
    // by a block prints as 0.
    QStringList rows;
    for (int r = 0; r < l.rows(); ++r) {
        QString row;
        for (int c = 0; c < l.cols(); ++c)
            row += QString::number(l.spanAt(quint8(r), quint8(c)));
        rows << row;
    }
    return rows.join(QLatin1Char('/'));
}

} // namespace

// Qt Test runs the private slots by name and feeds merges() from the rows of merges_data().
class tst_ScreenLayouts : public QObject
{
    Q_OBJECT

private slots:
    void merges_data();
    void merges();
    void spanOutsideTheRasterIsZero();
    void liveLayouts();
    void cellsInReadingOrder();
};

void tst_ScreenLayouts::merges_data()
{
    QTest::addColumn<int>("side");
    // "row,col,size" steps separated by ';'
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("raster");
    QTest::addColumn<int>("cells");
    QTest::newRow("fresh") << 3 << "" << "111/111/111" << 9;
    // The corner carries the span and the three cells it covers drop to 0, leaving 9 - 4 + 1 = 6
    // cells.
    QTest::newRow("top-left 2") << 3 << "0,0,2" << "201/001/111" << 6;
    // Cell 1,1 already lies under the first block, so the second step leaves the raster as it was.
    QTest::newRow("covered corner refused") << 3 << "0,0,2;1,1,2" << "201/001/111" << 6;
    // A block may grow from its own corner: the result has 16 - 9 + 1 = 8 cells, the same as
    // merging 3 at once.
    QTest::newRow("grown block equals direct") << 4 << "0,0,2;0,0,3" << "3001/0001/0001/1111"
                                               << 8;
    QTest::newRow("direct 3") << 4 << "0,0,3" << "3001/0001/0001/1111" << 8;
    // Column 3 plus size 2 ends at 5, past the 4 columns.
    QTest::newRow("leaves the raster") << 4 << "0,3,2" << "1111/1111/1111/1111" << 16;
    // The second block would reach column 2, the corner of the first; cell 0,1 must keep its 1,
    // with nothing half written.
    QTest::newRow("overlap refused whole") << 4 << "0,2,2;0,1,2" << "1120/1100/1111/1111"
                                           << 13;
    // The cells around 0,0 are free until row 2, where 2,1 holds a block. Zeros at the top left
    // would show that cells were written before the refusal.
    QTest::newRow("refused after a ring and a half") << 4 << "2,1,2;0,0,3"
                                                     << "1111/1111/1201/1001" << 13;
    QTest::newRow("size 1 changes nothing") << 3 << "1,1,1" << "111/111/111" << 9;
    QTest::newRow("smaller than current") << 4 << "0,0,3;0,0,2" << "3001/0001/0001/1111" << 8;
    QTest::newRow("row outside") << 3 << "3,0,1" << "111/111/111" << 9;
}

void tst_ScreenLayouts::merges()
{
    QFETCH(int, side);
    QFETCH(QString, steps);
    QFETCH(QString, raster);
    QFETCH(int, cells);
    KVVideoScreenLayout layout{quint8(side), quint8(side)};
    // Skipping empty parts lets the "fresh" row run no merge; an empty step would have no n[1] to
    // read.
    for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList n = step.split(QLatin1Char(','));
        layout.merge(quint8(n[0].toInt()), quint8(n[1].toInt()), quint8(n[2].toInt()));
    }
    QCOMPARE(rasterText(layout), raster);
    QCOMPARE(layout.screenCount(), cells);
}

void tst_ScreenLayouts::spanOutsideTheRasterIsZero()
{
    KVVideoScreenLayout layout(5, 5);
    QCOMPARE(int(layout.spanAt(5, 0)), 0);
    QCOMPARE(int(layout.spanAt(0, 5)), 0);
    // Starting from 0 proves that getSize() writes both values.
    quint8 rows = 0;
    quint8 cols = 0;
    layout.getSize(rows, cols);
    QCOMPARE(int(rows), 5);
    QCOMPARE(int(cols), 5);
}

void tst_ScreenLayouts::liveLayouts()
{
    KVVideoScreenLayoutManager *m = KVVideoScreenLayoutManager::instance();
    QCOMPARE(m, KVVideoScreenLayoutManager::instance());
    // Indexed by layout number, so it needs an entry for each layout up to LayoutCount, or the
    // loop reads past its end.
    const int counts[] = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 64, 128};
    for (int i = 0; i < KVVideoScreenLayoutManager::LayoutCount; ++i) {
        const KVVideoScreenLayout *l = m->layoutAt(i);
        QVERIFY(l);
        QCOMPARE(l->screenCount(), counts[i]);
        // The cells tile the raster: their areas add up to it.
        int area = 0;
        // Layout 5, for example, gives two blocks of 4 plus eight single cells, 16 for its 4 by 4
        // raster.
        for (const KVVideoScreenLayout::Place &p : l->cellPlaces())
            area += p.span * p.span;
        QCOMPARE(area, l->rows() * l->cols());
    }
    QVERIFY(!m->layoutAt(18));
    QVERIFY(!m->layoutAt(-1));
    // The equal counts are different shapes.
    QCOMPARE(rasterText(*m->layoutAt(5)), QStringLiteral("2020/0000/1111/1111"));
    QCOMPARE(int(m->layoutAt(6)->spanAt(0, 0)), 4);
    QCOMPARE(rasterText(*m->layoutAt(7)), QStringLiteral("1111/1201/1001/1111"));
    // Layout 7 has a covered cell at 2,2, where this one starts a block, though both count 13.
    QCOMPARE(int(m->layoutAt(8)->spanAt(2, 2)), 2);
    QCOMPARE(int(m->layoutAt(15)->spanAt(2, 2)), 3);
}

void tst_ScreenLayouts::cellsInReadingOrder()
{
    const KVVideoScreenLayout *l = KVVideoScreenLayoutManager::instance()->layoutAt(9);
    const QVector<KVVideoScreenLayout::Place> places = l->cellPlaces();
    // One block of 3, one of 2 and twelve single cells: 9 + 4 + 12 fills the 5 by 5 raster.
    QCOMPARE(places.size(), 14);
    QCOMPARE(places[0].span, 3);
    QCOMPARE(places[1].row, 0);
    QCOMPARE(places[1].col, 3);
    QCOMPARE(places[1].span, 2);
    // Row 2 holds only the two plain cells right of the large block; row 3 follows.
    QCOMPARE(places[2].row, 2);
    QCOMPARE(places[2].col, 3);
    QCOMPARE(places[4].row, 3);
    QCOMPARE(places[4].col, 0);
    QCOMPARE(places.last().row, 4);
    QCOMPARE(places.last().col, 4);
}

// Runs on a QCoreApplication, without a GUI, so these tests must not create widgets.
QTEST_GUILESS_MAIN(tst_ScreenLayouts)
#include "tst_screenlayouts.moc"
