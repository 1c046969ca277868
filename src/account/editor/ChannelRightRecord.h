#pragma once

class KVChannelRight;
class KVGroupChannel;

// One channel of the account editor: the right being edited and the most it may grant (the
// parent's right). The editor owns both rights.
struct ChannelRightRecord
{
    KVGroupChannel *channel = nullptr;
    KVChannelRight *edited = nullptr;
    KVChannelRight *limit = nullptr;
    // Counted among the ticked channels of the current channel row.
    bool ticked = false;
};
