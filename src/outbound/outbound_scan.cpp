/*
 * Finds outbound files by the eight hexadecimal digits their names begin with and hands them one
 * at a time to a caller's function. PatternDirectory and PatternStem turn a node pattern into a
 * directory and a name stem, and NetNodeOfName reads net and node back from a name.
 * WorkingDirectory changes the current directory for as long as it lives.
 */
#include "outbound/outbound_scan.h"

#include "base/format.h"

namespace ek {

namespace {

// The drive letter a path begins with, or 0.
char DriveOf(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    // Clearing bit 0x20 makes the letter upper case: 'c' (0x63) becomes 'C' (0x43).
    return static_cast<char>(path[0] & ~0x20);
  }
  return 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ZoneDirectory(const std::string& areaPath, int16_t zone) {
  return Format("%s.%03x", areaPath.c_str(), static_cast<unsigned>(static_cast<uint16_t>(zone)));
}

std::string PatternDirectory(const OutboundArea& area, const NodePattern& pattern) {
  if (pattern.zone == area.zone) return area.directory;
  return ZoneDirectory(area.directory, pattern.zone);
}

std::string PatternStem(const NodePattern& pattern) {
  if (pattern.net == kAllNumbers) return "*";
  unsigned net = static_cast<uint16_t>(pattern.net);
  if (pattern.node == kAllNumbers) return Format("%04x*", net);
  return Format("%04x%04x", net, static_cast<unsigned>(static_cast<uint16_t>(pattern.node)));
}

bool NetNodeOfName(std::string_view name, int16_t& net, int16_t& node) {
  if (name.size() < 8) return false;
  unsigned value[2] = {0, 0};
  for (size_t i = 0; i < 8; ++i) {
    int digit = HexDigit(name[i]);
    if (digit < 0) return false;
    // Digits 0 to 3 go to the net, 4 to 7 to the node: "00a1000f.OUT" gives 161 and 15.
    value[i / 4] = value[i / 4] * 16 + static_cast<unsigned>(digit);
  }
  net = static_cast<int16_t>(value[0]);
  node = static_cast<int16_t>(value[1]);
  return true;
}

void EnterDriveOf(Host& host, std::string_view path) {
  if (char drive = DriveOf(path)) host.setCurrentDrive(drive);
}

void ScanOutboundFiles(Host& host, PathForm form, const std::string& directory, const std::string& pattern,
                       std::set<std::string>& handled, const PassOver& passOver,
                       const HandleFile& handle) {
  // The directory is listed afresh after each file handled, as the handler may have changed it; a
  // pass that takes nothing ends the scan.
  for (;;) {
    bool took = false;
    for (const DirEntry& entry : host.list(JoinPath(form, directory, pattern))) {
      int16_t net = 0;
      int16_t node = 0;
      if (!NetNodeOfName(entry.name, net, node)) continue;
      std::string path = JoinPath(form, directory, entry.name);
      std::string key = host.hostPath(path);
      if (handled.count(key) != 0 || passOver(entry, net, node)) continue;
      // Entered before the handler runs, so a file that it leaves in place is not taken again and
      // the loop ends.
      handled.insert(std::move(key));
      handle(path, entry, net, node);
      took = true;
      break;
    }
    if (!took) return;
  }
}

WorkingDirectory::WorkingDirectory(Host& host, std::string_view directory) : host_(host) {
  saved_ = host.currentDirectory(DriveOf(directory));
  std::string dir(directory);
  // Trailing separators go, but a root keeps its own: "C:\Out\" becomes "C:\Out", while "C:\" and
  // "\" stay.
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':') {
    dir.pop_back();
  }
  entered_ = !saved_.empty() && host.changeDirectory(dir);
}

WorkingDirectory::~WorkingDirectory() {
  if (entered_) host_.changeDirectory(saved_);
}

}  // namespace ek
