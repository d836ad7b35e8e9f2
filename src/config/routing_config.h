// The routing configuration file: defines, schedules, the routing commands
// of the chosen schedule and the routing tables.
#pragma once

#include "config/config.h"
#include "config/routing_tables.h"
#include "config/run_options.h"
#include "log/log.h"
#include "platform/host.h"

namespace ek {

// Reads the file named by routing_config_file into the tables; does nothing
// when no name is configured. A missing file leaves the tables empty (with a
// console message); bad lines are warned about and passed over.
void ReadRoutingFile(Host& host, Log& log, const Config& cfg, RunOptions& opt, RoutingTables& tables);

}  // namespace ek
