// Directory texts resolved earlier, as written: the part of a path before its
// last separator, such as "Echo\Area00" of "Echo\Area00\17.Msg", mapped to
// the host directory found for it. A file stored in the same directory as
// many before it is then found without taking its path apart, without
// looking up the directory part again and without finding the directory's
// listing by its path.
//
// An entry is kept only for a directory whose every component was looked up
// in a watched listing (see dir_cache.h), and whose own listing is watched.
// It holds while none of those listings was dropped and the listings its
// components were found in show the generations they had, so it answers
// exactly as looking every component up again would, for changes made by
// any process. What the text means depends on the current drive and
// directory: the owner clears the cache when they change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dir_cache.h"

namespace ek {

class DirTextCache {
 public:
  struct Entry {
    std::string host;                // the host directory
    char drive = 0;                  // the drive the text was taken on
    DirCache::Listing* listing = nullptr;  // the directory's own listing
    struct Check {
      const DirCache::Listing* listing = nullptr;
      uint64_t generation = 0;
    };
    // The listings its components were found in, held in the entry itself
    // (a text of more components is not kept).
    static constexpr size_t kMostChecks = 8;
    std::array<Check, kMostChecks> checks{};
    size_t checkCount = 0;
    uint64_t drops = 0;              // DirCache::drops() when taken
  };

  // The entry for `text` while it holds; null otherwise.
  const Entry* find(std::string_view text, const DirCache& cache);
  void store(std::string_view text, Entry entry);
  void clear() {
    entries_.clear();
    last_ = nullptr;
  }

 private:
  // Entries are dropped all at once beyond this many.
  static constexpr size_t kMaxEntries = 4096;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Map = std::unordered_map<std::string, Entry, TextHash, std::equal_to<>>;
  Map entries_;
  const Map::value_type* last_ = nullptr;  // the entry found last, tried first
};

}  // namespace ek
