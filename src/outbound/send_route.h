// The send and route verbs: the packets waiting for the listed nodes go
// into ARCmail bundles, into another flavour's packet or into file-attach
// messages, for the nodes themselves (send) or for one node that forwards
// them (route).
#pragma once

#include "config/routing_tables.h"

namespace ek {

struct RunState;

void RunSend(RunState& run, const RouteCommand& command);
void RunRoute(RunState& run, const RouteCommand& command);

}  // namespace ek
