#include "config/routing_config.h"

namespace ek {

// Not built yet: the routing configuration file is not read.
void ReadRoutingFile(RunState&) {}

// Not built yet: every routing command is refused.
bool ParseRouteCommand(RunState&, std::string_view) { return false; }

}  // namespace ek
