#pragma once

class Window_Main;

// Alarms in the running client: the alarm model receives the device side's alarms and stops
// its linkage when the main window closes; the linkage configuration page is a tab.
namespace AlarmsSetup {
void registerPage();
// After the main window is built (the recorder's close steps are connected first, so the
// linkage stops after the recorder's files and before the devices log out).
void start(Window_Main *window);
}
