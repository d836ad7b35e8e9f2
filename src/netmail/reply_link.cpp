#include "netmail/reply_link.h"

namespace ek {

// Not built yet: reply chains are not linked.
void LinkAllAreas(RunState&) {}

// Not built yet: reply chains are not linked.
void LinkListedAreas(RunState&) {}

}  // namespace ek
