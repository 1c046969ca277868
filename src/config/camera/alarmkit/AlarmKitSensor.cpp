/*
 * Maps a sensor's kind byte to the editor view that handles it and to its icon name, with a
 * neutral result for unknown kinds.
 */
#include "AlarmKitSensor.h"

namespace AlarmKitSensor {

int viewFor(int kind)
{
    switch (kind) {
    case Door:
    case Pir:
    case Remote:
        return 3;
    case Shock:
        return 1;
    case Siren:
        return 2;
    default:
        return 0;
    }
}

QString iconName(int kind)
{
    // The order must follow the Kind values, which index this array.
    static const char *names[] = {"sensor_door", "sensor_pir", "sensor_remote", "sensor_shock",
                                  "sensor_siren"};
    return kind >= 0 && kind <= Siren ? QString::fromLatin1(names[kind]) : QString();
}

} // namespace AlarmKitSensor
