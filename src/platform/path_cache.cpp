/*
 * Answers a directory lookup from an earlier result once its checks pass; an entry that fails them
 * is erased on the spot, and store() puts a fresh one under the key.
 */
#include "platform/path_cache.h"

namespace ek {

const PathCache::Entry* PathCache::find(const std::string& key, DirCache& cache, struct stat& dirStat,
                                   bool& statted) {
  statted = false;
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  const Entry& e = it->second;
  bool holds = true;
  for (const Check& c : e.checks) {
    if (!cache.unchanged(c.dir, c.version)) {
      holds = false;
      break;
    }
  }
  // The versions alone do not cover every component here, so one stat must confirm the directory.
  if (holds && !e.complete) {
    statted = ::stat(e.resolved.c_str(), &dirStat) == 0;
    holds = statted && S_ISDIR(dirStat.st_mode);
  }
  if (holds) return &e;
  entries_.erase(it);
  statted = false;
  return nullptr;
}

const PathCache::Entry& PathCache::store(const std::string& key, const std::string& resolved,
                                        std::vector<Check> checks, bool complete) {
  // Ends every pointer and reference handed out earlier.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  Entry e;
  e.resolved = resolved;
  e.checks = std::move(checks);
  e.complete = complete;
  return entries_.insert_or_assign(key, std::move(e)).first->second;
}

}  // namespace ek
