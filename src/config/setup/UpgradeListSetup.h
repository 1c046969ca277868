#pragma once

// Plugs the FTP firmware-upgrade list into the device sessions (through KVSessionServices)
// and into the main window, whose showing switches the list's pop-up on (KVActionHooks).
namespace UpgradeListSetup {
void install();
}
