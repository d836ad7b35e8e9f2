// Directory paths resolved earlier, so that the directory part of a path is
// not looked up component by component again for every file stored in it.
//
// An entry maps the text of a directory path (with the directory it was
// taken from) to the host directory found for it. It holds while every
// directory a component was looked up in shows the version it had (see
// dir_cache.h). A component found by an exact probe in a directory without a
// watched listing leaves no version; such an entry also asks that the
// directory is still there (a component spelt exactly then still is).
#pragma once

#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dir_cache.h"

namespace ek {

class PathCache {
 public:
  // A directory whose version the entry depends on.
  struct Check {
    std::string dir;
    DirVersion version;
  };

  struct Entry {
    std::string resolved;  // the host directory
    std::vector<Check> checks;
    bool complete = false;  // the checks cover every component
  };

  // The entry stored for `key` when it still holds; null otherwise.
  // `statted` tells whether `dirStat` was filled with a stat of its
  // directory just taken.
  const Entry* find(const std::string& key, DirCache& cache, struct stat& dirStat, bool& statted);
  const Entry& store(const std::string& key, const std::string& resolved, std::vector<Check> checks,
                     bool complete);
  void clear() { entries_.clear(); }

 private:
  // Entries are dropped all at once beyond this many (a node uses a few
  // hundred directories at most in one run).
  static constexpr size_t kMaxEntries = 4096;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ek
