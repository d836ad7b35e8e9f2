#include "netmail/outbound_clean.h"

namespace ek {

// Not built yet: the outbound is left as it is.
void CleanOutbound(RunState&) {}

}  // namespace ek
