// The high water mark of the current area, kept in its 1.MSG.
// (Filled in with the message base.)
#pragma once

#include <cstdint>

namespace ek {

struct RunState;

struct HighWaterMark {
  uint16_t value = 0;
  bool loaded = false;
};

void ReadHighWaterMark(RunState& run);
void SaveHighWaterMark(RunState& run);

}  // namespace ek
