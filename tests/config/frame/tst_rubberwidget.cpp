/*
 * Sends synthetic mouse events to a RubberWidget and compares the cells that end up set with the
 * ones the pointer covered. Most tests use 18 rows of 22 columns on 220 x 180 pixels, so a cell is
 * 10 pixels square and its number is row * 22 + column. A drag is a press, moves and a release, in
 * that order. Results are read back through cellSet() and the raw bytes of cellMask(), and signal
 * spies count which events were reported as edits.
 */
#include "RubberWidget.h"
#include "WidgetMouse.h"

#include <QApplication>
#include <cstring>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using WidgetMouse::mouse;

namespace {

// Centre of a cell of 10 x 10 pixels.
QPoint centre(int row, int column)
{
    // QPoint takes x first, so the column comes before the row: centre(2, 5) is the pixel (55,
    // 25).
    return {10 * column + 5, 10 * row + 5};
}

// Cell numbers come out in ascending order, row by row, so a test can compare the result with a
// plain sorted list.
QList<int> setCells(const RubberWidget &w)
{
    QList<int> cells;
    for (int n = 0; n < w.rows() * w.columns(); ++n) {
        if (w.cellSet(n))
            cells << n;
    }
    return cells;
}

} // namespace

// The cell-grid area selector: the mask layout, clicks, drags that revert, and the sizes that
// are not grids.
class tst_RubberWidget : public QObject
{
    Q_OBJECT

private slots:
    void clickTogglesOneCellInItsByte();
    void dragTogglesOnceAndShrinkReverts();
    void dragPastTheEdgeAddsNothing();
    void sizesWithoutGridIgnoreTheMouse_data();
    void sizesWithoutGridIgnoreTheMouse();
    void setMaskCopiesTheGridBytes();
    void boundaryBelongsToUpperLeftCell();
};

void tst_RubberWidget::clickTogglesOneCellInItsByte()
{
    RubberWidget w(nullptr, 18, 22);
    w.resize(220, 180);
    // Each click is an edit the host page hears of.
    QSignalSpy edits(&w, &RubberWidget::cellsEdited);
    mouse(&w, QEvent::MouseButtonPress, centre(2, 5));
    mouse(&w, QEvent::MouseButtonRelease, centre(2, 5));
    // Row 2, column 5 is cell 2 * 22 + 5 = 49. The lowest bit of a byte is its first cell, so 49 =
    // 6 * 8 + 1 lands in byte 6 as bit 1, which is 0x02.
    QCOMPARE(int(w.cellMask()[6]), 0x02); // cell 49
    QCOMPARE(setCells(w), QList<int>{49});
    QCOMPARE(edits.count(), 1);
    mouse(&w, QEvent::MouseButtonPress, centre(2, 5));
    mouse(&w, QEvent::MouseButtonRelease, centre(2, 5));
    QVERIFY(setCells(w).isEmpty());
    QCOMPARE(edits.count(), 2);
}

void tst_RubberWidget::dragTogglesOnceAndShrinkReverts()
{
    RubberWidget w(nullptr, 18, 22);
    w.resize(220, 180);
    w.selectAll();
    // Cell (1, 1) was off before the drag: it turns on, the others off, each once.
    mouse(&w, QEvent::MouseButtonPress, centre(1, 1));
    mouse(&w, QEvent::MouseButtonRelease, centre(1, 1));
    QVERIFY(!w.cellSet(23));
    QSignalSpy moves(&w, &RubberWidget::DragMouseMove);
    QSignalSpy edits(&w, &RubberWidget::cellsEdited);
    mouse(&w, QEvent::MouseButtonPress, centre(0, 0));
    mouse(&w, QEvent::MouseMove, centre(2, 2));
    // A move within the cells already covered changes none: no edit is reported for it.
    mouse(&w, QEvent::MouseMove, centre(2, 2) + QPoint(1, 1));
    // The press on (0, 0) is the first edit and the move that grows the rectangle to 3 x 3 is the
    // second.
    QCOMPARE(edits.count(), 2);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            QCOMPARE(w.cellSet(r * 22 + c), r == 1 && c == 1);
    }
    // Cell 3 lies just right of the rectangle and keeps its state.
    QVERIFY(w.cellSet(3));
    // Back into (2, 1): column 2 recovers on that move.
    mouse(&w, QEvent::MouseMove, centre(2, 1));
    for (int r = 0; r < 3; ++r) {
        QVERIFY(w.cellSet(r * 22 + 2));
        QCOMPARE(w.cellSet(r * 22 + 0), false);
    }
    mouse(&w, QEvent::MouseButtonRelease, centre(2, 1));
    // DragMouseMove counts every one of the three moves, while the edits are the press, the
    // growing move and the shrinking one.
    QCOMPARE(moves.count(), 3);
    QCOMPARE(edits.count(), 3);
}

