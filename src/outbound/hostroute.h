// The hostroute verb: the normal packets of the nodes of a net go into the
// normal packet of the net's host.
#pragma once

namespace ek {

struct RunState;

// Works on every outbound area and its zone directories. Packets of hosts,
// of nets below 100, to our own addresses, to nets of hostrouteexclude and
// of busy nodes stay, and so do packets above the hostroute size limit.
void RunHostroute(RunState& run);

}  // namespace ek
