// Exporting the local messages of the area directories: every message above
// an area's high water mark is given tear and origin lines when it has none
// and is exported to the area's links.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Every area of the areas file, in table order.
void ScanAllAreas(RunState& run);
// The areas named in a file, one tag a line (an echo toss log); an empty
// file is deleted, a missing one scans nothing.
void ScanListedAreas(RunState& run, std::string_view listFile);
// Every area that is not a passthrough area (-z).
void ScanNonPassthroughAreas(RunState& run);
// Exports the current area's messages above its high water mark; after it
// the mark is the area's highest message number.
void ScanArea(RunState& run, std::string_view tag);

// The console line before an area's scan: "Scanning <tag> <dots> #<mark>
// to #<highest> ".
void ShowScanRange(RunState& run);

}  // namespace ek
