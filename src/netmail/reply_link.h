// Threading the messages of area directories into reply chains.
#pragma once

namespace ek {

struct RunState;

// Links every area (in a toss or scan run, those that had mail tossed).
void LinkAllAreas(RunState& run);

// Links the areas named in the -f toss log file.
void LinkListedAreas(RunState& run);

}  // namespace ek
