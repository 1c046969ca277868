/*
 * Exercises a month grid of 42 day buttons, a popup joining that grid to a time field and
 * half-hour list, and a date-time edit that opens the popup. A value travels from the edit into
 * the popup when it opens, and back through a signal when the confirm button is clicked. Expected
 * cells are worked out from real months, so an index stands for a fixed date. The edition and
 * language texts are global state: they are set before the first test, and the test that switches
 * the edition puts it back.
 */
#include "AppNames.h"
#include "DateTimeSections.h"
#include "KVConfig.h"
#include "KvCalendar.h"
#include "KvCalendarButton.h"
#include "KvDateTimeEdit.h"
#include "KvDateTimeEditPopup.h"
#include "LanguageTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

using Style = KvCalendarButton::StyleState;

// QTest runs these slots in declaration order and feeds each test from the slot with the same name
// plus _data, so a renamed test needs its data slot renamed too.
class TestKvCalendar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void grid_data();
    void grid();
    void selectedLeadingDayKeepsStyle();
    void clickOnTrailingDayMovesMonth();
    void navigationLimits_data();
    void navigationLimits();
    void marks();
    void persianDates_data();
    void persianDates();
    void persianLabelOnlyInItsEdition();

    void halfHourList();
    void listItemKeepsSeconds();
    void openPopupAndConfirm();
    void confirmAfterClickingLeadingDay();
    void reopenGuard();
    void popupNotMovedOntoScreen();
    void typedDigitsFollowTheArrowKeys_data();
    void typedDigitsFollowTheArrowKeys();

private:
    // A member rather than a local, because the home override points into this directory for the
    // whole run. QTemporaryDir deletes the directory when the test object goes.
    QTemporaryDir m_home;
};

// Runs once before the other slots. The directory overrides come first so that later lookups use
// the temporary home. The language file must be loaded because grid() compares month labels with
// getText(), and the edition set here is the one the Persian label test returns to.
void TestKvCalendar::initTestCase()
{
    QVERIFY(m_home.isValid());
    homeDirOverride() = m_home.path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    KVConfig::instance()->setEdition(QStringLiteral("tarvelon"), QStringLiteral("1.0.0"), false);
}

// Cells count from 0 in rows of seven, Sunday first. A day's index is the number of leading days
// plus the day minus 1. A month starting on Sunday gets 7 leading days, not 0, so 10 March 2015 is
// at 7 + 10 - 1 = 16.
void TestKvCalendar::grid_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<int>("index");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("style");
    // The style goes in as int to match the column type. QTest checks that type when the value is
    // streamed, and grid() compares it with styleState() as an int.
    auto row = [](const char *name, QDate shown, int index, QDate date, Style style) {
        QTest::newRow(name) << shown << index << date << int(style);
    };
    // March 2015 starts on a Sunday: a whole first row of February.
    row("mar first", QDate(2015, 3, 10), 0, QDate(2015, 2, 22), Style::OtherMonth);
    row("mar feb 28", QDate(2015, 3, 10), 6, QDate(2015, 2, 28), Style::OtherMonth);
    row("mar 1 sunday", QDate(2015, 3, 10), 7, QDate(2015, 3, 1), Style::Weekend);
    row("mar 2 monday", QDate(2015, 3, 10), 8, QDate(2015, 3, 2), Style::Weekday);
    // 10 March is a Tuesday in the shown month, so it would be Weekday if it were not selected.
    // Selection takes precedence.
    row("mar selected", QDate(2015, 3, 10), 16, QDate(2015, 3, 10), Style::Selected);
    row("mar 31", QDate(2015, 3, 10), 37, QDate(2015, 3, 31), Style::Weekday);
    // March fills 7 to 37, so the trailing days start at 38 and the grid ends at 41 with 4 April.
    row("mar apr 1", QDate(2015, 3, 10), 38, QDate(2015, 4, 1), Style::OtherMonth);
    row("mar apr 4", QDate(2015, 3, 10), 41, QDate(2015, 4, 4), Style::OtherMonth);
    // February 2015: Sunday start, 28 days, 7 leading and 7 trailing days.
    row("feb lead", QDate(2015, 2, 14), 0, QDate(2015, 1, 25), Style::OtherMonth);
    row("feb 1", QDate(2015, 2, 14), 7, QDate(2015, 2, 1), Style::Weekend);
    // 28 February is a Saturday at 7 + 28 - 1 = 34, the last column of its row. With "feb 1" this
    // covers both weekend columns.
    row("feb 28", QDate(2015, 2, 14), 34, QDate(2015, 2, 28), Style::Weekend);
    row("feb trail", QDate(2015, 2, 14), 35, QDate(2015, 3, 1), Style::OtherMonth);
    row("feb last", QDate(2015, 2, 14), 41, QDate(2015, 3, 7), Style::OtherMonth);
    // August 2015 starts on a Saturday and has 31 days: 6 leading, 5 trailing.
    row("aug lead", QDate(2015, 8, 20), 5, QDate(2015, 7, 31), Style::OtherMonth);
    // A Saturday start leaves 6 leading days, so the 1st is at index 6, still in the first row.
    row("aug 1", QDate(2015, 8, 20), 6, QDate(2015, 8, 1), Style::Weekend);
    row("aug 31", QDate(2015, 8, 20), 36, QDate(2015, 8, 31), Style::Weekday);
    row("aug trail", QDate(2015, 8, 20), 37, QDate(2015, 9, 1), Style::OtherMonth);
    row("aug last", QDate(2015, 8, 20), 41, QDate(2015, 9, 5), Style::OtherMonth);
}

