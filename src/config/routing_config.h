// The routing configuration file: defines, schedules, the routing commands
// of the chosen schedule and the routing tables.
#pragma once

#include "config/config_context.h"
#include "config/routing_tables.h"

namespace ek {

// Reads the file named by routing_config_file into the tables; does nothing
// when no name is configured. A missing file leaves the tables empty (with a
// console message); bad lines are warned about and passed over.
void ReadRoutingFile(const ConfigContext& ctx, RoutingTables& tables);

}  // namespace ek
