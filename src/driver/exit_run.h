// The run report and the one exit routine of the system.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace ek {

struct RunState;
struct RunTotals;

void ReportBegin(RunState& run);
void ReportAreas(RunState& run);
void ReportEnd(RunState& run);

// The exit code of an orderly end, from the totals: 5 maximum reached,
// 4 sent, 1 tossed (or unknown-area / security counts), 6 netmail, 7 UNPACK
// unpacked a bundle, else 0. Codes 2, 3 and 5 are kept as given.
int ChooseExitCode(const RunTotals& totals, uint16_t unpackCounter, int code);

// Whole seconds since the run started (0 if the clock went back).
unsigned long RunSeconds(RunState& run);

// Chooses the exit code (0 becomes what the totals call for), writes the END
// record, saves and closes everything and ends the process.
[[noreturn]] void ExitRun(RunState& run, int code);

// Ends the process through the host (which never returns).
[[noreturn]] inline void EndProcess(Host& host, int code) {
  host.exitProcess(code);
  __builtin_unreachable();
}

// Ctrl-Break (SIGINT, SIGTERM): "User aborted program...", dupes saved, code 2.
[[noreturn]] void BreakHandler(RunState& run);

// Safe point: runs the break handler when a break is pending.
void CheckBreak(RunState& run);

}  // namespace ek
