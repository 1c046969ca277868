/*
 * Converts a day of the month and an hour between stored and displayed form; each pair of
 * functions must stay inverse for valid values.
 */
#include "MaintainRules.h"

namespace MaintainRules {

bool storesPlainDay(int deviceType, int hybridKind, bool makerClass)
{
    return deviceType == 3 || deviceType == 4 || hybridKind == 1 || makerClass;
}

int decodeDay(quint8 stored, bool plainDay)
{
    return plainDay ? int(stored) : int(stored) - 6;
}

quint8 encodeDay(int day, bool plainDay)
{
    return quint8(plainDay ? day : day + 6);
}

ClockHour toTwelveHour(int hour)
{
    if (hour == 0)
        return {12, 0};
    if (hour < 12)
        return {hour, 0};
    if (hour == 12)
        return {12, 1};
    return {hour - 12, 1};
}

int fromTwelveHour(int hour, int meridiem)
{
    if (meridiem == 0)
        return hour == 12 ? 0 : hour;
    // With the second choice, 12 stays noon; 13 to 23 are already 24-hour values.
    if (hour >= 1 && hour <= 11)
        return hour + 12;
    return hour;
}

} // namespace MaintainRules
