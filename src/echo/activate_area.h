// Making an area the current area.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace ek {

// Makes an area current, by table index, or by tag (case ignored, at most
// 127 characters count) when index is -1. Stores the duplicate record and
// high water mark of the area that was current, reads the area's line again,
// loads links and LinkFlags, selects the new record and mark, finds the
// area's next message number and, in a toss-and-scan run, first exports the
// area's new local messages.
// 0 when the area is now current. 1 when it is not (no such area, missing
// directory, or a passthrough area this run passes over): the current
// directory is then the last bad_msgs directory and the current index -1.
int ActivateArea(RunState& run, std::string_view tag, int index);

}  // namespace ek