void tst_RubberWidget::dragPastTheEdgeAddsNothing()
{
    RubberWidget w(nullptr, 18, 22);
    w.resize(220, 180);
    mouse(&w, QEvent::MouseButtonPress, centre(0, 20));
    mouse(&w, QEvent::MouseMove, centre(0, 21));
    QCOMPARE(setCells(w), (QList<int>{20, 21}));
    // The spy starts only now, so the edits of the press and the first move are not in its count.
    QSignalSpy edits(&w, &RubberWidget::cellsEdited);
    mouse(&w, QEvent::MouseMove, QPoint(260, 5));
    QCOMPARE(setCells(w), (QList<int>{20, 21}));
    QCOMPARE(edits.count(), 0);
    // Once the pointer is inside again the drag goes on from its starting cell: the rectangle from
    // (0, 20) to (1, 21) adds 22 + 20 = 42 and 43.
    mouse(&w, QEvent::MouseMove, centre(1, 21));
    mouse(&w, QEvent::MouseMove, centre(1, 21) + QPoint(1, 1));
    QCOMPARE(setCells(w), (QList<int>{20, 21, 42, 43}));
    mouse(&w, QEvent::MouseButtonRelease, centre(1, 21));
}

void tst_RubberWidget::sizesWithoutGridIgnoreTheMouse_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::newRow("areas 200") << 200 << 200;
    QTest::newRow("areas 201") << 201 << 201;
    QTest::newRow("no rows") << 0 << 22;
    QTest::newRow("over 1600 cells") << 41 << 40;
}

void tst_RubberWidget::sizesWithoutGridIgnoreTheMouse()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    RubberWidget w(nullptr, 18, 22);
    w.resize(220, 180);
    quint8 bytes[200];
    // 0x5A mixes set and clear bits, so a toggle in either direction would show.
    std::memset(bytes, 0x5A, sizeof bytes);
    w.setMask(bytes, 18, 22);
    // QByteArray makes its own copy here, so the comparison at the end is with the earlier state
    // and not with the live mask.
    const QByteArray before(reinterpret_cast<const char *>(w.cellMask()), 200);
    w.setMask(nullptr, rows, columns);
    QSignalSpy moves(&w, &RubberWidget::DragMouseMove);
    QSignalSpy edits(&w, &RubberWidget::cellsEdited);
    mouse(&w, QEvent::MouseButtonPress, centre(0, 0));
    mouse(&w, QEvent::MouseMove, centre(3, 3));
    mouse(&w, QEvent::MouseButtonRelease, centre(3, 3));
    QCOMPARE(moves.count(), 0);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(w.cellMask()), 200), before);
}

void tst_RubberWidget::setMaskCopiesTheGridBytes()
{
    RubberWidget w(nullptr, 18, 22);
    w.selectAll();
    quint8 bytes[200];
    std::memset(bytes, 0xFF, sizeof bytes);
    w.setMask(bytes, 18, 22);
    // 18 x 22 / 8 + 1 = 50 bytes.
    QCOMPARE(int(w.cellMask()[49]), 0xFF);
    QCOMPARE(int(w.cellMask()[50]), 0);
    w.setMask(bytes, 36, 44);
    // 36 x 44 / 8 + 1 = 199 bytes, so index 198 is the last one copied, although the 1584 cells
    // fill just the bytes up to 197.
    QCOMPARE(int(w.cellMask()[198]), 0xFF);
    QCOMPARE(int(w.cellMask()[199]), 0);
}

void tst_RubberWidget::boundaryBelongsToUpperLeftCell()
{
    RubberWidget w(nullptr, 18, 22);
    w.resize(220, 180);
    QCOMPARE(w.cellAt({0, 0}), 0);
    QCOMPARE(w.cellAt({10, 10}), 0);
    QCOMPARE(w.cellAt({11, 10}), 1);
    // The far edge still counts as inside: x = 220 belongs to column 21 and y = 180 to row 17,
    // which gives cell 395. One pixel further there is no cell and the answer is -1.
    QCOMPARE(w.cellAt({220, 180}), 17 * 22 + 21);
    QCOMPARE(w.cellAt({221, 5}), -1);
    QCOMPARE(w.cellAt({5, -1}), -1);
}

QTEST_MAIN(tst_RubberWidget)
#include "tst_rubberwidget.moc"
