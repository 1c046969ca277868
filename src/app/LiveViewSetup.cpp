/*
 * Hands the session services a way to get from a channel to its live cell, and the page registry
 * the live view's kind. Both work through lambdas that run later, so install() builds no page.
 */
#include "LiveViewSetup.h"

#include "KVPageRegistry.h"
#include "KVSessionServices.h"
#include "PreviewVideo.h"
#include "PreviewVideoRegistry.h"
#include "Widget_MainView.h"

void LiveViewSetup::install()
{
    KVSessionServices::setCellLookup([](KVGroupChannel *channel) -> KVLiveCell * {
        PreviewVideo *pane = findPreviewVideo(channel);
        // A channel without a pane has no cell, so the lookup gives null.
        return pane ? pane->ownerFrame() : nullptr;
    });

    KVPageKind live;
    live.viewType = KVPageKind::MainView;
    live.objectName = QStringLiteral("mainview");
    live.textId = 1305;
    live.iconName = QStringLiteral("mainview");
    // The main window decides how many (up to four, one per window).
    live.maxInstances = 0;
    live.create = [](QWidget *parent) -> QWidget * {
        return new Widget_MainView(parent);
    };
    live.isBusy = [](QWidget *page) {
        // A page of another class counts as not busy.
        auto *view = qobject_cast<Widget_MainView *>(page);
        return view && view->hasOpenedVideo();
    };
    KVPageRegistry::add(live);
}
