// Directory paths resolved earlier, so that the directory part of a path is
// not looked up component by component again for every file stored in it.
//
// An entry maps the text of a directory path (with the directory it was
// taken from) to the host directory found for it. It holds while that
// directory is still there (a component spelt exactly then still is), and
// while every directory
// in which a component was found only by ignoring case shows the stamp it had
// (a later entry of the exact spelling would be preferred there).
#pragma once

#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dir_cache.h"

namespace ek {

class PathCache {
 public:
  // A directory whose stamp the entry depends on.
  struct Check {
    std::string dir;
    DirStamp stamp;
  };

  // The host directory stored for `key` when the entry still holds, with a
  // stat of it just taken in `dirStat`; null otherwise.
  const std::string* find(const std::string& key, struct stat& dirStat);
  void store(const std::string& key, const std::string& resolved, std::vector<Check> checks);
  void clear() { entries_.clear(); }

 private:
  // Entries are dropped all at once beyond this many (a node uses a few
  // hundred directories at most in one run).
  static constexpr size_t kMaxEntries = 4096;
  struct Entry {
    std::string resolved;
    std::vector<Check> checks;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ek
