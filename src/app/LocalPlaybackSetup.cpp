#include "LocalPlaybackSetup.h"

#include "KVActionHooks.h"
#include "KVLocalPlaybackStore.h"
#include "KVPageRegistry.h"
#include "KVTreeModelPlaybackStore.h"
#include "Window_Main.h"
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

    // Other pages open a channel's recordings here: the tab comes up (built when missing) and
    // the channel goes to a free window.
    KVActionHooks::install(KVActionHooks::Channel::OpenLocalPlayback, [](KVGroupChannel *channel) {
        Window_Main *main = Window_Main::instance();
        if (!channel || !main)
            return;
        QWidget *opened = main->openPage(KVPageKind::LocalPlayback);
        if (auto *page = qobject_cast<widget_local_playback *>(opened))
            page->openChannel(channel);
    });
}
