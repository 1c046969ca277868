#pragma once

#include <QString>

// The play modes local playback passes to the adapter, and how the speed buttons step
// through them. Normal speed is reached again only through Play; 32 times never by stepping.
namespace LocalPlayModes {
enum Mode { Normal = 1, Stopped = 2, Paused = 3, Half = 4, Sixteenth = 7, Double = 16,
            Times16 = 19, Times32 = 20, SingleFrame = 48 };

int faster(int mode);
int slower(int mode);
// The speed label: "1/2" ... "1/16", "x 2" ... "x 32", else empty.
QString label(int mode);
// The source word of local playback's player calls to the adapter.
constexpr int Source = 256;

inline bool isSlowOrFast(int mode)
{
    return (mode >= Half && mode <= Sixteenth) || (mode >= Double && mode <= Times16);
}
} // namespace LocalPlayModes
