#include "netmail/inbound_flag.h"

namespace ek {

// Not built yet: no flag file is made.
void RaiseInboundFlag(RunState&) {}

// Not built yet: no flag file is made, so none is removed.
void LowerInboundFlag(RunState&) {}

}  // namespace ek
