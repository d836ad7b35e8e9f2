// Exporting local messages of the area directories.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

void ScanAllAreas(RunState& run);
void ScanListedAreas(RunState& run, std::string_view listFile);
void ScanNonPassthroughAreas(RunState& run);
// Exports the current area's messages above its high water mark.
void ScanArea(RunState& run, std::string_view tag);

}  // namespace ek
