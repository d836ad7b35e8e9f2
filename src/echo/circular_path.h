// Circular path detection: an echomail message that has already passed
// through this node and comes back through one of the area's links is not
// forwarded again. Also the two text files that record message paths: the
// CPD log (one entry per circular-path duplicate) and the path trace file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "echo/seen_by.h"

namespace ek {

struct RunState;

// Whether the message is a circular-path duplicate. `path` is the message's
// PATH list as ParseSeenByPath read it (SeenByPath::path), before
// this node is added. Uses `cpd`, the primary address, the links and the tag
// of the current area, and writes the "!CPD ..." lines with -d.
bool CheckCircularPath(RunState& run, std::span<const NetNode> path);

// The PATH lines of a trailer (SEEN-BY and PATH lines as FormatSeenByPath
// builds them with no net left out) in the form both files show them.
std::string PathText(std::string_view trailer);

// Appends the entry of a circular-path duplicate to the CPD log; the file is
// opened and closed for the entry. `trailer` is built from the lists as read
// from the message. When the log cannot be opened the console says so and
// the run goes on.
void WriteCpdLogEntry(RunState& run, std::string_view tag, std::string_view trailer);

// With `log_paths` set: opens the path trace file if it is not open yet
// (console line when it cannot be, tried again at the next call) and tells
// whether a PATH list of `pathEntries` entries gets an entry. False without
// `log_paths` or while the file cannot be opened.
bool PathTraceWanted(RunState& run, size_t pathEntries);

// Appends one entry to the open path trace file; the file stays open to the
// end of the run.
void WritePathTraceEntry(RunState& run, std::string_view tag, std::string_view trailer);

}  // namespace ek
