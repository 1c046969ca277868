#pragma once

// Plugs the device management pages into the client: the "device" page kind of the shell and
// the default-password change that live view and playback run through the action hooks.
class DevicePages
{
public:
    static void install();
};
