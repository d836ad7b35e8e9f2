// The area table, the destination table and the current area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/net_address.h"
#include "config/areas_line.h"
#include "platform/host.h"

namespace ek {

constexpr size_t kMaxAreas = 512;
// The destination table holds at most this many nodes; one more ends the run.
constexpr size_t kMaxDestinations = 511;
constexpr size_t kMaxAreaLinks = 256;
// Characters of an areas-file line; the rest of a longer line is ignored.
constexpr size_t kMaxAreaLineLength = 1022;
// Tags and directories are cut to this many characters.
constexpr size_t kMaxAreaWordLength = 127;
constexpr size_t kMaxOriginTextLength = 60;

// Kind bits of a LinkFlags word (low byte); the high byte holds the index of
// the matching zonegate line or tiny_seenby entry.
enum : uint16_t {
  kLinkOrdinary = 0x02,
  kLinkZoneGate = 0x04,
  kLinkTinySeenBy = 0x08,
  kLinkHasSeen = 0x10,  // set and cleared per message by the export
  kLinkPointNet = 0x20,
};

struct AreaEntry {
  uint16_t tagCrc = 0;       // TagCrc16 of the tag
  uint16_t nextMessage = 0;  // 0 until the area is first activated
  uint32_t position = 0;     // of the area's line in the areas file
  uint16_t tossed = 0;
  uint16_t dupes = 0;
  uint16_t sent = 0;
  bool listedInTossLog = false;

  // Kept from the first activation in this run, so that switching back to
  // the area reads and checks nothing again.
  enum class LineState : uint8_t { kUnread, kRead, kUnusable };
  LineState lineState = LineState::kUnread;
  AreaLineFields line;  // upper case, as activation reads it
  NodeList links;       // parsed from line.links, points cleared
  enum class DirectoryState : uint8_t { kUnchecked, kExists, kMissing };
  DirectoryState directory = DirectoryState::kUnchecked;
  // Where the area's duplicate record was found last (0xFFFF: not yet).
  uint16_t dupeSlot = 0xFFFF;
};

struct CurrentArea {
  // Entry in the area table; -1 when no area is current (the last
  // activation failed).
  int index = -1;
  std::string tag;        // upper case, at most 127 characters
  std::string directory;  // upper case, no trailing blanks or backslash;
                          // the last bad_msgs directory after a failure
  bool passthrough = false;
  // At most 256 links; links.size() is their count (no end entry is kept).
  NodeList links;
  // One word per link (linkFlags.size() >= links.size()). Toss-only runs
  // leave the words as they were.
  std::vector<uint16_t> linkFlags;
};

struct AreaState {
  std::unique_ptr<File> file;  // the areas file, open for the run
  std::string originText;      // at most 60 characters
  std::vector<AreaEntry> table;        // at most 512, in file order
  // The tagCrc of each entry side by side, in table order, made by the first
  // lookup by tag (echo/activate_area): a lookup reads a few cache lines, not
  // one per entry. Cleared with the table.
  std::vector<uint16_t> tagCrcs;
  NodeList destinations;               // at most 511, first appearance order
  std::vector<uint8_t> destinationMask;  // one byte per destination
  CurrentArea current;
};

}  // namespace ek
