// The verbs that move outbound files of the listed nodes under other
// names: change (to another flavour), leave (held back from the mailer) and
// unleave (handed back).
#pragma once

#include "config/routing_tables.h"

namespace ek {

struct RunState;

void RunChange(RunState& run, const RouteCommand& command);
void RunLeave(RunState& run, const RouteCommand& command);
void RunUnleave(RunState& run, const RouteCommand& command);

}  // namespace ek
