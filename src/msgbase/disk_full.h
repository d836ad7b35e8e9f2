// The disk-full stop: exit code 3, no report.
#pragma once

namespace ek {

struct RunState;

[[noreturn]] void DiskFullExit(RunState& run);

}  // namespace ek
