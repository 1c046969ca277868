/*
 * Checks the GeneralRules functions with plain values, without widgets or devices. Three of the
 * tests are table-driven: Qt Test fills the table from the slot with the _data suffix, then runs
 * the test once per row, fetching the columns by name. A column renamed or retyped in one slot
 * must change in the other.
 */
#include "GeneralRules.h"

#include <QtTest>

using namespace GeneralRules;

class tst_GeneralRules : public QObject
{
    Q_OBJECT

private slots:
    void regionText_data();
    void regionText();
    void dateRule_data();
    void dateRule();
    void persian_data();
    void persian();
    void timeServerPositions();
};

void tst_GeneralRules::regionText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("text");
    QTest::newRow("0") << 0 << 1573;
    QTest::newRow("14") << 14 << 1587;
    QTest::newRow("15") << 15 << 1598;
    QTest::newRow("16") << 16 << 1588;
    QTest::newRow("25") << 25 << 1597;
    QTest::newRow("26") << 26 << 1599;
    QTest::newRow("27") << 27 << 1834;
    QTest::newRow("28") << 28 << 1833;
    // A value without a region of its own falls back to text 1573, the one value 0 has.
    QTest::newRow("29 unknown") << 29 << 1573;
    QTest::newRow("255 unknown") << 255 << 1573;
}

void tst_GeneralRules::regionText()
{
    QFETCH(int, value);
    QFETCH(int, text);
    QCOMPARE(regionTextId(value), text);
}

void tst_GeneralRules::dateRule_data()
{
    QTest::addColumn<QDate>("startDate");
    QTest::addColumn<QTime>("startTime");
    QTest::addColumn<QDate>("endDate");
    QTest::addColumn<QTime>("endTime");
    QTest::addColumn<bool>("refused");
    const QTime two(2, 0);
    // The years play no part: 1 November counts as later than 31 March, so this range is refused
    // although it ends in the following year. For the same reason 1 March 2027 to 1 April 2026 is
    // accepted below.
    QTest::newRow("across the year end") << QDate(2026, 11, 1) << two << QDate(2027, 3, 31)
                                         << two << true;
    QTest::newRow("same year, in order") << QDate(2026, 3, 31) << two << QDate(2026, 11, 1)
                                         << two << false;
    QTest::newRow("years reversed, in order") << QDate(2027, 3, 1) << two << QDate(2026, 4, 1)
                                              << two << false;
    QTest::newRow("equal") << QDate(2026, 5, 5) << two << QDate(2026, 5, 5) << two << false;
    // On equal days the time decides, to the second; the exactly equal pair above still passes.
    QTest::newRow("one second late") << QDate(2026, 5, 5) << QTime(2, 0, 1)
                                     << QDate(2026, 5, 5) << two << true;
}

void tst_GeneralRules::dateRule()
{
    QFETCH(QDate, startDate);
    QFETCH(QTime, startTime);
    QFETCH(QDate, endDate);
    QFETCH(QTime, endTime);
    QFETCH(bool, refused);
    QCOMPARE(dateRuleRefused(startDate, startTime, endDate, endTime), refused);
}

void tst_GeneralRules::persian_data()
{
    QTest::addColumn<QDate>("gregorian");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("new year") << QDate(2026, 3, 21) << 1405 << 1 << 1;
    QTest::newRow("winter") << QDate(2026, 1, 1) << 1404 << 10 << 11;
    QTest::newRow("autumn") << QDate(2026, 12, 14) << 1405 << 9 << 23;
    // The first six Persian months have 31 days: 22 September is day 186 counted from 21 March,
    // and 6 x 31 = 186.
    QTest::newRow("end of month 6") << QDate(2026, 9, 22) << 1405 << 6 << 31;
    QTest::newRow("leap day") << QDate(2024, 2, 29) << 1402 << 12 << 10;
}

void tst_GeneralRules::persian()
{
    QFETCH(QDate, gregorian);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    const PersianDate p = toPersian(gregorian.year(), gregorian.month(), gregorian.day());
    QCOMPARE(p.year, year);
    QCOMPARE(p.month, month);
    QCOMPARE(p.day, day);
    // The way back is checked on the same rows, so the two conversions cannot drift apart.
    QCOMPARE(fromPersian(p), gregorian);
}

void tst_GeneralRules::timeServerPositions()
{
    // The edition with its own server lists values 1-3: its value 0 has no entry.
    QCOMPARE(timeServerPosition(0, true), -1);
    // With the list starting at value 1, a position is the value less one: 3 gives 2, and position
    // 2 gives 3 back.
    QCOMPARE(timeServerPosition(3, true), 2);
    QCOMPARE(timeServerValue(2, true), 3);
    QCOMPARE(timeServerPosition(0, false), 0);
    QCOMPARE(timeServerPosition(3, false), -1);
}

QTEST_APPLESS_MAIN(tst_GeneralRules)
#include "tst_generalrules.moc"
