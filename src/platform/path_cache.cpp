#include "platform/path_cache.h"

namespace ek {

const std::string* PathCache::find(const std::string& key, struct stat& dirStat) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  const Entry& e = it->second;
  bool holds = true;
  for (const Check& c : e.checks) {
    struct stat st {};
    if (::stat(c.dir.c_str(), &st) != 0 || !(DirStamp::Of(st) == c.stamp)) {
      holds = false;
      break;
    }
  }
  if (holds && ::stat(e.resolved.c_str(), &dirStat) == 0 && S_ISDIR(dirStat.st_mode))
    return &e.resolved;
  entries_.erase(it);
  return nullptr;
}

void PathCache::store(const std::string& key, const std::string& resolved,
                      std::vector<Check> checks) {
  if (entries_.size() >= kMaxEntries) entries_.clear();
  Entry e;
  e.resolved = resolved;
  e.checks = std::move(checks);
  entries_.insert_or_assign(key, std::move(e));
}

}  // namespace ek
