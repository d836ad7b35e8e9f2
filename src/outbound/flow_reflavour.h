// Giving a normal flow file the flavour of a send or route command.
#pragma once

#include <string>

namespace ek {

struct RunState;

constexpr size_t kMaxFlowAppend = 4096;

// Renames a normal flow file (.FLO) to the flavour's (.CLO, .HLO, .DLO).
// When that flow file exists already and the normal one is shorter than
// 4096 bytes, the normal one's lines (up to a NUL byte, without a closing
// Ctrl-Z) are appended to it on a line of their own and the normal one is
// deleted; a longer one stays as it is.
void ReflavourFlowFile(RunState& run, const std::string& flowPath, char flavour);

}  // namespace ek
