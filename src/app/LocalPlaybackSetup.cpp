#include "LocalPlaybackSetup.h"

#include "KVLocalPlaybackStore.h"
#include "KVPageRegistry.h"
#include "KVTreeModelPlaybackStore.h"
#include "widget_local_playback.h"

void LocalPlaybackSetup::install()
{
    // The page reaches local recording's tree only through the store.
    KVLocalPlaybackStore::install(KVTreeModelPlaybackStore::instance());
    KVPageKind kind;
    kind.viewType = KVPageKind::LocalPlayback;
    kind.objectName = QStringLiteral("localplayback");
    kind.textId = 1314;
    kind.iconName = QStringLiteral("local_playback");
    kind.create = [](QWidget *owner) -> QWidget * {
        auto *page = new widget_local_playback(owner);
        page->setObjectName(QStringLiteral("localplayback"));
        return page;
    };
    kind.isBusy = [](QWidget *page) {
        auto *p = qobject_cast<widget_local_playback *>(page);
        return p && p->isPlaying();
    };
    KVPageRegistry::add(kind);
}