// Builds a new calendar for each row, so no earlier navigation or selection can affect the cell
// being checked.
void TestKvCalendar::grid()
{
    QFETCH(QDate, shown);
    QFETCH(int, index);
    QFETCH(QDate, date);
    QFETCH(int, style);
    KvCalendar cal(shown);
    // currentDate() names the shown month by its first day, while firstSelectedDate() keeps the
    // exact day passed in. Other tests rely on the two being separate.
    QCOMPARE(cal.currentDate(), QDate(shown.year(), shown.month(), 1));
    QCOMPARE(cal.firstSelectedDate(), shown);
    QCOMPARE(cal.dayButton(index)->date(), date);
    QCOMPARE(cal.dayButton(index)->text(), QString::number(date.day()));
    QCOMPARE(cal.dayButton(index)->styleState(), style);
    QCOMPARE(cal.yearLabelText(), QString::number(shown.year()));
    // Month names have consecutive text ids, so the month number is added to a base: March is 1552
    // + 3 = 1555.
    QCOMPARE(cal.monthLabelText(), getText(1552 + shown.month()));
}

// Changing the month leaves the selection alone, so a selected day can end up among another
// month's leading days. It must then look selected rather than greyed as OtherMonth. Starting on
// the 31st also shows that a step into a 28-day month works.
void TestKvCalendar::selectedLeadingDayKeepsStyle()
{
    KvCalendar cal(QDate(2015, 1, 31));
    QSignalSpy changed(&cal, &KvCalendar::dateChanged);
    cal.forwordToMonth();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cal.currentDate(), QDate(2015, 2, 1));
    QCOMPARE(cal.firstSelectedDate(), QDate(2015, 1, 31));
    // February 2015 has 7 leading days, 25 to 31 January, which puts the selected 31st at index 6
    // and the 30th at index 5.
    QCOMPARE(cal.dayButton(6)->date(), QDate(2015, 1, 31));
    QCOMPARE(cal.dayButton(6)->styleState(), int(Style::Selected));
    QCOMPARE(cal.dayButton(5)->styleState(), int(Style::OtherMonth));
    // One month on, the same button shows an ordinary leading day again.
    cal.forwordToMonth();
    // March also has 7 leading days, so index 6 now holds 28 February. The style must be worked
    // out again for the new date and not left over from the previous month.
    QCOMPARE(cal.dayButton(6)->date(), QDate(2015, 2, 28));
    QCOMPARE(cal.dayButton(6)->styleState(), int(Style::OtherMonth));
}

// A click on a day outside the shown month both selects it and turns the page, yet dateChanged is
// emitted once. April 1 is at index 38 of the March grid, which makes index 40 the 3rd.
void TestKvCalendar::clickOnTrailingDayMovesMonth()
{
    KvCalendar cal(QDate(2015, 3, 10));
    QSignalSpy changed(&cal, &KvCalendar::dateChanged);
    cal.dayButton(40)->click(); // 3 April 2015
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cal.firstSelectedDate(), QDate(2015, 4, 3));
    QCOMPARE(cal.currentDate(), QDate(2015, 4, 1));
    // April 2015 starts on a Wednesday: 3 April sits at index 3 + 3 - 1.
    QCOMPARE(cal.dayButton(5)->date(), QDate(2015, 4, 3));
    QCOMPARE(cal.dayButton(5)->styleState(), int(Style::Selected));
}

