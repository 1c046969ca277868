#include "ConfigTestEnv.h"
#include "CopyWidget.h"
#include "DragPushButton.h"
#include "PushButton.h"
#include "RecScheduleBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QtTest>

using namespace ConfigTestEnv;

// The numbered toggle strip and the copy window, driven through the mouse events a box and
// its buttons receive.
class tst_PageWidgets : public QObject
{
    Q_OBJECT

private slots:
    void masksByIndex();
    void dragTogglesEachEnteredButtonOnce();
    void pressOnButtonReachesBox();
    void limitModeStopsAtFour();
    void hitTest_data();
    void hitTest();
    void stripSheetsAndCheckAll();
    void copyWindowLayouts_data();
    void copyWindowLayouts();
    void copyWindowChoices();

private:
    static void send(RecScheduleBox *box, QEvent::Type type, int button);
    static void sendAt(RecScheduleBox *box, QEvent::Type type, const QPoint &at);
};

void tst_PageWidgets::sendAt(RecScheduleBox *box, QEvent::Type type, const QPoint &at)
{
    QMouseEvent e(type, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

void tst_PageWidgets::send(RecScheduleBox *box, QEvent::Type type, int button)
{
    QWidget *b = box->button(button);
    sendAt(box, type, b->mapTo(box, b->rect().center()));
}

void tst_PageWidgets::masksByIndex()
{
    RecScheduleBox hours(nullptr, 1, false);
    hours.setButtonCount(24);
    hours.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hours));
    send(&hours, QEvent::MouseButtonPress, 8);
    for (int i = 9; i <= 17; ++i)
        send(&hours, QEvent::MouseMove, i);
    send(&hours, QEvent::MouseButtonRelease, 17);
    QCOMPARE(hours.checkedMask()[0], 0x0003FF00u);
    QCOMPARE(hours.checkedCount(), 10);

    RecScheduleBox wide(nullptr, 1, false);
    wide.setButtonCount(40);
    quint32 words[8] = {0, 0xFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0xFFFFFFFFu};
    wide.setCheckedMask(words);
    const quint32 *mask = wide.checkedMask();
    QCOMPARE(mask[0], 0u);
    QCOMPARE(mask[1], 0xFFu);
    for (int k = 2; k < 8; ++k)
        QCOMPARE(mask[k], 0u);
    // A 32-bit load does nothing on a box of more than 32 buttons.
    wide.setCheckedMask32(0xFFFFFFFFu);
    QCOMPARE(wide.checkedMask()[0], 0u);
}

void tst_PageWidgets::dragTogglesEachEnteredButtonOnce()
{
    RecScheduleBox box(nullptr, 1, false);
    box.setButtonCount(24);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    send(&box, QEvent::MouseButtonPress, 2);
    for (int i : {3, 4, 5})
        send(&box, QEvent::MouseMove, i);
    QCOMPARE(box.checkedMask()[0], 0x3Cu);
    send(&box, QEvent::MouseMove, 4);
    QCOMPARE(box.checkedMask()[0], 0x2Cu);
    // Out of the strip and back onto the last toggled button: nothing.
    sendAt(&box, QEvent::MouseMove, QPoint(box.width() + 50, 5));
    send(&box, QEvent::MouseMove, 4);
    QCOMPARE(box.checkedMask()[0], 0x2Cu);
    send(&box, QEvent::MouseButtonRelease, 4);
    // Moves after the release toggle nothing.
    send(&box, QEvent::MouseMove, 10);
    QCOMPARE(box.checkedMask()[0], 0x2Cu);
    // A quick drag reported from 10 straight at 14 passed over 11 to 13 as well.
    send(&box, QEvent::MouseButtonPress, 10);
    send(&box, QEvent::MouseMove, 14);
    QCOMPARE(box.checkedMask()[0], 0x2Cu | 0x7C00u);
    send(&box, QEvent::MouseMove, 12);
    QCOMPARE(box.checkedMask()[0], 0x2Cu | 0x4C00u);
    // Out of the strip at 12 and back in at 20: only 20 was entered, not 13 to 19.
    sendAt(&box, QEvent::MouseMove, QPoint(box.width() + 50, 5));
    send(&box, QEvent::MouseMove, 20);
    QCOMPARE(box.checkedMask()[0], 0x2Cu | 0x4C00u | 0x100000u);
    send(&box, QEvent::MouseButtonRelease, 20);

    // A press beside the buttons starts a drag that toggles the buttons then entered.
    RecScheduleBox other(nullptr, 4, false);
    other.hideCheckAll();
    other.resize(400, 20);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    sendAt(&other, QEvent::MouseButtonPress, QPoint(other.width() - 2, 5));
    QCOMPARE(other.checkedCount(), 0);
    send(&other, QEvent::MouseMove, 1);
    QCOMPARE(other.checkedMask()[0], 0x2u);
}

