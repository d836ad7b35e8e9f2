// The high water mark of the current area, kept in the area's 1.MSG: two
// marks (replyTo and nextReply of its header), of which -h selects one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// The marks of the areas that were current earlier in the run, so that an
// area coming back reads nothing from disk. A mark that moved while its area
// was current waits here until the run writes the marks out (at the end of
// each packet and folder, of the run, and on the stops); a 1.MSG that does
// not exist yet is made at once, since making it may need room on the disk
// that may be gone later. Kept per directory: areas sharing a directory
// share its 1.MSG.
struct KeptHighWaterMark {
  std::string directory;   // as the area line names it, for writing
  uint16_t mark1 = 1;      // the marks as 1.MSG holds them once written
  uint16_t mark2 = 1;
  bool known = false;      // the marks were read in this run
  bool onDisk = false;     // 1.MSG was read, or written in this run
  bool unwritten = false;  // a moved mark is still to be written
};

struct KeptHighWaterMarks {
  std::vector<KeptHighWaterMark> marks;                     // first visit first
  std::unordered_map<std::string, size_t> byHostDirectory;  // into marks
  std::vector<int> ofArea;  // by area table index: into marks, -1 not yet visited
  bool writeThrough = false;  // every moved mark written when its area leaves
};

// Loads the marks of `directory`'s 1.MSG into `hwm` (both 1 when it cannot
// be read); `selected` (the -h number, 1 or 2) picks the one that is moved.
// True when the file was read.
bool LoadHighWaterMark(Host& host, std::string_view directory, int selected, HighWaterMark& hwm);

// Makes `hwm` the marks kept in `kept`, as loading its 1.MSG would.
void RestoreHighWaterMark(const KeptHighWaterMark& kept, int selected, HighWaterMark& hwm);

// The area of `hwm` stops being current: its marks go into `kept`; a moved
// mark is left to write (true) unless the mark did not move. Does nothing
// unless loaded; clears loaded.
bool KeepHighWaterMark(HighWaterMark& hwm, KeptHighWaterMark& kept);

// Writes the 1.MSG of `kept` with its marks ("!Unable to create 1.Msg" when
// it cannot be written); clears unwritten.
void WriteKeptHighWaterMark(Host& host, Log& log, bool opusDate, KeptHighWaterMark& kept);

// Stores the current mark into `directory`'s 1.MSG when it moved since it
// was loaded, the other mark unchanged ("!Unable to create 1.Msg" when it
// cannot be written). Does nothing unless loaded; clears loaded.
void StoreHighWaterMark(Host& host, Log& log, bool opusDate, std::string_view directory,
                        HighWaterMark& hwm);

// The 256 bytes of a 1.MSG holding the two marks, dated `now`.
std::string BuildHighWaterMarkFile(const LocalTime& now, bool opusDate, uint16_t mark1,
                                   uint16_t mark2);

}  // namespace ek
