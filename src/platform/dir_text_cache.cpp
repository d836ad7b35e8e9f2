/*
 * A text is answered from its entry only while the listings recorded with it are unchanged; a
 * stale entry is erased during the lookup.
 */
#include "platform/dir_text_cache.h"

namespace ek {

const DirTextCache::Entry* DirTextCache::find(std::string_view text, const DirCache& cache) {
  const Map::value_type* hit = last_;
  if (!hit || hit->first != text) {
    auto it = entries_.find(text);
    if (it == entries_.end()) return nullptr;
    hit = &*it;
  }
  const Entry& e = hit->second;
  // Compared first, so that the listing pointers are followed only when no listing was dropped.
  bool holds = e.drops == cache.drops();
  for (size_t i = 0; holds && i < e.checkCount; ++i)
    holds = e.checks[i].listing->generation == e.checks[i].generation;
  if (!holds) {
    last_ = nullptr;
    entries_.erase(entries_.find(hit->first));
    return nullptr;
  }
  last_ = hit;
  return &e;
}

void DirTextCache::store(std::string_view text, Entry entry) {
  if (entries_.size() >= kMaxEntries) clear();
  last_ = nullptr;
  entries_.insert_or_assign(std::string(text), std::move(entry));
}

}  // namespace ek
