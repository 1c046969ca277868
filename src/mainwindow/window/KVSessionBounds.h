#pragma once

#include "WindowStatus.h"

#include <QList>

// What a session restore rebuilds: at most the pages the shell itself opens. A live page
// comes at most four times (the live-view command's limit), an E-map page as often, every
// other kind once; the first ones saved are kept. A detached window left without a page is not
// rebuilt. A session file at its own bounds (64 windows of 64 pages) would otherwise build
// thousands of pages before the main window shows.
class KVSessionBounds
{
public:
    // Trims the records in place; true when something was left out.
    static bool trim(QList<WindowStatus> &records);
    // How many pages of a viewType a restore builds.
    static int limitOf(int viewType);
};
