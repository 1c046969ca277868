#pragma once

class KVGroupChannel;

// The one way a group channel leaves the tree, whoever removes it (a group, a group device, the
// channel itself, a device, a channel-count drop, a virtual channel): everything that hangs on
// the channel lets go of it before its row goes, so no view, recording, strategy, linkage,
// hot spot or right is left naming a channel that no longer exists.
class KVChannelRemoval
{
public:
    // Announces the removal to the windows that show the channel; stops its views, recording
    // and alarm linkage; takes it out of every local-record strategy, its alarm configuration
    // and the checked list; tells the E-map; forgets the logged-in user's right on it; then
    // deletes its row when asked (the schedule, alarm strategy and rights rows follow by
    // cascade). The caller takes the object out of its group device's list and deletes it
    // afterwards. False when the row delete failed.
    static bool release(KVGroupChannel *channel, bool deleteRow);
};
