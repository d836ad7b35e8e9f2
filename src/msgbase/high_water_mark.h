// The high water mark of the current area, kept in the area's 1.MSG: two
// marks (replyTo and nextReply of its header), of which -h selects one.
#pragma once

#include <cstdint>
#include <string>

namespace ek {

struct RunState;

// Size of the 1.MSG file: the header and 66 bytes of text without a NUL.
constexpr size_t kHighWaterMarkFileSize = 256;

struct HighWaterMark {
  uint16_t mark1 = 0;   // replyTo of 1.MSG as read
  uint16_t mark2 = 0;   // nextReply of 1.MSG as read
  uint16_t value = 0;   // the current mark: the selected one as this run moves it
  bool loaded = false;  // the marks were read for the current area and not yet saved
  int selected = 1;     // 1 or 2, taken from -h when the marks are read
};

// Loads the marks of the current area's 1.MSG (both 1 when it cannot be
// read). Does nothing when the current area has no directory or the run is
// TOSS without SCAN.
void ReadHighWaterMark(RunState& run);

// Stores the current mark into 1.MSG when it moved since it was read, the
// other mark unchanged. Same exclusions; does nothing unless loaded.
void SaveHighWaterMark(RunState& run);

// The 256 bytes of a 1.MSG holding the two marks, dated now.
std::string BuildHighWaterMarkFile(RunState& run, uint16_t mark1, uint16_t mark2);

}  // namespace ek
