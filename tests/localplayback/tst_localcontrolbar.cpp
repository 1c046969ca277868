/*
 * Checks how a control bar shares its buttons between its own row and a pop-up when the width runs
 * short. One test builds a bar of six left and four right buttons for each row of a width table,
 * sets the width and counts what stayed in the bar and what the pop-up's two lists hold. It then
 * goes over the geometry for overlaps. The other test opens and closes the pop-up and expects the
 * bar to hide with it.
 */
#include "Widget_LocalVideo_Controlbar.h"
#include "Widget_LocalVideo_Controlbar_Menu.h"

#include <QLayout>
#include <QToolButton>
#include <QtTest>

class TestLocalControlBar : public QObject
{
    Q_OBJECT

private slots:
    void buttonsSplitByWidth_data()
    {
        // The buttons add up in the rows with a menu: leftShown + popupFirst is 6 and rightShown +
        // popupSecond is 4. At 270 that is 6 + 0 and 1 + 3.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("leftShown");
        QTest::addColumn<int>("rightShown");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<int>("popupFirst");
        QTest::addColumn<int>("popupSecond");
        QTest::addColumn<int>("popupHeight");
        // The menu button keeps a right button's place at the row's end: a width that shows
        // everything needs no menu, and the pop-up then offers nothing.
        QTest::newRow("214") << 214 << 5 << 0 << true << 1 << 4 << 30;
        QTest::newRow("350") << 350 << 6 << 4 << false << 0 << 0 << 0;
        QTest::newRow("384") << 384 << 6 << 4 << false << 0 << 0 << 0;
        QTest::newRow("43") << 43 << 0 << 0 << true << 6 << 4 << 30;
        QTest::newRow("180") << 180 << 4 << 0 << true << 2 << 4 << 30;
        QTest::newRow("270") << 270 << 6 << 1 << true << 0 << 3 << 30;
    }
    void buttonsSplitByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, leftShown);
        QFETCH(int, rightShown);
        QFETCH(bool, menu);
        QFETCH(int, popupFirst);
        QFETCH(int, popupSecond);
        QFETCH(int, popupHeight);
        QWidget window;
        QList<QWidget *> left;
        QList<QWidget *> right;
        for (int i = 0; i < 6; ++i)
            left << new QToolButton;
        for (int i = 0; i < 4; ++i)
            right << new QToolButton;
        auto *bar = new Widget_LocalVideo_Controlbar(&window, left, right);
        window.resize(500, 100);
        window.show();
        // The window is already shown, so the new size reaches the bar at once and the counts
        // below need no event loop.
        bar->setGeometry(0, 70, width, 30);
        QCOMPARE(bar->width(), width);
        // A button counts as shown when it is still the bar's child and not hidden in it.
        int shownLeft = 0;
        int shownRight = 0;
        for (QWidget *b : left)
            shownLeft += b->parentWidget() == bar && b->isVisibleTo(bar) ? 1 : 0;
        for (QWidget *b : right)
            shownRight += b->parentWidget() == bar && b->isVisibleTo(bar) ? 1 : 0;
        QCOMPARE(shownLeft, leftShown);
        QCOMPARE(shownRight, rightShown);
        QCOMPARE(bar->menuButton()->isVisibleTo(bar), menu);
        QCOMPARE(bar->menu()->firstButtons().size(), popupFirst);
        QCOMPARE(bar->menu()->secondButtons().size(), popupSecond);
        QCOMPARE(bar->menu()->height(), popupHeight);
        // Nothing shown reaches past the margins or lies over another item.
        bar->layout()->activate();
        QList<QWidget *> items;
        for (QWidget *b : left + right + QList<QWidget *>{bar->menuButton()}) {
            if (b->parentWidget() == bar && b->isVisibleTo(bar))
                items << b;
        }
        // Each pair is compared once. The 5 pixel margins leave x from 5 to 208 in a bar 214 wide.
        for (int i = 0; i < items.size(); ++i) {
            QVERIFY(bar->rect().adjusted(5, 0, -5, 0).contains(items.at(i)->geometry()));
            for (int j = i + 1; j < items.size(); ++j)
                QVERIFY(!items.at(i)->geometry().intersects(items.at(j)->geometry()));
        }
        QCOMPARE(left.first()->objectName(), QStringLiteral("localleft"));
        QCOMPARE(right.first()->width(), 23);
    }

    void popupClosingHidesTheBar()
    {
        QWidget window;
        auto *bar = new Widget_LocalVideo_Controlbar(&window, {new QToolButton},
                                                     {new QToolButton, new QToolButton});
        window.resize(300, 100);
        window.show();
        // 40 pixels is too narrow for all three buttons, so the menu button appears.
        bar->setGeometry(0, 70, 40, 30);
        QVERIFY(bar->menuButton()->isVisibleTo(bar));
        // Listening starts before the pop-up opens, so the single count also rules out a signal on
        // opening.
        QSignalSpy hidden(bar, &Widget_LocalVideo_Controlbar::controlBarWasHiden);
        bar->showMenu();
        QVERIFY(bar->menu()->isVisible());
        bar->hideMenu();
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(TestLocalControlBar)
#include "tst_localcontrolbar.moc"
