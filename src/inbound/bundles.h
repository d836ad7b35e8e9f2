// Inbound ARCmail bundles: finding them, recognising the archive type,
// running the configured unpacker and tossing the packets that came out.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Works through the bundles of every inbound directory without "notoss" or
// "noarcmail", oldest first. In a run that tosses, the packets of each
// bundle are tossed from the current directory; otherwise (the UNPACK job)
// they are only extracted there. Nothing happens under -b.
void UnpackBundles(RunState& run);

// Runs the configured unpacker on one archive: the unpacker's exit code,
// -1 when no command fits, -2 when the file is unreadable or of no known type.
int UnpackArchive(RunState& run, std::string_view path);

}  // namespace ek
