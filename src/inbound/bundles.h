// Inbound ARCmail bundles: finding them, recognising the archive type,
// running the configured unpacker and tossing the packets that came out.
#pragma once

#include <string_view>

namespace ek {

struct RunState;

// Works through the bundles of every inbound directory without "notoss" or
// "noarcmail", oldest first. Each is unpacked in a private directory of its
// own (private_unpack.h) and only its packets are moved into the current
// directory: in a run that tosses they are tossed from there; otherwise
// (the UNPACK job) they are left there. Unpacks an earlier run left
// unfinished are finished first. Nothing happens under -b.
void UnpackBundles(RunState& run);

// Runs the configured unpacker on one archive, in the directory `into`
// (the current directory when empty): the unpacker's exit code, -1 when no
// command fits, -2 when the file is unreadable or of no known type.
int UnpackArchive(RunState& run, std::string_view path, std::string_view into = {});

}  // namespace ek
