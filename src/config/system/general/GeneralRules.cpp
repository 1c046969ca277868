/*
 * Maps stored values to text ids and list positions, checks clock and start/end input, and
 * converts dates between the Gregorian and Persian calendars. The functions keep no state, so they
 * can be called in any order. fromPersian() searches with toPersian(), so a change to the
 * arithmetic there carries over to both directions.
 */
#include "GeneralRules.h"

namespace GeneralRules {

int regionTextId(int value)
{
    if (value >= 0 && value <= 14)
        return 1573 + value;
    if (value == 15)
        return 1598;
    // Value 15 has its id outside the run, so later values shift down by one: 14 gives 1587 and 16
    // gives 1588.
    if (value >= 16 && value <= 25)
        return 1572 + value;
    switch (value) {
    case 26: return 1599;
    case 27: return 1834;
    case 28: return 1833;
    default: return 1573;
    }
}

// Checks each field's range on its own; day 31 passes in every month.
bool dateTimePlausible(int year, int month, int day, int hour, int minute, int second)
{
    return year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0
        && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Compares month, day and time from the most significant field down and ignores the year. Equal
// moments are accepted, while a start in October with an end in March is refused.
bool dateRuleRefused(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                     const QTime &endTime)
{
    const int start[5] = {startDate.month(), startDate.day(), startTime.hour(),
                          startTime.minute(), startTime.second()};
    const int end[5] = {endDate.month(), endDate.day(), endTime.hour(), endTime.minute(),
                        endTime.second()};
    for (int k = 0; k < 5; ++k) {
        if (start[k] != end[k])
            return start[k] > end[k];
    }
    return false;
}

// An own server list stores 1 to 3 for positions 0 to 2; values outside the list give -1.
int timeServerPosition(int value, bool ownServerList)
{
    const int position = ownServerList ? value - 1 : value;
    return position >= 0 && position <= 2 ? position : -1;
}

int timeServerValue(int position, bool ownServerList)
{
    return ownServerList ? position + 1 : position;
}

bool isGregorianLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

PersianDate toPersian(int year, int month, int day)
{
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static const int beforeLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    const int m = qBound(1, month, 12);
    int n = day + (isGregorianLeap(year) ? beforeLeap[m - 1] : before[m - 1]);
    PersianDate p;
    if (n <= 79) {
        // Counts on from the start of Persian month 10: 1 January 2023 becomes 11, which is day 11
        // of month 10, 1401.
        n += isGregorianLeap(year - 1) ? 11 : 10;
        p.year = year - 622;
        const int q = n / 30;
        const int r = n % 30;
        p.month = r == 0 ? q + 9 : q + 10;
        p.day = r == 0 ? 30 : r;
        return p;
    }
    p.year = year - 621;
    const int n1 = n - 79;
    if (n1 <= 186) {
        const int q = n1 / 31;
        const int r = n1 % 31;
        // A zero remainder is the last day of a full month: n1 = 31 gives month 1, day 31.
        p.month = r == 0 ? q : q + 1;
        p.day = r == 0 ? 31 : r;
    } else {
        const int n2 = n1 - 186;
        const int q = n2 / 30;
        const int r = n2 % 30;
        p.month = r == 0 ? q + 6 : q + 7;
        p.day = r == 0 ? 30 : r;
    }
    return p;
}

QDate fromPersian(const PersianDate &persian)
{
    // The arithmetic has no closed inverse worth keeping in step with it: walk the Gregorian
    // days around the Persian year's start until one maps onto the date.
    const QDate first(persian.year + 621, 1, 1);
    if (!first.isValid())
        return QDate();
    // 800 days reach past the end of that Persian year; a date that does not exist yields a null
    // QDate.
    for (int k = 0; k < 800; ++k) {
        const QDate d = first.addDays(k);
        const PersianDate p = toPersian(d.year(), d.month(), d.day());
        if (p.year == persian.year && p.month == persian.month && p.day == persian.day)
            return d;
    }
    return QDate();
}

} // namespace GeneralRules
