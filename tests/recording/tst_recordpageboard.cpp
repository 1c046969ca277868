/*
 * Sends synthetic mouse events to a shown schedule board of fixed size and compares the 48 bits
 * left afterwards with the expected ones. The drag table gives the cells before, the pointer's x
 * positions and the cells after; its test replays them as press, moves and release. Further tests
 * check repainting, resizing, a row's disabled and locked states, and the scale's labels. The last
 * pair checks which texts two number rules accept, an empty refusal meaning accepted.
 */
#include "LocalRecordPageRules.h"
#include "NumberText.h"
#include "RecScheduleBoard.h"
#include "RecScheduleWidget.h"
#include "Widget_RecordSche_time.h"

#include <QMouseEvent>
#include <QtTest>

namespace {

// A board of 481 x 21 pixels: cells 10 pixels wide, one row 20 pixels high.
struct Board
{
    Board()
    {
        // 48 cells of 10 pixels take x 0 to 479; the extra column, x 480, belongs to no cell by
        // division alone.
        board.resize(481, 21);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
    }
    void send(QEvent::Type type, int x, int y = 10, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p(x, y);
        // Qt reports the buttons still down after the event, so a release of the only button
        // carries none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, p, board.mapToGlobal(p), button, held, Qt::NoModifier);
        // sendEvent returns once the board has handled the event, so callers can read the result
        // at once.
        QApplication::sendEvent(&board, &event);
    }
    RecScheduleBoard board;
};

// Indexes must lie in 0 to 47, as setBit does not grow the array; a repeated index is harmless.
QBitArray cells(const QList<int> &set)
{
    QBitArray bits(RecScheduleBoard::kCells);
    for (int i : set)
        bits.setBit(i);
    return bits;
}

// Both ends are included: range(4, 8) gives 4, 5, 6, 7, 8. With from above to the list is empty.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list << i;
    return list;
}

} // namespace

// Each test builds its own widgets, so no bits or drag carry over from one test or data row to the
// next.
class TestRecordPageBoard : public QObject
{
    Q_OBJECT

private slots:
    void drags_data()
    {
        QTest::addColumn<QList<int>>("before");
        // A single x is a click: press and release at the same place, no move between.
        QTest::addColumn<QList<int>>("xs"); // press, moves..., release at the last
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<int>("button");
        // A data row must stream exactly the column's type, so the button goes in as an int.
        const int left = Qt::LeftButton;
        QTest::newRow("click on an empty cell fills it") << QList<int>{} << QList<int>{55}
                                                         << QList<int>{5} << left;
        QTest::newRow("click on a set cell empties it") << QList<int>{4, 5, 6} << QList<int>{55}
                                                        << QList<int>{4, 6} << left;
        // The cell under the press decides: x 15 is cell 1, empty, so cells 1 to 6 (x 65) are
        // filled. Cell 9 lies outside the span and stays.
        QTest::newRow("drag from empty across set cells fills the span")
            << QList<int>{3, 4, 9} << QList<int>{15, 35, 65} << range(1, 6) + QList<int>{9}
            << left;
        // The press at x 35 hits cell 3, which is set, so cells 3 down to 0 are emptied. Dragging
        // leftwards works as rightwards does.
        QTest::newRow("drag from a set cell empties the span")
            << range(0, 8) << QList<int>{35, 20, 5} << range(4, 8) << left;
        QTest::newRow("past the right end stops at cell 47")
            << QList<int>{} << QList<int>{455, 700} << range(45, 47) << left;
        QTest::newRow("past the left end stops at cell 0")
            << QList<int>{} << QList<int>{25, -50} << range(0, 2) << left;
        // 480 / 10 would give 48, one past the last cell.
        QTest::newRow("last pixel column counts as cell 47")
            << QList<int>{} << QList<int>{480} << QList<int>{47} << left;
        QTest::newRow("last pixel column on a set cell 47 empties it")
            << QList<int>{46, 47} << QList<int>{480} << QList<int>{46} << left;
        QTest::newRow("another button changes nothing")
            << QList<int>{7} << QList<int>{75, 120} << QList<int>{7} << int(Qt::RightButton);
    }

