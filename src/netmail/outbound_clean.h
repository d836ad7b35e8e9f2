// Removing orphaned and empty bundles and packets from the outbound.
#pragma once

namespace ek {

struct RunState;

void CleanOutbound(RunState& run);

}  // namespace ek
