/*
 * Keeps a small ring of slots where a watch number of -1 marks a free one; note() overwrites
 * whatever sits at next_, and the other calls free slots by search.
 */
#include "platform/made_names.h"

#include <cstring>

namespace ek {

bool MadeNames::Made::is(int w, std::string_view n) const {
  return wd == w && size == n.size() && std::memcmp(name, n.data(), n.size()) == 0;
}

void MadeNames::note(int wd, std::string_view name) {
  if (wd < 0 || name.size() > kLongest) return;
  Made& m = made_[next_];
  next_ = (next_ + 1) % kKept;
  m.wd = wd;
  m.size = static_cast<uint8_t>(name.size());
  std::memcpy(m.name, name.data(), name.size());
}

bool MadeNames::take(int wd, std::string_view name) {
  for (Made& m : made_) {
    if (m.is(wd, name)) {
      // Frees one slot only, so a name noted twice answers two notices.
      m.wd = -1;
      return true;
    }
  }
  return false;
}

void MadeNames::forget(int wd, std::string_view name) {
  for (Made& m : made_) {
    if (m.is(wd, name)) m.wd = -1;
  }
}

}  // namespace ek
