// The routing configuration file and single routing commands.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Reads the file named by routing_config_file into the routing tables;
// does nothing when no name is configured.
void ReadRoutingFile(RunState& run);

// Parses one routing command line (ending in a line feed) into the next
// slot of the routing command table; false when the line is refused.
bool ParseRouteCommand(RunState& run, std::string_view line);

}  // namespace ek
