#pragma once

class Window_Main;

// Plugs the FTP firmware-upgrade list into the device sessions (through KVSessionServices)
// and into the main window, whose showing switches the list's pop-up on.
namespace UpgradeListSetup {
void install();
void enablePopup(Window_Main *window);
}
