// The poll verb: makes the mailer call the listed nodes.
#pragma once

#include "config/routing_tables.h"

namespace ek {

struct RunState;

// An empty flow file of the flavour (none is made when one exists), a
// file-attach message under "msg", or an empty crash packet for express.
// Busy nodes are polled too.
void RunPoll(RunState& run, const RouteCommand& command);

}  // namespace ek