// Navigation stops at January 2000 and December 2036. Rows at a stop expect the same month back;
// the others check ordinary steps, including one that crosses into the previous year.
void TestKvCalendar::navigationLimits_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QDate>("expected");
    // Slots are passed by name so one test body can drive all four. The spelling must match the
    // calendar's declarations exactly, as the lookup happens at run time.
    auto row = [](const char *name, QDate start, const char *slot, QDate expected) {
        QTest::newRow(name) << start << QString::fromLatin1(slot) << expected;
    };
    row("month back at Jan 2000", QDate(2000, 1, 5), "backTOLastMonth", QDate(2000, 1, 1));
    row("month forward at Dec 2036", QDate(2036, 12, 5), "forwordToMonth", QDate(2036, 12, 1));
    // A year step is refused for any month of the limit year: June 2000 stays June 2000, although
    // months before it remain reachable.
    row("year back in 2000", QDate(2000, 6, 5), "backTolastyear", QDate(2000, 6, 1));
    row("year forward in 2036", QDate(2036, 6, 5), "forwordToyear", QDate(2036, 6, 1));
    row("month back over a year", QDate(2001, 1, 5), "backTOLastMonth", QDate(2000, 12, 1));
    row("month forward to Dec 2036", QDate(2036, 11, 5), "forwordToMonth", QDate(2036, 12, 1));
    row("year back", QDate(2015, 3, 5), "backTolastyear", QDate(2014, 3, 1));
    row("year forward", QDate(2035, 3, 5), "forwordToyear", QDate(2036, 3, 1));
    // The backward stop applies at 2000 itself. A calendar opened on 1999 still steps back to
    // 1998.
    row("year back below range", QDate(1999, 3, 5), "backTolastyear", QDate(1998, 3, 1));
}

// Checks a step through its effects: the month shown, the year label, the signal count and the
// untouched selection.
void TestKvCalendar::navigationLimits()
{
    QFETCH(QDate, start);
    QFETCH(QString, slot);
    QFETCH(QDate, expected);
    KvCalendar cal(start);
    QSignalSpy changed(&cal, &KvCalendar::dateChanged);
    // invokeMethod() returns false when no slot has that name, so a misspelt row fails here
    // instead of passing as a step that did not move.
    QVERIFY(QMetaObject::invokeMethod(&cal, slot.toLatin1().constData()));
    QCOMPARE(cal.currentDate(), expected);
    // The start is reduced to the first of its month before comparing, because expected is also a
    // first day. A refused step must emit nothing: 5 January 2000 becomes 1 January, equals
    // expected, and gives a count of 0.
    const bool moved = expected != QDate(start.year(), start.month(), 1);
    QCOMPARE(changed.count(), moved ? 1 : 0);
    QCOMPARE(cal.yearLabelText(), QString::number(expected.year()));
    QCOMPARE(cal.firstSelectedDate(), start);
}

