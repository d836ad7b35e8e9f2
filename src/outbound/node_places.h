// The places a file named in a local netmail may be sent from.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Whether a host path lies inside the node: under the directory of a mapped
// drive (EK_DRIVE_A to EK_DRIVE_Z), under the directory the run started in,
// or under a configured inbound or outbound directory. A path with a ".."
// component never does.
bool IsInsideNode(RunState& run, std::string_view hostPath);

// Whether a path has a ".." component ("\" or "/" separated).
bool NamesParentDirectory(std::string_view path);

}  // namespace ek
