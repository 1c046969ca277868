#pragma once

// Plugs the live view into the device side: the channel-to-cell lookup the message distributor
// uses to stop the cell of a channel whose device went away.
namespace LiveViewSetup {
void install();
}
