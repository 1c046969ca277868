#pragma once

#include <functional>

// What the client settings ask of local recording and local playback, which sit above the
// model layer: whether the local playback page is open (a new video folder is then refused) and
// the refresh of the local record tree after the save paths changed. Local recording installs
// both at start-up; until it does, playback counts as closed and the refresh does nothing.
class KVLocalRecordTreeHooks
{
public:
    using OpenQuery = std::function<bool()>;
    using Refresh = std::function<void()>;

    static void install(OpenQuery localPlaybackOpen, Refresh recordPathChanged);
    static void reset();

    static bool isLocalPlaybackOpen();
    static void recordPathChanged();
};
