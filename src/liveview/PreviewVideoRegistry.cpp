/*
 * Keeps the channel-to-pane pairs in one function-local map, created at first use; its QPointer
 * values turn null when a pane is destroyed, so a lookup does not return a deleted pane.
 */
#include "PreviewVideoRegistry.h"

#include "PreviewVideo.h"

#include <QMap>
#include <QPointer>

namespace {

QMap<KVGroupChannel *, QPointer<PreviewVideo>> &registry()
{
    static QMap<KVGroupChannel *, QPointer<PreviewVideo>> map;
    return map;
}

} // namespace

PreviewVideo *findPreviewVideo(KVGroupChannel *channel)
{
    auto &map = registry();
    if (map.isEmpty())
        return nullptr;
    // value() returns a null QPointer for an unknown channel and, unlike operator[], does not add
    // an entry.
    return map.value(channel).data();
}

void registerPreviewVideo(KVGroupChannel *channel, PreviewVideo *pane)
{
    if (!channel || !pane)
        return;
    auto &map = registry();
    auto it = map.find(channel);
    if (it != map.end() && it.value() && it.value()->channel() == channel)
        return;
    map.insert(channel, pane);
}

void unregisterPreviewVideo(KVGroupChannel *channel)
{
    registry().remove(channel);
}

void unregisterPreviewVideo(KVGroupChannel *channel, PreviewVideo *pane)
{
    auto &map = registry();
    auto it = map.find(channel);
    // An entry whose pane is already destroyed is dropped as well, since that pane can no longer
    // be named by a caller.
    if (it != map.end() && (it.value() == pane || !it.value()))
        map.erase(it);
}

int previewVideoCount()
{
    int n = 0;
    for (const QPointer<PreviewVideo> &p : std::as_const(registry()))
        n += p ? 1 : 0;
    return n;
}
