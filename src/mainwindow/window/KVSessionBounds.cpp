#include "KVSessionBounds.h"

#include "KVPageRegistry.h"
#include "Window_Main.h"

#include <QHash>

int KVSessionBounds::limitOf(int viewType)
{
    // The live-view command's own limit; E-map pages are held to the same.
    if (viewType == KVPageKind::MainView || viewType == KVPageKind::Emap)
        return Window_Main::MaxLivePages;
    return 1;
}

bool KVSessionBounds::trim(QList<WindowStatus> &records)
{
    bool trimmed = false;
    QHash<int, int> built;
    QList<WindowStatus> kept;
    for (WindowStatus record : std::as_const(records)) {
        QList<ViewStatus> views;
        for (const ViewStatus &view : std::as_const(record.views)) {
            // The control panel is one widget that every restore only shows.
            if (view.viewType != KVPageKind::ControlPanel
                && ++built[view.viewType] > limitOf(view.viewType)) {
                trimmed = true;
                continue;
            }
            views.append(view);
        }
        const bool emptied = views.isEmpty() && !record.views.isEmpty();
        record.views = views;
        if (emptied && !record.isMainWindow)
            continue;
        kept.append(record);
    }
    records = kept;
    return trimmed;
}
