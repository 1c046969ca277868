#pragma once

#include <QList>
#include <QString>

#include <functional>

class KVGroupChannel;
class KVLiveCell;
class KVUpgradeList;
class QObject;

// What device sessions and the message distributor reach in the layers above the model: the
// main window's open pages, the live view's channel-to-cell registry and the firmware-upgrade
// list (the local recorder is installed once, in KVTreeServices). Those layers install
// themselves here when they are built; until then every lookup finds nothing and every call
// is skipped.
class KVSessionServices
{
public:
    using PageSource = std::function<QList<QObject *>()>;
    using CellLookup = std::function<KVLiveCell *(KVGroupChannel *)>;
    using UpgradeListSource = std::function<KVUpgradeList *(bool create)>;

    // The main window's list of every open page (in the main window and detached windows).
    static void setPageSource(PageSource source);
    // The open pages with that object name ("mainview", "playback", "localplayback").
    static QList<QObject *> pages(const QString &objectName);

    // findPreviewVideo and the pane's owning cell: the cell that shows the channel, or null.
    static void setCellLookup(CellLookup lookup);
    static KVLiveCell *cellShowing(KVGroupChannel *channel);

    // The upgrade list: with create false, null when it has not been created yet.
    static void setUpgradeListSource(UpgradeListSource source);
    static KVUpgradeList *upgradeList(bool create);

    // Forgets every installed service (tests, shutdown).
    static void reset();
};
