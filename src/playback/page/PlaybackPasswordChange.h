#pragma once

#include <functional>

class KVDevice;

// The default-password change the playback page asks for before it uses a device that still
// has its factory-default password. The devices subsystem installs the dialog from the
// composition root: it takes the device and returns a changed copy (the caller owns it), or
// null when the operator gave up. Without a handler the change counts as refused.
class PlaybackPasswordChange
{
public:
    using Handler = std::function<KVDevice *(KVDevice *device, int titleId)>;

    static void setHandler(Handler handler);
    static bool installed();
    // Runs the whole flow for the page: the dialog, the 1109/1110 toast and the stored change.
    // True when the device was changed.
    static bool run(KVDevice *device);
};
