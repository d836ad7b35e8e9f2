// The inbound flag file INMAIL.$$$ of the flags directory.
#pragma once

namespace ek {

struct RunState;

// Creates the flag file; without a flags directory nothing happens.
void RaiseInboundFlag(RunState& run);

// Deletes the flag file; a missing file is no error.
void LowerInboundFlag(RunState& run);

}  // namespace ek
