#include "LiveViewSetup.h"

#include "KVSessionServices.h"
#include "PreviewVideo.h"
#include "PreviewVideoRegistry.h"

void LiveViewSetup::install()
{
    KVSessionServices::setCellLookup([](KVGroupChannel *channel) -> KVLiveCell * {
        PreviewVideo *pane = findPreviewVideo(channel);
        return pane ? pane->ownerFrame() : nullptr;
    });
}
