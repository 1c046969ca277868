#pragma once

// Registers the remote playback page as the main window's "playback" tab and gives it the
// default-password change of the devices subsystem.
namespace PlaybackSetup {
void install();
}
