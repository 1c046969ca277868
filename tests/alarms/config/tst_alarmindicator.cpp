// The status bar's alarm indicator and the event model.
#include "AlarmFlicker.h"
#include "Flicker.h"
#include "Model_Events.h"

#include <QStandardItemModel>
#include <QtTest>

// Checks the alarm counter and its pulse, the spread of alarm kinds over three counters, and the
// empty event table. The pulse is stepped by calling its timeout by hand, so the exact values can
// be compared; one test lets the real timer run instead.
class tst_AlarmIndicator : public QObject
{
    Q_OBJECT

private slots:
    void countsUntilClicked()
    {
        Flicker f;
        f.increaseCount();
        f.increaseCount();
        f.increaseCount();
        QCOMPARE(f.text(), QStringLiteral("3"));
        QVERIFY(f.pulsing());
        f.click();
        QCOMPARE(f.text(), QString());
        QCOMPARE(f.count(), 0);
        QCOMPARE(f.alpha(), 0);
        QVERIFY(!f.pulsing());
        f.increaseCount();
        QCOMPARE(f.text(), QStringLiteral("1"));
        QVERIFY(f.pulsing());
    }

    void pulseRunsUpAndDown()
    {
        Flicker f;
        QList<int> seen;
        for (int i = 0; i < 16; ++i) {
            f.doTimerTimeOut();
            seen.append(f.alpha());
        }
        QCOMPARE(seen.mid(0, 3), (QList<int>{20, 40, 60}));
        // Twelve steps of 20 reach 240. The thirteenth would pass 255, so it is held there and the
        // direction turns, which makes the next value 235.
        QCOMPARE(seen.at(12), 255);
        QVERIFY(!f.rising());
        QCOMPARE(seen.at(13), 235);
        // A reset while falling clears the overlay; the next step clamps at 0 and rises.
        f.reset();
        QCOMPARE(f.alpha(), 0);
        QVERIFY(!f.rising());
        f.doTimerTimeOut();
        QCOMPARE(f.alpha(), 0);
        QVERIFY(f.rising());
        f.doTimerTimeOut();
        QCOMPARE(f.alpha(), 20);
    }

    void pulseIsDrivenByItsTimer()
    {
        Flicker f;
        f.increaseCount();
        // QTRY_VERIFY keeps the event loop running while it waits, which the timer needs in order
        // to fire.
        QTRY_VERIFY(f.alpha() > 0);
    }

    void kindsMapToTheirButtons()
    {
        AlarmFlicker indicator;
        indicator.countAlarm(0);
        indicator.countAlarm(2);
        indicator.countAlarm(2);
        indicator.countAlarm(1);
        indicator.countAlarm(1);
        indicator.countAlarm(1);
        // Kind 9 has no button, and the counts below show that it is dropped. Kinds 2 and 1 go to
        // the second and third buttons, not in numerical order.
        indicator.countAlarm(9);
        QCOMPARE(indicator.first()->text(), QStringLiteral("1"));
        QCOMPARE(indicator.second()->text(), QStringLiteral("2"));
        QCOMPARE(indicator.third()->text(), QStringLiteral("3"));
        indicator.clearAll();
        for (Flicker *f : {indicator.first(), indicator.second(), indicator.third()}) {
            QCOMPARE(f->text(), QString());
            QVERIFY(!f->pulsing());
        }
    }

    void eventTableStaysEmpty()
    {
        Model_Events events;
        QCOMPARE(events.tableModel()->rowCount(), 0);
        QCOMPARE(events.tableModel()->parent(), &events);
        QVERIFY(events.events().isEmpty());
    }
};

QTEST_MAIN(tst_AlarmIndicator)
#include "tst_alarmindicator.moc"
