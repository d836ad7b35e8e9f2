// Walking the member headers of an ARC archive for its compression method.
#pragma once

#include <string_view>

namespace ek {

class File;

// The highest method byte among the members of an ARC archive. `first` is
// the 29-byte header at the start of `file`; each member's data is skipped
// by its compressed size to reach the next header. The walk stops at a
// method of 0 (the end marker) or where nothing more can be read.
int HighestArcMethod(File& file, std::string_view first);

}  // namespace ek
