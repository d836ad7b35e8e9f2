// Inbound ARCmail bundles: recognising the archive type and unpacking.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Unpacks (and in a TOSS job tosses) the bundles of the inbound directories.
void UnpackBundles(RunState& run);

// Runs the configured unpacker on one archive: the unpacker's exit code,
// -1 when no command fits, -2 when the file is unreadable or of no known type.
int UnpackArchive(RunState& run, std::string_view path);

}  // namespace ek
