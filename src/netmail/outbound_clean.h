// Removing what is left behind in the outbound directories: ARCmail
// bundles and loose packets that no ARCmail attach message in the netmail
// directory names any more, and empty ones.
#pragma once

#include <string>
#include <vector>

namespace ek {

struct RunState;

// At most this many attach messages are read from the netmail directory.
constexpr size_t kMaxAttachNames = 1024;
// At most this many zone directories are cleaned per outbound area.
constexpr size_t kMaxZoneDirectories = 2048;

// The host paths of the files named by the ARCmail attach messages of the
// netmail directory (Local and FileAttached, from "ARCmail" to "SysOp");
// with -d each is shown.
std::vector<std::string> ReadAttachList(RunState& run);

// Cleans every outbound area and its zone directories. Old bundles of
// today's weekday are truncated (the mailer may still add to them), any
// other orphaned or empty bundle or packet is deleted; nothing is touched
// when the netmail directory holds no ARCmail attach message. With -d the
// same lines are shown and nothing is changed.
void CleanOutbound(RunState& run);

}  // namespace ek
