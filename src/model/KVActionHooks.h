#pragma once

#include <functional>

class KVDevice;
class KVGroupChannel;
class QWidget;

// Actions that one page starts and another subsystem carries out: the page libraries do not link
// each other, so the subsystem that owns an action installs it here at start-up. A button whose
// action is not installed is shown disabled (available() is false); calling a missing action
// does nothing.
class KVActionHooks
{
public:
    using DeviceAction = std::function<void(KVDevice *device, QWidget *parent)>;
    using ChannelAction = std::function<void(KVGroupChannel *channel)>;
    using WindowAction = std::function<void(QWidget *parent)>;

    enum class Device {
        ChangeDefaultPassword, // devices (texts of the live page's commands)
        ChangeDefaultPasswordToOpen, // devices (texts of opening its channels in a grid)
        OpenRemoteConfig,      // remote configuration
    };
    enum class Channel {
        OpenLiveView,       // live view
        OpenRemotePlayback, // remote playback
        OpenLocalPlayback,  // local playback
        OpenMapVideo,       // E-map pop-up video
    };
    enum class Window {
        OpenLocalSettings, // client settings dialog (control panel tile, system menu)
        OpenAddDeviceWizard, // devices: the add-device wizard (main menu, first login)
    };

    static void install(Device action, DeviceAction handler);
    static void install(Channel action, ChannelAction handler);
    static void install(Window action, WindowAction handler);
    static bool available(Device action);
    static bool available(Channel action);
    static bool available(Window action);
    // True when an installed handler ran.
    static bool run(Device action, KVDevice *device, QWidget *parent = nullptr);
    static bool run(Channel action, KVGroupChannel *channel);
    static bool run(Window action, QWidget *parent);

    // Forgets every installed action (tests, shutdown).
    static void reset();
};
