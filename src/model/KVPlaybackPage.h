#pragma once

class KVGroupChannel;

// What the device side needs of the remote playback page (object name "playback").
class KVPlaybackPage
{
public:
    virtual ~KVPlaybackPage() = default;
    // Stops every window that plays the channel (all of them under synchronous play).
    virtual void stopDevicePlayback(KVGroupChannel *channel) = 0;
    // Ends synchronous play and stops every window.
    virtual void stop() = 0;
    // Stops every running download of the page's windows.
    virtual void stopDownloads() = 0;
};
