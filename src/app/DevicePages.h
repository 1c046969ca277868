#pragma once

#include <functional>

class Dialog_Base;
class QObject;

// Plugs the device management pages into the client: the "device" and "import" page kinds of
// the shell, the add-device wizard and the default-password change that live view and playback
// run through the action hooks.
class DevicePages
{
public:
    // runModal runs the wizard's modal frame (start-up passes its own dialog runner).
    static void install(const std::function<int(Dialog_Base &)> &runModal = {});
    // After the super user's first login the wizard opens once, from the event loop (with the
    // context object alive). True when it was scheduled.
    static bool openWizardOnFirstLogin(bool firstSuperLogin, QObject *context);
};
