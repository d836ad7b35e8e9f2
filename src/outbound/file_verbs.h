// The verbs that hand files to a node or ask a node for files: attach
// (flow-file lines), update (newer copies of local files) and get (request
// file lines).
#pragma once

#include "config/routing_tables.h"

namespace ek {

struct RunState;

void RunAttach(RunState& run, const RouteCommand& command);
void RunUpdate(RunState& run, const RouteCommand& command);
void RunGet(RunState& run, const RouteCommand& command);

}  // namespace ek
