/*
 * Deletes or empties bundles and packets in the outbound directories that no attach message refers
 * to. CleanOutbound first gathers the attached paths from the netmail headers, then runs one
 * CleanPass over each configured area and its zone directories. The pass lists files by extension
 * pattern, lets through names of a fixed shape and judges them one by one. The attach list has to
 * be gathered before judging starts, because a file not on it counts as left over.
 */
#include "netmail/outbound_clean.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/format.h"
#include "base/path_text.h"
#include "base/text_edit.h"
#include "msgbase/msg_header.h"
#include "run/run_state.h"

namespace ek {

namespace {

// The outbound extensions judged, in this order.
constexpr const char* kPatterns[] = {"SU?", "MO?", "TU?", "WE?", "TH?", "FR?", "SA?", "PKT"};
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Names judged: eight characters, a dot and three.
constexpr size_t kJudgedNameLength = 12;

bool ReadHeader(Host& host, const std::string& path, MsgHeader& header) {
  std::unique_ptr<File> file = host.open(path, OpenMode::Read);
  if (!file) return false;
  uint8_t bytes[kMsgHeaderSize];
  size_t got = 0;
  // A read may return fewer bytes than asked for, so reading goes on until the header is full; a
  // shorter file yields false.
  while (got < kMsgHeaderSize) {
    long n = file->read(bytes + got, kMsgHeaderSize - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  DecodeMsgHeader(bytes, header);
  return true;
}

bool IsArcmailAttach(const MsgHeader& header) {
  constexpr uint16_t kBits = kMsgLocal | kMsgFileAttached;
  return (header.attribute & kBits) == kBits && EqualsNoCase(FieldText(header.from), "ARCmail") &&
         EqualsNoCase(FieldText(header.to), "SysOp");
}

// The zones of the zone directories "<area>.<hex zone>" beside an area's
// directory, each once, in listing order.
std::vector<int> ZoneDirectories(Host& host, const std::string& areaDirectory) {
  std::vector<int> zones;
  for (const DirEntry& entry : host.list(areaDirectory + ".*", kAttrDirectory)) {
    if ((entry.attributes & kAttrDirectory) == 0) continue;
    size_t dot = entry.name.rfind('.');
    if (dot == std::string::npos || dot + 1 == entry.name.size()) continue;
    std::string_view ext = std::string_view(entry.name).substr(dot + 1);
    // At most four hex digits keep the value within 0xFFFF, so the sum below cannot overflow. For
    // "01a" it runs 0, 1, 26.
    if (ext.size() > 4) continue;
    int zone = 0;
    bool hex = true;
    for (char c : ext) {
      int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                       : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (digit < 0) {
        hex = false;
        break;
      }
      zone = zone * 16 + digit;
    }
    if (!hex || std::find(zones.begin(), zones.end(), zone) != zones.end()) continue;
    if (zones.size() >= kMaxZoneDirectories) break;
    zones.push_back(zone);
  }
  return zones;
}

// Settings for one cleaning run. It holds references and a view, so the run state and the attach
// list must outlive it.
struct CleanPass {
  RunState& run;
  const std::vector<std::string>& attached;  // host paths
  std::string_view today;                    // "Mon"
  bool reportOnly;                           // -d
  bool show;                                 // -d, or not quiet

  void say(const char* format, const char* kind, const std::string& path) {
    if (show) run.host.print(Format(format, kind, path.c_str()));
  }

  // Converts the path first because the attach list holds host paths, and ignores case.
  bool isAttached(const std::string& path) {
    const std::string host = run.host.hostPath(path);
    return std::any_of(attached.begin(), attached.end(),
                       [&](const std::string& a) { return EqualsNoCase(a, host); });
  }

  // Expects the name length checked by cleanDirectory, since the extension is cut at offset 9.
  // Size is looked at before attachment, so an empty file of another day goes even when attached,
  // while an empty one of today stays. On a Monday "MO1" matches "Mon" by its first two letters;
  // "PKT" matches no day, so packets are deleted but never truncated.
  void judge(const std::string& directory, const DirEntry& entry) {
    const std::string path = JoinPath(run.log.pathForm, directory, entry.name);
    const std::string_view ext = std::string_view(entry.name).substr(9);
    const char* kind = EqualsNoCase(ext.substr(0, 3), "PKT") ? "Packet" : "ARCmail bundle";
    const bool todays = EqualsNoCase(ext.substr(0, 2), today.substr(0, 2));
    if (entry.size == 0) {
      if (todays) return;
      say("Deleting zero length %s '%s'...\n", kind, path);
      if (!reportOnly) run.host.remove(path);
      return;
    }
    if (isAttached(path)) return;
    if (todays) {
      say("Truncating old %s '%s'...\n", kind, path);
      if (!reportOnly) {
        // Opening with Create empties the file but keeps its name.
        if (std::unique_ptr<File> file = run.host.open(path, OpenMode::Create)) file->close();
      }
      return;
    }
    say("Deleting old %s '%s'...\n", kind, path);
    if (!reportOnly) run.host.remove(path);
  }

  void cleanDirectory(const std::string& directory) {
    for (const char* pattern : kPatterns) {
      const std::string wildcard = JoinPath(run.log.pathForm, directory, std::string("*.") + pattern);
      for (const DirEntry& entry : run.host.list(wildcard, 0)) {
        // The wildcard can also match shorter or longer names; this test drops them and secures
        // the offsets judge relies on.
        if (entry.name.size() == kJudgedNameLength && entry.name[8] == '.') judge(directory, entry);
      }
    }
  }
};

}  // namespace

std::vector<std::string> ReadAttachList(RunState& run) {
  std::vector<std::string> attached;
  const std::string& netmail = run.cfg.netmailDir;
  const PathForm form = run.log.pathForm;
  for (const DirEntry& entry : run.host.list(JoinPath(form, netmail, "*.Msg"), 0)) {
    if (attached.size() >= kMaxAttachNames) break;
    const std::string path = JoinPath(form, netmail, entry.name);
    MsgHeader header;
    if (!ReadHeader(run.host, path, header) || !IsArcmailAttach(header)) continue;
    // The subject of an attach message carries the path of the attached file.
    const std::string subject(FieldText(header.subject));
    attached.push_back(run.host.hostPath(subject));
    if (run.opt.debugLevel != 0) {
      run.host.print(Format("%4d attach '%s' in '%s'\n", static_cast<int>(attached.size()),
                            subject.c_str(), path.c_str()));
    }
  }
  return attached;
}

void CleanOutbound(RunState& run) {
  Host& host = run.host;
  host.print("\nCleaning outbound area(s)...\n");
  const std::string& netmail = run.cfg.netmailDir;
  const std::vector<std::string> attached = ReadAttachList(run);
  host.print(Format("Found %d ARCmail messages in '%s'\n", static_cast<int>(attached.size()),
                    netmail.c_str()));
  // With an empty list isAttached would be false for each file, and the whole outbound would be
  // treated as left over.
  if (attached.empty()) {
    host.print("No ARCmail messages found. Clean operation skipped\n");
    host.print(Format("  in case '%s' is not the active netmail area.\n", netmail.c_str()));
    return;
  }
  const int weekday = run.opt.startTime.weekday;
  const bool debug = run.opt.debugLevel != 0;
  CleanPass pass{run, attached, kDayNames[(weekday >= 0 && weekday < 7) ? weekday : 0], debug,
                 debug || run.log.verbose};
  for (const OutboundArea& area : run.cfg.outbound) {
    const std::vector<int> zones = ZoneDirectories(host, area.directory);
    pass.cleanDirectory(area.directory);
    // Rebuilds the directory name from the number: zone 26 of area "out" becomes "out.01a".
    for (int zone : zones) pass.cleanDirectory(Format("%s.%03x", area.directory.c_str(), zone));
  }
}

}  // namespace ek
