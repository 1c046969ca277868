#pragma once

class QWidget;
class KVGroupChannel;

// Plugs the E-map into the client: the E-map tab (its session map and its alarms), and the
// pop-up live video that alarm linkage and the E-map
// action open. The maps model itself is made with the registry's second batch.
namespace EmapSetup {
void install();
// The pop-up video of a channel in its own dialog, deleted when it closes; shown and active.
QWidget *openMapVideo(KVGroupChannel *channel);
} // namespace EmapSetup
