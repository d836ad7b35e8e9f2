// Names this process made lately in watched directories (see dir_cache.h),
// each known to be held by its directory's listing. The notice of such a
// making then changes nothing, and is passed over without looking the name
// up in the listing: storing a file costs one lookup of its name, not two.
//
// A few names are kept, the oldest given up for a new one. A name is
// forgotten once its notice came, and whenever its listing may have lost it
// (the owner says so), so that a kept name is always one the listing holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ek {

class MadeNames {
 public:
  // `name` was added to the listing of watch `wd`.
  void note(int wd, std::string_view name);
  // Whether `name` of watch `wd` is kept; it is forgotten then (its notice
  // came).
  bool take(int wd, std::string_view name);
  // `name` of watch `wd` may have left its listing.
  void forget(int wd, std::string_view name);
  void clear() { made_.fill(Made{}); }

 private:
  static constexpr size_t kKept = 4;
  static constexpr size_t kLongest = 26;  // longer names are not kept
  struct Made {
    int wd = -1;
    uint8_t size = 0;
    char name[kLongest]{};
    bool is(int w, std::string_view n) const;
  };
  std::array<Made, kKept> made_{};
  size_t next_ = 0;  // the slot the next name takes
};

}  // namespace ek
