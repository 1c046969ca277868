#pragma once

class KVGroupChannel;
class PreviewVideo;

// The process-wide map from a group channel to the live pane that shows it; the grid, the live
// page and the device side find and stop a channel's cell through it. GUI thread only.

// The pane registered for the channel, or null (also when that pane is gone).
PreviewVideo *findPreviewVideo(KVGroupChannel *channel);
// Adds the pair unless the channel already has a pane that still shows it: an entry whose pane
// moved on to another channel, or was destroyed, is replaced rather than kept stale.
void registerPreviewVideo(KVGroupChannel *channel, PreviewVideo *pane);
// Removes the channel's entry whichever pane it names.
void unregisterPreviewVideo(KVGroupChannel *channel);
// Removes the channel's entry only when it names this pane.
void unregisterPreviewVideo(KVGroupChannel *channel, PreviewVideo *pane);
// The number of live entries (tests).
int previewVideoCount();
