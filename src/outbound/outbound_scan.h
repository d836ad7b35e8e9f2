// Walking the outbound areas for the routing verbs: the directory and the
// file-name stem of a node pattern, the net and node of a found file, and
// the packet scan that takes one waiting file at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/net_address.h"
#include "base/path_text.h"
#include "config/config.h"
#include "platform/host.h"

namespace ek {

// "<path>.%03x": the directory of a zone beside an outbound area's path.
std::string ZoneDirectory(const std::string& areaPath, int16_t zone);

// The area's path when the pattern's zone is the area's zone, otherwise
// "<area path>.%03x" with the pattern's zone.
std::string PatternDirectory(const OutboundArea& area, const NodePattern& pattern);

// "*" for every net, "%04x*" for every node of a net, otherwise "%04x%04x".
std::string PatternStem(const NodePattern& pattern);

// Net and node from the first eight characters of an outbound name
// ("%04x%04x"); false when they are not hexadecimal digits.
bool NetNodeOfName(std::string_view name, int16_t& net, int16_t& node);

// Makes the drive of a path current when the path begins with one.
void EnterDriveOf(Host& host, std::string_view path);

// The files matching `pattern` in `directory`, one at a time: the first that is neither
// passed over nor handled before by this command is handed to `handle`, and
// the directory is listed again, until no such file is left. `handled`
// holds the host paths of every file the command took, kept across its
// patterns and outbound areas, so that a file whose handling failed is
// never taken twice.
using PassOver = std::function<bool(const DirEntry& entry, int16_t net, int16_t node)>;
using HandleFile = std::function<void(const std::string& path, const DirEntry& entry, int16_t net,
                                      int16_t node)>;
void ScanOutboundFiles(Host& host, PathForm form, const std::string& directory, const std::string& pattern,
                       std::set<std::string>& handled, const PassOver& passOver,
                       const HandleFile& handle);

// The current directory of a path's drive made `directory` for the life of
// the object, and put back afterwards: archivers run there on bare names.
class WorkingDirectory {
 public:
  WorkingDirectory(Host& host, std::string_view directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  bool entered() const { return entered_; }

 private:
  Host& host_;
  std::string saved_;
  bool entered_ = false;
};

}  // namespace ek
