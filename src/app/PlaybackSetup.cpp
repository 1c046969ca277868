/*
 * Connects remote playback to the shell and supplies what it needs from elsewhere. The page kind
 * goes into the page registry, and two callbacks are installed: one builds the download widget for
 * a channel, the other asks for a device's new password.
 */
#include "PlaybackSetup.h"

#include "KVActionHooks.h"
#include "KVPageRegistry.h"
#include "PlaybackPasswordChange.h"
#include "Widget_ChangePwd.h"
#include "Widget_Playback.h"
#include "Widget_Playback_FileDownload.h"
#include "Widget_Playback_Video.h"

void PlaybackSetup::install()
{
    KVPageKind kind;
    kind.viewType = KVPageKind::Playback;
    kind.objectName = QStringLiteral("playback");
    kind.textId = 1306;
    kind.iconName = QStringLiteral("playback");
    kind.create = [](QWidget *owner) -> QWidget * {
        auto *page = new Widget_Playback(owner);
        page->setObjectName(QStringLiteral("playback"));
        return page;
    };
    kind.isBusy = [](QWidget *page) {
        // A null page or one of another type casts to null and counts as not busy.
        auto *p = qobject_cast<Widget_Playback *>(page);
        return p && p->isPlaying();
    };
    KVPageRegistry::add(kind);

    Widget_Playback_Video::setDownloadFactory(
        [](KVGroupChannel *channel, Widget_Playback_Video *window) -> QWidget * {
            return new Widget_Playback_FileDownload(channel, window);
        });

    PlaybackPasswordChange::setHandler([](KVDevice *device, int titleId) {
        return Widget_ChangePwd::askForNewPassword(device, titleId);
    });
}
