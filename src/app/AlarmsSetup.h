#pragma once

class Model_Alarms;
class Model_Events;
class Window_Main;

// Alarms in the running client: the alarm model receives the device side's alarms and stops
// its linkage when the main window closes; the linkage configuration page is a tab.
namespace AlarmsSetup {
void registerPage();
// What the main window's alarm dock reaches of the alarm and event models, found through
// the two getters at each call (registerPage installs the service locator's).
void installDockServices(Model_Alarms *(*alarmsOf)(), Model_Events *(*eventsOf)());
// After the main window is built (the recorder's close steps are connected first, so the
// linkage stops after the recorder's files and before the devices log out).
void start(Window_Main *window);
}
