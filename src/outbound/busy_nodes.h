// Busy flags of nodes in a mail exchange run by another program.
#pragma once

#include <cstdint>

namespace ek {

struct RunState;

// True when the node's busy flag file exists in the flags directory (never
// without one). A node found busy is printed once ("Other node is doing mail
// with z:n/f" unless quiet) unless it was also the last one reported, and is
// added to the run's busy node list (each once, at most 256).
bool IsNodeBusy(RunState& run, int16_t zone, int16_t net, int16_t node);

// True when the node is in the run's busy node list.
bool IsListedBusy(const RunState& run, int16_t zone, int16_t net, int16_t node);

}  // namespace ek