void tst_PageWidgets::pressOnButtonReachesBox()
{
    RecScheduleBox box(nullptr, 8, false);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mousePress(box.button(3), Qt::LeftButton);
    QTest::mouseRelease(box.button(3), Qt::LeftButton);
    QCOMPARE(box.checkedMask()[0], 0x8u);
    // A button disabled by the limit passes the press on as well: the box decides.
    box.button(5)->setEnabled(false);
    {
        QWidget *b = box.button(5);
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(b->rect().center()),
                      QPointF(b->mapToGlobal(b->rect().center())), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    }
    QCOMPARE(box.checkedMask()[0], 0x28u);
    // The check-all button sets every button and follows the buttons back.
    box.checkAllButton()->click();
    QCOMPARE(box.checkedCount(), 8);
    send(&box, QEvent::MouseButtonPress, 0);
    send(&box, QEvent::MouseButtonRelease, 0);
    QVERIFY(!box.checkAllButton()->isChecked());
    QCOMPARE(box.checkedCount(), 7);
}

void tst_PageWidgets::limitModeStopsAtFour()
{
    RecScheduleBox box(nullptr, 1, false);
    box.setButtonCount(8);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.limitChecked(0);
    box.setCheckedMask32(0);
    box.setCheckAllDisabled(true);
    box.applyCheckAllDisabled();
    box.limitChecked(1);
    QVERIFY(!box.checkAllButton()->isEnabled());
    for (int i : {0, 2, 4, 6}) {
        send(&box, QEvent::MouseButtonPress, i);
        send(&box, QEvent::MouseButtonRelease, i);
    }
    QCOMPARE(box.checkedCount(), 4);
    for (int i : {1, 3, 5, 7})
        QVERIFY(!box.button(i)->isEnabled());
    // Neither a press nor a drag adds a fifth: the drag from 1 to 3 takes 2 away on its way,
    // and only then may 3 be added.
    send(&box, QEvent::MouseButtonPress, 1);
    send(&box, QEvent::MouseMove, 3);
    send(&box, QEvent::MouseButtonRelease, 3);
    QCOMPARE(box.checkedMask()[0], 0x59u);
    send(&box, QEvent::MouseButtonPress, 3);
    send(&box, QEvent::MouseButtonRelease, 3);
    QCOMPARE(box.checkedCount(), 3);
    for (int i = 0; i < 8; ++i)
        QVERIFY(box.button(i)->isEnabled());

    // A device answer with five set shows five; two must go before one can be added.
    box.limitChecked(0);
    box.setCheckedMask32(0x1F);
    box.limitChecked(1);
    QCOMPARE(box.checkedCount(), 5);
    send(&box, QEvent::MouseButtonPress, 7);
    QCOMPARE(box.checkedCount(), 5);
    send(&box, QEvent::MouseButtonPress, 0);
    send(&box, QEvent::MouseButtonPress, 1);
    QCOMPARE(box.checkedCount(), 3);
    send(&box, QEvent::MouseButtonPress, 7);
    QCOMPARE(box.checkedCount(), 4);
}

void tst_PageWidgets::hitTest_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("expected");
    // Strip of 24 over 480 pixels: 20 per button, computed in floating point.
    QTest::newRow("strip first") << 0.0 << 5.0 << 24 << false << 0;
    QTest::newRow("strip edge") << 99.9 << 5.0 << 24 << false << 4;
    QTest::newRow("strip last") << 479.0 << 5.0 << 24 << false << 23;
    QTest::newRow("strip right of area") << 480.0 << 5.0 << 24 << false << -1;
    QTest::newRow("strip left of area") << -1.0 << 5.0 << 24 << false << -1;
    QTest::newRow("strip below") << 10.0 << 40.0 << 24 << false << -1;
    // Grid of 12 over 160 x 40: eight columns, two rows, row 1 holds four.
    QTest::newRow("grid row 1 col 3") << 70.0 << 30.0 << 12 << true << 11;
    QTest::newRow("grid empty cell") << 90.0 << 30.0 << 12 << true << -1;
    QTest::newRow("grid of four") << 125.0 << 10.0 << 4 << true << 3;
}

void tst_PageWidgets::hitTest()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, count);
    QFETCH(bool, grid);
    QFETCH(int, expected);
    const double width = grid ? 160.0 : 480.0;
    const double height = grid && count > 8 ? 40.0 : 20.0;
    QCOMPARE(RecScheduleBox::hitTest(x, y, width, height, count, grid), expected);
}

