#pragma once

#include <QByteArray>
#include <QString>

// One sensor of an alarm kit as the device keeps it (424 bytes): name, kit-wide bytes, the
// enabled flag, the code, the kind and a kind block (detector settings or siren schedule).
namespace AlarmKitSensor {

enum {
    RecordSize = 424,
    NameOffset = 4,
    NameWidth = 24,
    KitStateOffset = 28,
    KitOptionOffset = 29,
    EnabledOffset = 31,
    CodeOffset = 32,
    KindOffset = 36,
    BlockOffset = 40,
    SettingsWords = 6,
    ScheduleSize = 384,
    ScheduleDays = 7,
    ScheduleColumns = 48,
    LinkedSirenOffset = 52
};

enum Kind { Door = 0, Pir = 1, Remote = 2, Shock = 3, Siren = 4 };

// The editor view of a kind: 3 detector, 1 name, 2 schedule, 0 none (stays on the list).
int viewFor(int kind);
// The icon name of a kind, empty for kinds without one.
QString iconName(int kind);

} // namespace AlarmKitSensor
