#include "outbound/pack_executor.h"

namespace ek {

// Not built yet: no routing command is carried out.
void RunPackCommands(RunState&) {}

}  // namespace ek
