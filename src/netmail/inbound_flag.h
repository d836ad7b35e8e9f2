// The inbound flag file INMAIL.$$$ of the flags directory: while it exists,
// other programs of the node know that this one is working on inbound mail.
#pragma once

#include <string>

namespace ek {

struct RunState;

// "<flags>\INMAIL.$$$"; empty without a flags directory.
std::string InboundFlagPath(const RunState& run);

// Creates the flag file empty; without a flags directory nothing happens.
// When it cannot be created the console says so and the run goes on.
void RaiseInboundFlag(RunState& run);

// Deletes the flag file; a missing file is no error.
void LowerInboundFlag(RunState& run);

}  // namespace ek
