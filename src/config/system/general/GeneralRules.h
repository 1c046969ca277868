#pragma once

#include <QDate>
#include <QTime>

// What the general page decides without a widget: the text of the device's read-only region
// value, the date-time plausibility check, the daylight-saving date rule's order, the
// time-server list positions and the Persian calendar arithmetic the devices of one edition
// show their date in.
namespace GeneralRules {

// The language text of the read-only label-133 value; values outside the table give 1573.
int regionTextId(int value);

// A device date-time worth showing: year >= 1900, month 1-12, day 1-31, hour <= 23,
// minute and second <= 59.
bool dateTimePlausible(int year, int month, int day, int hour, int minute, int second);

// The rule by date runs from start to end within one year: the start must not come after the
// end, compared by month, day, hour, minute and second (the years take no part).
bool dateRuleRefused(const QDate &startDate, const QTime &startTime, const QDate &endDate,
                     const QTime &endTime);

// The time-server list shows values 1, 2, 3 for the edition with its own server (position =
// value - 1) and 0, 1, 2 everywhere else. -1: the value has no entry.
int timeServerPosition(int value, bool ownServerList);
int timeServerValue(int position, bool ownServerList);

bool isGregorianLeap(int year);

struct PersianDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// The devices' own arithmetic (not a general calendar): Gregorian to Persian.
PersianDate toPersian(int year, int month, int day);
// The Gregorian date whose Persian form is the given one; invalid when there is none.
QDate fromPersian(const PersianDate &persian);

} // namespace GeneralRules
