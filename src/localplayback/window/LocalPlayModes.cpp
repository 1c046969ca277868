/*
 * Steps a play mode up or down the speed scale and names it. Slow modes count up from Half as they
 * get slower, fast ones from Double as they get faster.
 */
#include "LocalPlayModes.h"

namespace LocalPlayModes {

int faster(int mode)
{
    switch (mode) {
    case Normal:
    case Paused:
    case SingleFrame:
    case Half:
        return Double;
    case 5:
    case 6:
    case Sixteenth:
        // 7 goes to 6, 5, 4, and from there straight to 16: normal speed is skipped.
        return mode - 1;
    case Double:
    case 17:
    case 18:
        return mode + 1;
    // Stopped, Times16 as the top step, and Times32 stay as they are.
    default:
        return mode;
    }
}

int slower(int mode)
{
    switch (mode) {
    case Normal:
    case Paused:
    case SingleFrame:
    case Double:
        return Half;
    case Half:
    case 5:
    case 6:
        return mode + 1;
    case 17:
    case 18:
    case Times16:
        return mode - 1;
    default:
        return mode;
    }
}

QString label(int mode)
{
    switch (mode) {
    case 4: return QStringLiteral("1/2");
    case 5: return QStringLiteral("1/4");
    case 6: return QStringLiteral("1/8");
    case 7: return QStringLiteral("1/16");
    case 16: return QStringLiteral("x 2");
    case 17: return QStringLiteral("x 4");
    case 18: return QStringLiteral("x 8");
    case 19: return QStringLiteral("x 16");
    case 20: return QStringLiteral("x 32");
    default: return QString();
    }
}

} // namespace LocalPlayModes
