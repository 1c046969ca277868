#pragma once

// Plugs the live view into the client: the channel-to-cell lookup the message distributor uses
// to stop the cell of a channel whose device went away, and the live page ("mainview") as a
// kind of tab.
namespace LiveViewSetup {
void install();
}
