// Placeholder: exporting local messages is not built yet; the run sequence
// calls these at their place and they do nothing.
#include "echo/scan.h"

namespace ek {

void ScanAllAreas(RunState&) {}
void ScanListedAreas(RunState&, std::string_view) {}
void ScanNonPassthroughAreas(RunState&) {}
void ScanArea(RunState&, std::string_view) {}

}  // namespace ek