// A mark belongs to a date on the visible grid. The test counts marks, checks how one is painted,
// and then checks which survive a rebuild.
void TestKvCalendar::marks()
{
    KvCalendar cal(QDate(2015, 3, 10));
    // Painting is inspected further down, so the calendar needs a real size and must be on screen
    // for its buttons to have their final geometry.
    cal.resize(183, 200);
    cal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cal));
    cal.markDate(QDate(2015, 2, 25)); // a leading day
    QVERIFY(cal.dayButton(3)->isMarked());
    cal.markDate(QDate(2015, 3, 10)); // the selected day
    cal.markDate(QDate(2015, 3, 20));
    // The March grid runs from 22 February to 4 April, so 1 June has no button and the call
    // changes nothing. That leaves marks at 3, 16 and 26.
    cal.markDate(QDate(2015, 6, 1)); // not on the grid
    int marked = 0;
    for (int i = 0; i < KvCalendar::ButtonCount; ++i)
        marked += cal.dayButton(i)->isMarked();
    QCOMPARE(marked, 3);

    // The triangle sits in the bottom-right corner in orange; the top-left stays unpainted.
    KvCalendarButton *b = cal.dayButton(26);
    // 20 March is at 7 + 20 - 1 = 26. Width and height are read from the image, not the button,
    // because on a scaled screen a grab has more pixels than the widget's logical size.
    const QImage img = b->grab().toImage();
    const int w = img.width();
    const int h = img.height();
    // Samples the last pixel but one in both directions, where the mark's colour must be exact.
    // The centre pixel must differ, so the mark cannot fill the whole button.
    QCOMPARE(img.pixelColor(w - 2, h - 2), QColor(255, 85, 0));
    QVERIFY(img.pixelColor(w / 2, h / 2) != QColor(255, 85, 0));
    // 19 March, next to the marked day, was never marked. Its corner proves that the orange comes
    // from the mark and not from the ordinary button look.
    const QImage unmarked = cal.dayButton(25)->grab().toImage();
    QVERIFY(unmarked.pixelColor(w - 2, h - 2) != QColor(255, 85, 0));

    // A rebuild keeps only the mark of the selected day.
    cal.setSelectedDate(QDate(2015, 3, 10));
    // Setting the date that is already selected still rebuilds the grid. Indexes 26 and 3 lose
    // their marks though their dates have not changed.
    QVERIFY(cal.dayButton(16)->isMarked());
    QVERIFY(!cal.dayButton(26)->isMarked());
    QVERIFY(!cal.dayButton(3)->isMarked());
    cal.clearMarks();
    QVERIFY(!cal.dayButton(16)->isMarked());
}

// The rows sit on the edges of the Persian calendar: its new year on 21 March, the change from
// 31-day to 30-day months after Shahrivar, and a twelfth month of 29 days in 1393 but 30 in the
// leap year 1395. The text has no zero padding.
void TestKvCalendar::persianDates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("persian");
    QTest::newRow("new year") << QDate(2015, 3, 21) << "1394-1-1";
    QTest::newRow("last day of the year") << QDate(2015, 3, 20) << "1393-12-29";
    QTest::newRow("first day of Mehr") << QDate(2015, 9, 23) << "1394-7-1";
    QTest::newRow("last day of Shahrivar") << QDate(2015, 9, 22) << "1394-6-31";
    QTest::newRow("first of January") << QDate(2015, 1, 1) << "1393-10-11";
    QTest::newRow("after a leap year") << QDate(2017, 3, 20) << "1395-12-30";
}

void TestKvCalendar::persianDates()
{
    QFETCH(QDate, date);
    QFETCH(QString, persian);
    QCOMPARE(KvCalendar::toPersian(date).toString(), persian);
}

void TestKvCalendar::persianLabelOnlyInItsEdition()
{
    KvCalendar plain(QDate(2015, 3, 21));
    // isHidden() is used because these calendars are never shown. isVisible() would be false in
    // either edition and prove nothing.
    QVERIFY(plain.persianLabel()->isHidden());

    // The edition is switched before the second calendar is built, so the test does not depend on
    // an existing calendar noticing the change.
    KVConfig::instance()->setEdition(QStringLiteral("TROSK"), QStringLiteral("1.0.0"), false);
    KvCalendar cal(QDate(2015, 3, 21));
    QVERIFY(!cal.persianLabel()->isHidden());
    QCOMPARE(cal.persianLabel()->text(), QStringLiteral("1394-1-1"));
    cal.setSelectedDate(QDate(2015, 9, 22));
    QCOMPARE(cal.persianLabel()->text(), QStringLiteral("1394-6-31"));
    // KVConfig is shared by the whole run, so the edition from initTestCase() is put back for the
    // tests that follow.
    KVConfig::instance()->setEdition(QStringLiteral("tarvelon"), QStringLiteral("1.0.0"), false);
}

