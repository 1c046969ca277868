#pragma once

// Local playback: the "localplayback" tab, over the local record tree of local recording.
namespace LocalPlaybackSetup {
void install();
}
