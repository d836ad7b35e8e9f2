// The one exit routine of the system: ExitRun, DiskFullExit and CheckBreak
// (declared in run/run_end.h for every layer) are defined here.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "run/run_end.h"
#include "run/run_totals.h"

namespace ek {

// The exit code of an orderly end, from the totals: 5 maximum reached,
// 4 sent, 1 tossed (or unknown-area / security counts), 6 netmail, 7 UNPACK
// unpacked a bundle, else 0. Codes 2, 3 and 5 are kept as given.
int ChooseExitCode(const RunTotals& totals, uint16_t unpackCounter, int code);

// Ends the process through the host (which never returns).
[[noreturn]] inline void EndProcess(Host& host, int code) {
  host.exitProcess(code);
  __builtin_unreachable();
}

}  // namespace ek
