// Reading the areas file and making an area current.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Fills the area table, origin text and destination table; the areas file
// stays open. Fatal problems end the run with code 2.
void ReadAreasFile(RunState& run);

// Makes an area current, by index, or by tag when index is -1. 0 when the
// area is now current, 1 when not (the bad-message directory is then the
// current directory).
int ActivateArea(RunState& run, std::string_view tag, int index);

}  // namespace ek
