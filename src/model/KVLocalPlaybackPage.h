#pragma once

class KVGroupChannel;

// What the device side needs of the local playback page (object name "localplayback").
class KVLocalPlaybackPage
{
public:
    virtual ~KVLocalPlaybackPage() = default;
    // Stops the windows that play the channel (a running synchronous play first).
    virtual void stopChannel(KVGroupChannel *channel) = 0;
};
