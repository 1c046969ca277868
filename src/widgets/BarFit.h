#pragma once

#include <QList>

// How a one-row bar of fixed-width buttons splits them between the row and the pop-up behind
// its menu button. The menu button takes a place in the row too: a bar that counted only its
// buttons laid the menu button over the last of them, or past the bar's end.
namespace BarFit {

struct Split
{
    int shown = 0;      // the first buttons, in order, that the row shows
    bool menu = false;  // the rest go behind the menu button
};

// widths: the buttons' widths in order; room: the bar's width inside its margins; spacing:
// between two items of the row; menuWidth: the menu button's.
Split split(const QList<int> &widths, int room, int spacing, int menuWidth);

} // namespace BarFit
