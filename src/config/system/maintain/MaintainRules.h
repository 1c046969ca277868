#pragma once

#include <QtGlobal>

// The maintenance reboot's encodings: the day of the month as devices store it, and the hour
// of a 12-hour display.
namespace MaintainRules {

// NVRs, hybrid recorders, IP cameras and the maker's own class store the day itself; every
// other device stores it plus 6.
bool storesPlainDay(int deviceType, int hybridKind, bool makerClass);
int decodeDay(quint8 stored, bool plainDay);
quint8 encodeDay(int day, bool plainDay);

struct ClockHour
{
    int hour = 0;     // 1-12
    int meridiem = 0; // 0 first choice (AM), 1 second (PM)
};
ClockHour toTwelveHour(int hour);
// Hours above 12 typed into the field go back as they are.
int fromTwelveHour(int hour, int meridiem);

} // namespace MaintainRules