void tst_PageWidgets::stripSheetsAndCheckAll()
{
    RecScheduleBox box(nullptr, 1, false);
    box.setButtonCount(0);
    box.setCheckedMask32(0);
    // No buttons: every one of none is checked.
    QVERIFY(box.checkAllButton()->isChecked());
    box.setButtonCount(17);
    QVERIFY(box.button(0)->styleSheet().contains(QStringLiteral("text-align:left")));
    QVERIFY(box.checkAllButton()->isChecked());
    box.setButtonsStyleSheet(QStringLiteral(":checked {background-color: green;}"));
    QCOMPARE(box.button(16)->styleSheet(), QStringLiteral(":checked {background-color: green;}"));
    box.setFirstNumber(1);
    QCOMPARE(box.button(16)->text(), QStringLiteral("17"));
    box.setButtonCount(-1);
    QCOMPARE(box.buttonCount(), 17);
}

void tst_PageWidgets::copyWindowLayouts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<QSize>("size");
    QTest::newRow("16") << 16 << 4 << "t14871" << "t148716" << QSize(246, 160);
    QTest::newRow("32") << 32 << 8 << "1" << "32" << QSize(280, 160);
    QTest::newRow("64") << 64 << 8 << "1" << "64" << QSize(280, 320);
    QTest::newRow("6, not in the table") << 6 << 4 << "t14871" << "t14876" << QSize(246, 160);
    QTest::newRow("48, not in the table") << 48 << 8 << "1" << "48" << QSize(280, 320);
}

void tst_PageWidgets::copyWindowLayouts()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QString, firstText);
    QFETCH(QString, lastText);
    QFETCH(QSize, size);
    CopyWidget w(nullptr, count, CopyWidget::Channels, ~quint64(0));
    QCOMPARE(w.objectName(), QStringLiteral("copyWidget"));
    // Fixed at the designed size, grown only where the boxes' words need it ("t148716" is
    // wide): never smaller, which cuts them, nor larger.
    QCOMPARE(w.size(), size.expandedTo(w.layout()->totalMinimumSize()));
    QCOMPARE(w.minimumSize(), w.size());
    QCOMPARE(w.maximumSize(), w.size());
    QCOMPARE(w.channelBoxes[0]->text(), firstText);
    QCOMPARE(w.channelBoxes[count - 1]->text(), lastText);
    if (count < 64)
        QVERIFY(!w.channelBoxes[count]);
    auto *grid = qobject_cast<QGridLayout *>(w.groupBox->layout());
    QVERIFY(grid);
    for (int i = 0; i < count; ++i) {
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(w.channelBoxes[i]), &row, &column, &rs, &cs);
        QCOMPARE(row, i / columns);
        QCOMPARE(column, i % columns);
    }
    for (QCheckBox *day : w.weekdayBoxes)
        QVERIFY(day->isHidden());
}

void tst_PageWidgets::copyWindowChoices()
{
    // Channels 0-3 of eight may be chosen; the edited channel 1 is not checkable.
    CopyWidget w(nullptr, 8, CopyWidget::Channels, 0x0F);
    w.popUnder(nullptr, 1);
    QVERIFY(!w.channelBoxes[5]->isEnabled());
    w.checkAllBox->click();
    QVERIFY(w.channelBoxes[0]->isChecked());
    QVERIFY(!w.channelBoxes[1]->isChecked());
    QVERIFY(w.channelBoxes[3]->isChecked());
    QVERIFY(!w.channelBoxes[4]->isChecked());
    w.collectResult();
    QCOMPARE(w.resultMask[0], 0x0Du);
    w.cancelButton->click();
    QCOMPARE(w.resultMask[0], 0u);
    QVERIFY(!w.isVisible());

    // One available channel: the check-all box shows checked and no channel changes.
    CopyWidget single(nullptr, 4, CopyWidget::Channels, 0x04);
    QVERIFY(single.checkAllBox->isChecked());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!single.channelBoxes[i]->isChecked());

    CopyWidget week(nullptr, 0, CopyWidget::Weekdays, ~quint64(0));
    week.checkAllBox->click();
    week.collectResult();
    QCOMPARE(week.resultMask[0], 0x7Fu);
    QCOMPARE(week.weekdayBoxes[6]->text(), QStringLiteral("t1538"));
    auto *grid = qobject_cast<QGridLayout *>(week.groupBox->layout());
    int row = -1, column = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(week.weekdayBoxes[5]), &row, &column, &rs, &cs);
    QCOMPARE(row, 1);
    QCOMPARE(column, 1);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgwidgets"));
    QApplication app(argc, argv);
    tst_PageWidgets tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_pagewidgets.moc"
