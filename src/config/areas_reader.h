// Reading the areas file into the area table.
#pragma once

#include <string_view>

namespace ek {

struct AreaState;
struct ConfigContext;

// Reads opt.areasFileName into the area table, the origin text and the
// destination table; the file stays open in areas.file. False when the run
// cannot go on (a missing file, 512 or more distinct linked nodes, or no
// linked node at all; the reason is logged or shown): code 2.
bool ReadAreasFile(ConfigContext& ctx, AreaState& areas);

}  // namespace ek
