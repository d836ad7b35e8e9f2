// The PACK executor: carries out the routing command table.
#pragma once

namespace ek {

struct RunState;

void RunPackCommands(RunState& run);

}  // namespace ek