// Row n stands for n times 30 minutes: row 19 is 570 minutes, or 09:30, and 48 rows end at 23:30.
// The list takes no keyboard focus, and the popup has its full size before it is ever shown.
void TestKvCalendar::halfHourList()
{
    KvDateTimeEditPopup popup;
    QListWidget *list = popup.timeList();
    QCOMPARE(list->count(), 48);
    QCOMPARE(list->item(0)->text(), QStringLiteral("00:00"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("00:30"));
    QCOMPARE(list->item(19)->text(), QStringLiteral("09:30"));
    QCOMPARE(list->item(47)->text(), QStringLiteral("23:30"));
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    QCOMPARE(popup.size(), QSize(323, 238));
    QVERIFY(popup.windowFlags().testFlag(Qt::Popup));
}

// Picking a row replaces hour and minute but leaves the seconds, so 10:15:42 with row 17 gives
// 08:30:42.
void TestKvCalendar::listItemKeepsSeconds()
{
    KvDateTimeEditPopup popup;
    popup.timeEdit()->setTime(QTime(10, 15, 42));
    popup.timeList()->setCurrentRow(17); // 08:30
    QCOMPARE(popup.timeEdit()->time(), QTime(8, 30, 42));
    popup.timeList()->setCurrentRow(47);
    QCOMPARE(popup.timeEdit()->time(), QTime(23, 30, 42));
}

// Follows a value from the edit into the popup and back. The opening strip is at the right edge:
// in an edit 180 wide, x = 161 is outside it and x = 175 inside.
void TestKvCalendar::openPopupAndConfirm()
{
    KvDateTimeEdit edit;
    edit.resize(180, 24);
    edit.setDateTime(QDateTime(QDate(2015, 3, 5), QTime(12, 0, 0)));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy chosen(&edit, &KvDateTimeEdit::dateChangeEvent);
    KvDateTimeEditPopup *popup = edit.popup();

    // Left of the strip the edit behaves as a plain date-time edit.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 19, 12));
    QVERIFY(!popup->isVisible());

    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 5, 12));
    QVERIFY(popup->isVisible());
    // The popup's top left corner meets the edit's bottom left corner, in global coordinates
    // because a popup is a window of its own.
    QCOMPARE(popup->pos(), edit.mapToGlobal(QPoint(0, edit.height())));
    QCOMPARE(popup->calendar()->firstSelectedDate(), QDate(2015, 3, 5));
    QCOMPARE(popup->calendar()->currentDate(), QDate(2015, 3, 1));
    QCOMPARE(popup->timeEdit()->time(), QTime(12, 0, 0));

    // Confirming without a change still closes the popup and reports the value once.
    popup->confirmButton()->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(chosen.count(), 1);
    const QDateTime expected(QDate(2015, 3, 5), QTime(12, 0, 0));
    QCOMPARE(chosen.at(0).at(0).toDateTime(), expected);
    QCOMPARE(edit.dateTime(), expected);
}

// Uses the popup without an edit. Index 2 of the March grid is 22 February plus 2 days. The click
// also turns the page to February, and confirming must return the clicked day with the time as it
// was set.
void TestKvCalendar::confirmAfterClickingLeadingDay()
{
    KvDateTimeEditPopup popup;
    QSignalSpy chosen(&popup, &KvDateTimeEditPopup::currentDateTimeChanged);
    popup.setDateTime(QDateTime(QDate(2015, 3, 5), QTime(7, 45, 10)));
    popup.calendar()->dayButton(2)->click(); // 24 February
    popup.confirmButton()->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toDateTime(), QDateTime(QDate(2015, 2, 24), QTime(7, 45, 10)));
}

// Without this guard, a click on the strip meant to close the popup would open it again at once.
// The edit compares the popup's recorded hide time with the present.
void TestKvCalendar::reopenGuard()
{
    KvDateTimeEdit edit;
    edit.resize(180, 24);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    KvDateTimeEditPopup *popup = edit.popup();
    const QPoint strip(edit.width() - 5, 12);

    QTest::mouseClick(&edit, Qt::LeftButton, {}, strip);
    QVERIFY(popup->isVisible());
    // The click that closes a popup reaches the edit right after the hide.
    popup->hide();
    QVERIFY(popup->hideTime().isValid());
    QTest::mouseClick(&edit, Qt::LeftButton, {}, strip);
    QVERIFY(!popup->isVisible());

    // The hide time is moved back a second instead of waiting, which is already enough for the
    // strip to open the popup again.
    popup->setHideTime(QDateTime::currentDateTime().addMSecs(-1000));
    QTest::mouseClick(&edit, Qt::LeftButton, {}, strip);
    QVERIFY(popup->isVisible());
    popup->hide();

    // A hide time in the future (clock set back) also keeps it closed.
    popup->setHideTime(QDateTime::currentDateTime().addSecs(60));
    QTest::mouseClick(&edit, Qt::LeftButton, {}, strip);
    QVERIFY(!popup->isVisible());
}

