#include "outbound/busy_nodes.h"

namespace ek {

// Not built yet: no node is ever busy.
bool IsNodeBusy(RunState&, int16_t, int16_t, int16_t) { return false; }
bool IsListedBusy(const RunState&, int16_t, int16_t, int16_t) { return false; }

}  // namespace ek
