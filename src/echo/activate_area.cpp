// Making an area the current area.
#include <algorithm>
#include <vector>

#include "run/area_records.h"
#include "config/area_link_flags.h"
#include "echo/activate_area.h"
#include "config/areas_line.h"
#include "config/address_list.h"
#include "log/log.h"
#include "run/run_state.h"
#include "base/tag_crc.h"
#include "base/text_edit.h"
#include "echo/scan.h"
#include "dupes/dupe_database.h"
#include "msgbase/high_water_mark.h"
#include "msgbase/message_dir.h"

namespace ek {

namespace {

// First entry at or after `from` with the checksum, or -1.
int FindTagCrc(AreaState& areas, uint16_t crc, size_t from) {
  std::vector<uint16_t>& crcs = areas.tagCrcs;
  if (crcs.size() != areas.table.size()) {
    crcs.clear();
    for (const AreaEntry& entry : areas.table) crcs.push_back(entry.tagCrc);
  }
  if (from >= crcs.size()) return -1;
  const auto found = std::find(crcs.begin() + static_cast<std::ptrdiff_t>(from), crcs.end(), crc);
  return found == crcs.end() ? -1 : static_cast<int>(found - crcs.begin());
}

// The area cannot be used: messages for it go to the last bad_msgs
// directory.
int NotUsable(RunState& run) {
  CurrentArea& current = run.areas.current;
  current.index = -1;
  current.directory = run.cfg.lastBadMsgs;
  current.passthrough = false;
  current.links.clear();
  return 1;
}

bool ReadFields(RunState& run, int entry, AreaLineFields& fields) {
  std::string line;
  if (!run.areas.file ||
      !ReadAreaLineAt(*run.areas.file, run.areas.table[static_cast<size_t>(entry)].position, line)) {
    return false;
  }
  ReplaceChar(line, '\t', ' ');
  if (!ParseAreaLine(ToUpper(line), fields)) return false;
  // A directory that texts show as written keeps the areas file's spelling.
  AreaLineFields written;
  if (ParseAreaLine(line, written) && ShownAsWritten(run.log.pathForm, written.directory)) {
    fields.directory = std::move(written.directory);
  }
  return true;
}

// The entry's line, read and parsed at its first use in the run.
const AreaLineFields* CachedFields(RunState& run, int entry) {
  AreaEntry& area = run.areas.table[static_cast<size_t>(entry)];
  if (area.lineState == AreaEntry::LineState::kUnread) {
    bool read = ReadFields(run, entry, area.line);
    area.lineState = read ? AreaEntry::LineState::kRead : AreaEntry::LineState::kUnusable;
    if (read) {
      area.links = ParseAddressList(run.cfg, area.line.links);
      for (NetAddress& link : area.links) link.point = 0;
    }
  }
  return area.lineState == AreaEntry::LineState::kRead ? &area.line : nullptr;
}

// Whether the directory exists, checked once per run.
bool DirectoryExists(RunState& run, AreaEntry& area) {
  if (area.directory == AreaEntry::DirectoryState::kUnchecked) {
    area.directory = run.host.isDirectory(area.line.directory) ? AreaEntry::DirectoryState::kExists
                                                              : AreaEntry::DirectoryState::kMissing;
  }
  return area.directory == AreaEntry::DirectoryState::kExists;
}

// In a toss-and-scan run, exports the area's new local messages before
// anything is tossed into it. The scan reads into a buffer of its own, so
// the message being tossed stays as it is.
void ScanBeforeToss(RunState& run, uint16_t nextMessage) {
  uint16_t last = static_cast<uint16_t>(nextMessage - 1);
  if (run.opt.runMode != kModeTossScan || last <= run.hwm.value) return;
  run.host.clearToEndOfLine();
  ShowScanRange(run);
  ScanArea(run, run.areas.current.tag);
}

}  // namespace

int ActivateArea(RunState& run, std::string_view tag, int index) {
  AreaState& areas = run.areas;
  CurrentArea& current = areas.current;

  LeaveDupeArea(run);
  // Before the current directory can change, so that the mark of the area
  // that was current always goes back to that area's directory.
  LeaveHighWaterMark(run);

  const bool byTag = index < 0;
  const std::string_view wanted = tag.substr(0, std::min(tag.size(), kMaxAreaWordLength));
  const uint16_t crc = TagCrc16(wanted);
  int entry = byTag ? FindTagCrc(areas, crc, 0)
                    : (static_cast<size_t>(index) < areas.table.size() ? index : -1);

  // Under a checksum shared by several tags the line is checked before
  // anything else, so an earlier area with the same checksum never stands
  // in for the wanted one.
  const AreaLineFields* read = nullptr;
  for (;;) {
    if (entry < 0) return NotUsable(run);
    read = CachedFields(run, entry);
    if (!byTag) {
      if (!read) return NotUsable(run);
      break;
    }
    // The line's tag is in capitals, as a packet's tag mostly is too.
    if (read && (read->tag == wanted || EqualsNoCase(read->tag, wanted))) break;
    if (read) {
      LogMessage(run.log, Format("!Warning: Duplicate crc16 detected for areas '%s' and '%s'",
                             std::string(wanted).c_str(), read->tag.c_str()));
    }
    entry = FindTagCrc(areas, crc, static_cast<size_t>(entry) + 1);
  }
  const AreaLineFields& fields = *read;
  AreaEntry& area = areas.table[static_cast<size_t>(entry)];

  current.tag = fields.tag;
  if (fields.passthrough && run.opt.runMode == kModeScan && run.cfg.scanNonPassthroughOnly) {
    return NotUsable(run);
  }
  if ((!fields.passthrough && !DirectoryExists(run, area)) ||
      (fields.passthrough && run.opt.runMode == kModeToss)) {
    LogMessage(run.log, Format("Warning: Path '%s' does not exist!\n",
                               ShownPath(run.log.pathForm, fields.directory).c_str()));
    return NotUsable(run);
  }

  current.index = entry;
  current.directory = fields.directory;
  current.passthrough = fields.passthrough;
  current.links = area.links;
  if (run.opt.runMode != kModeToss) {
    MakeLinkFlags(run.cfg, current.links, current.linkFlags);
  } else if (current.linkFlags.size() < current.links.size()) {
    current.linkFlags.resize(current.links.size(), 0);
  }

  // Found by tag, the line's tag is the wanted one but for letter case,
  // which the checksum does not see.
  SelectDupeArea(run, current.tag, byTag ? crc : TagCrc16(current.tag));
  ReadHighWaterMark(run);

  if (area.nextMessage == 0 || run.cfg.conferenceMerge) {
    uint16_t next = NextMessageNumber(run.host, current.directory);
    area.nextMessage = next == 1 ? 2 : next;  // 1.MSG holds the high water mark
  }
  ScanBeforeToss(run, area.nextMessage);
  return 0;
}

}  // namespace ek
