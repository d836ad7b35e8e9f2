#include "outbound/unique_packet_name.h"

#include <algorithm>

#include "base/format.h"
#include "run/run_state.h"

namespace ek {

namespace {

// How often a name waits for the clock before it is handed out anyway (a
// clock that stands still or went back), and the longest single wait.
constexpr int kClockWaits = 16;
constexpr int64_t kLongestWaitMs = 10;

int64_t ClockTicks(Host& host) { return host.millisecondsSince1970() * 256 / 1000; }

}  // namespace

std::string UniquePacketName(RunState& run) {
  OutboundState& state = run.outbound;
  int64_t ticks = ClockTicks(run.host);
  const int64_t value =
      state.uniqueNames == 0 ? ticks : std::max(ticks, state.lastUniqueTicks + 1);
  // A name is handed out once the clock has passed it: a run that starts
  // later reads a clock above every name of this one.
  for (int wait = 0; ticks <= value && wait < kClockWaits; ++wait) {
    const int64_t ms = ((value - ticks + 1) * 1000 + 255) / 256;
    run.host.sleepMilliseconds(static_cast<unsigned>(std::min(ms, kLongestWaitMs)));
    ticks = ClockTicks(run.host);
  }
  state.lastUniqueTicks = value;
  ++state.uniqueNames;
  return Format("%08lx.PKT", static_cast<unsigned long>(static_cast<uint32_t>(value)));
}

}  // namespace ek
