#pragma once

#include "KVTreeServices.h"

// Channels that leave the group tree leave every map, also while no E-map tab is open: their
// hot-spot rows and their entry of the maps model's channel index go. An open tab's editor
// takes the widgets off its canvas itself.
class EmapChannelRemovals : public KVMapService
{
public:
    void channelRemoved(qint64 channelId) override;
    // The rows of the channel's hot spots, on every map; false when the delete failed.
    static bool removeHotSpotRows(qint64 channelId);
};