// Pins the popup to the edit even when it runs off the screen.
void TestKvCalendar::popupNotMovedOntoScreen()
{
    KvDateTimeEdit edit;
    edit.resize(180, 24);
    const QRect screen = edit.screen()->geometry();
    // Leaves about 100 pixels to the right and 60 below for a popup of 323 by 238, so it cannot
    // fit.
    edit.move(screen.right() - 100, screen.bottom() - 60);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 5, 12));
    KvDateTimeEditPopup *popup = edit.popup();
    QVERIFY(popup->isVisible());
    // Worked out from where the edit really is, as a window manager may have moved it. The last
    // check makes sure the popup did cross the screen edge.
    const QRect expected(edit.mapToGlobal(QPoint(0, edit.height())), QSize(323, 238));
    QCOMPARE(popup->geometry(), expected);
    QVERIFY(!screen.contains(popup->geometry()));
}

namespace {
// Builds the expected value by replacing one section, numbered 0 for the year to 5 for the second.
// Nothing carries over, so the value must exist in the resulting date: day 31 in a 30-day month
// would give an invalid QDate.
QDateTime withSection(const QDateTime &t, int section, int value)
{
    const QDate d = t.date();
    const QTime h = t.time();
    switch (section) {
    case 0: return QDateTime(QDate(value, d.month(), d.day()), h);
    case 1: return QDateTime(QDate(d.year(), value, d.day()), h);
    case 2: return QDateTime(QDate(d.year(), d.month(), value), h);
    case 3: return QDateTime(d, QTime(value, h.minute(), h.second()));
    case 4: return QDateTime(d, QTime(h.hour(), value, h.second()));
    default: return QDateTime(d, QTime(h.hour(), h.minute(), value));
    }
}
} // namespace

// Click into a section, type, Right, type: the digits typed after Right go into the next
// section, whether the first value filled its section (the field moves on by itself) or not,
// and Left goes back the same way. Every section of every format the client shows.
void TestKvCalendar::typedDigitsFollowTheArrowKeys_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("section");
    QTest::addColumn<QStringList>("typed");
    // Full values fill their section; short ones could still take a digit.
    const QStringList full = {"2025", "03", "05", "07", "09", "11"};
    // Here "1" could still become month 12 and "2" day 29, so the field keeps waiting for a digit.
    // The year has four digits in both lists.
    const QStringList brief = {"2025", "1", "2", "1", "5", "4"};
    for (const char *format : {"yyyy-M-d H:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd hh:mm:ss"}) {
        // Stops at 4 because the test also types into section + 1, and 5 is the last section.
        for (int section = 0; section < 5; ++section) {
            QTest::addRow("%s, section %d, full", format, section)
                << QString::fromLatin1(format) << section << full;
            QTest::addRow("%s, section %d, short", format, section)
                << QString::fromLatin1(format) << section << brief;
        }
    }
}

void TestKvCalendar::typedDigitsFollowTheArrowKeys()
{
    QFETCH(QString, format);
    QFETCH(int, section);
    QFETCH(QStringList, typed);
    KvDateTimeEdit edit;
    edit.setDisplayFormat(format);
    edit.resize(220, 24);
    // Differs from the typed values in every section, so a digit that is lost or lands elsewhere
    // shows up. Day 16 exists in all months, which keeps the date valid while the month changes.
    const QDateTime start(QDate(2026, 12, 16), QTime(10, 20, 30));
    edit.setDateTime(start);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    DateTimeSections::click(&edit, section);
    QTest::keyClicks(&edit, typed.at(section));
    // After a full value the field has already moved on by itself, and Right must not skip a
    // further section. After a short value, Right is what makes the move.
    QTest::keyClick(&edit, Qt::Key_Right);
    QTest::keyClicks(&edit, typed.at(section + 1));
    QTest::keyClick(&edit, Qt::Key_Return);
    // With section 1 and full values, 2026-12-16 becomes 2026-03-16 and then 2026-03-05, with the
    // time unchanged.
    QDateTime expected = withSection(start, section, typed.at(section).toInt());
    expected = withSection(expected, section + 1, typed.at(section + 1).toInt());
    QCOMPARE(edit.dateTime(), expected);

    // Back with Left from the next section: the digits replace the section before.
    edit.setDateTime(start);
    // Starts one section to the right and types nothing there, so that section must keep its old
    // value.
    DateTimeSections::click(&edit, section + 1);
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClicks(&edit, typed.at(section));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.dateTime(), withSection(start, section, typed.at(section).toInt()));
}

QTEST_MAIN(TestKvCalendar)
#include "tst_kvcalendar.moc"