    void drags()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, xs);
        QFETCH(QList<int>, after);
        QFETCH(int, button);
        Board b;
        b.board.setScheduleBits(cells(before));
        const auto mb = Qt::MouseButton(button);
        b.send(QEvent::MouseButtonPress, xs.first(), 10, mb);
        // Starts at 1 because the first x was the press.
        for (int i = 1; i < xs.size(); ++i)
            b.send(QEvent::MouseMove, xs.at(i), 10, mb);
        b.send(QEvent::MouseButtonRelease, xs.last(), 10, mb);
        QCOMPARE(b.board.schedule().size(), RecScheduleBoard::kCells);
        QCOMPARE(b.board.schedule(), cells(after));
        // No drag may outlive the release, nor may another button have begun one.
        QVERIFY(b.board.dragRect().isNull());
    }

    void dragRepaintsOnlyWhatChangesAndKeepsFullHeight()
    {
        Board b;
        b.send(QEvent::MouseButtonPress, 15);
        b.send(QEvent::MouseMove, 25);
        // Cells 1-2 to cells 1-3: only cell 3's column is repainted.
        b.send(QEvent::MouseMove, 35);
        const QRegion dirty = b.board.lastDirtyRegion();
        QVERIFY(dirty.contains(QPoint(35, 10)));
        QVERIFY(!dirty.contains(QPoint(15, 10)));
        QVERIFY(!dirty.contains(QPoint(25, 10)));
        // A pointer above the strip still spans the strip's whole height.
        b.send(QEvent::MouseMove, 55, -30);
        QCOMPARE(b.board.dragRect().top(), 0);
        // QRect::bottom() is top + height - 1, so 20 means the full 21 pixels.
        QCOMPARE(b.board.dragRect().bottom(), 20);
        b.send(QEvent::MouseButtonRelease, 55, -30);
        QCOMPARE(b.board.schedule(), cells(range(1, 5)));
        // A move without a press that follows changes nothing.
        b.send(QEvent::MouseMove, 300);
        QVERIFY(b.board.dragRect().isNull());
    }

    void resizeRedrawsTheSameBits()
    {
        Board b;
        b.board.setScheduleBits(cells({5}));
        QVERIFY(b.board.cellRegion().contains(QPoint(55, 5)));
        b.board.resize(961, 21);
        // At 961 pixels a cell is 20 wide: cell 5 moves from x 50-59 to 100-119, so x 55 now falls
        // in cell 2. The wait allows for a resize delivered later.
        QTRY_COMPARE(b.board.cellWidth(), 20.0);
        QCOMPARE(b.board.schedule(), cells({5}));
        QVERIFY(b.board.cellRegion().contains(QPoint(110, 5)));
        QVERIFY(!b.board.cellRegion().contains(QPoint(55, 5)));
    }

    void rowKeepsOrClearsItsDay()
    {
        Widget_RecordSche_time row;
        QCOMPARE(row.minimumHeight(), 43);
        const QBitArray day = cells(range(10, 20));
        row.setSchedule(day);
        QCOMPARE(row.schedule(), day);
        row.clearSchedule();
        QCOMPARE(row.schedule(), QBitArray(48));
        // An array of another length never reaches past cell 47.
        QBitArray longer(60, true);
        row.setSchedule(longer);
        QCOMPARE(row.schedule(), QBitArray(48, true));

        // Locking greys the row without touching what a save stores.
        row.setRowDisabled(false);
        row.setLocked(true);
        QVERIFY(!row.isEnabled());
        // Both states make isEnabled() false; isRowDisabled() follows only the row's own setting,
        // so unlocking gives that setting back.
        QVERIFY(!row.isRowDisabled());
        row.setLocked(false);
        QVERIFY(row.isEnabled());
        row.setRowDisabled(true);
        QVERIFY(!row.isEnabled());
        QVERIFY(row.isRowDisabled());
    }

    void scaleLabels()
    {
        QStringList labels;
        // Four cells make one step of two: k 44 reads "22", and the end, k 48, wraps to "0"
        // instead of "24".
        for (int k = 0; k <= 48; k += 4)
            labels << LocalRecordPageRules::scaleLabel(k);
        QCOMPARE(labels, QStringList({"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20",
                                      "22", "0"}));
        RecScheduleWidget widget;
        widget.resize(613, 60);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The scale paints without touching the bits.
        widget.repaint();
        QCOMPARE(widget.schedule(), QBitArray(48));
    }

    void inputRules_data()
    {
        // Whether each number is taken as minutes (5-60) and as days (1-999).
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<bool>("days");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("letters") << "abc" << false << false;
        QTest::newRow("zero") << "0" << false << false;
        QTest::newRow("four") << "4" << false << true;
        QTest::newRow("five") << "5" << true << true;
        QTest::newRow("sixty") << "60" << true << true;
        QTest::newRow("sixty-one") << "61" << false << true;
        QTest::newRow("negative") << "-3" << false << false;
        QTest::newRow("999") << "999" << false << true;
        QTest::newRow("1000") << "1000" << false << false;
        // QString::toInt would read this and the next text as 5, so the rules have to be stricter
        // than a plain conversion.
        QTest::newRow("a sign") << "+5" << false << false;
        QTest::newRow("a space") << " 5" << false << false;
    }

    void inputRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, minutes);
        QFETCH(bool, days);
        int value = -1;
        QCOMPARE(LocalRecordPageRules::switchMinutesRefusal(text, &value),
                 minutes ? QString() : NumberText::rangeMessage(QString(), 5, 60));
        if (minutes)
            QCOMPARE(value, text.toInt());
        // Reset so that the number from the first rule can't pass for the second's result.
        value = -1;
        QCOMPARE(LocalRecordPageRules::durationDaysRefusal(text, &value),
                 days ? QString() : NumberText::rangeMessage(QString(), 1, 999));
        if (days)
            QCOMPARE(value, text.toInt());
    }
};

// Makes the application object that widgets need; the moc file is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRecordPageBoard)
#include "tst_recordpageboard.moc"
