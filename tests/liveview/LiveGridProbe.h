#pragma once

// What the live grid tests read off a grid.

#include "KVVideoScreen.h"
#include "PreviewVideoFrame.h"

#include <QList>

// The indexes of the cells on screen.
inline QList<int> visibleCells(const KVVideoScreen &grid)
{
    QList<int> out;
    for (int i = 0; i < grid.cells().size(); ++i) {
        if (grid.cells().at(i)->isVisible())
            out << i;
    }
    return out;
}
