// Packet names that are never handed out twice, within a run or across runs.
#pragma once

#include <string>

namespace ek {

struct RunState;

// "%08lx.PKT" (no directory) of a 32-bit value: the clock in 1/256 seconds
// since 1970 (the top bits lost), and at least one more than the last name
// of the run. A name is not handed out ahead of the clock (the call waits
// for the clock when names are asked for faster than it moves), so a later
// run, even in the same second, starts above every name of this one.
std::string UniquePacketName(RunState& run);

}  // namespace ek
