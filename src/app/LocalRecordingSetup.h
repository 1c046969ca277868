#pragma once

class Window_Main;

// Local recording in the running client: the local record tree with its save drives, the
// recording state table and the recorder in its own thread, installed as the group tree's
// recorder; the main window's close stops it.
namespace LocalRecordingSetup {
// After the second batch of the registry (the group tree and the file index exist) and once
// the main window is built.
void start(Window_Main *window);
// The "Local Record" tab: record management and the schedule editor. Before the main window
// is built, so its command is enabled.
void registerPage();
} // namespace LocalRecordingSetup
