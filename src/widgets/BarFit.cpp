#include "BarFit.h"

namespace BarFit {

Split split(const QList<int> &widths, int room, int spacing, int menuWidth)
{
    Split s;
    int all = 0;
    for (int i = 0; i < widths.size(); ++i)
        all += widths.at(i) + (i ? spacing : 0);
    if (all <= room) {
        s.shown = int(widths.size());
        return s;
    }
    s.menu = true;
    // What stays for buttons once the menu button has its place at the end of the row.
    const int budget = room - menuWidth - spacing;
    int used = 0;
    for (int i = 0; i < widths.size(); ++i) {
        const int need = used + (i ? spacing : 0) + widths.at(i);
        if (need > budget)
            break;
        used = need;
        s.shown = i + 1;
    }
    return s;
}

} // namespace BarFit
