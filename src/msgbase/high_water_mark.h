// The high water mark of the current area, kept in the area's 1.MSG: two
// marks (replyTo and nextReply of its header), of which -h selects one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/log.h"
#include "platform/host.h"

namespace ek {

// Size of the 1.MSG file: the header and 66 bytes of text without a NUL.
constexpr size_t kHighWaterMarkFileSize = 256;

struct HighWaterMark {
  uint16_t mark1 = 0;   // replyTo of 1.MSG as read
  uint16_t mark2 = 0;   // nextReply of 1.MSG as read
  uint16_t value = 0;   // the current mark: the selected one as this run moves it
  bool loaded = false;  // the marks were read for the current area and not yet saved
  int selected = 1;     // 1 or 2, taken from -h when the marks are read
};

// Loads the marks of `directory`'s 1.MSG into `hwm` (both 1 when it cannot
// be read); `selected` (the -h number, 1 or 2) picks the one that is moved.
void LoadHighWaterMark(Host& host, std::string_view directory, int selected, HighWaterMark& hwm);

// Stores the current mark into `directory`'s 1.MSG when it moved since it
// was loaded, the other mark unchanged ("!Unable to create 1.Msg" when it
// cannot be written). Does nothing unless loaded; clears loaded.
void StoreHighWaterMark(Host& host, Log& log, bool opusDate, std::string_view directory,
                        HighWaterMark& hwm);

// The 256 bytes of a 1.MSG holding the two marks, dated `now`.
std::string BuildHighWaterMarkFile(const LocalTime& now, bool opusDate, uint16_t mark1,
                                   uint16_t mark2);

}  // namespace ek
