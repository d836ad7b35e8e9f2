#include "msgbase/origin_line.h"

#include <cstring>

namespace ek {

size_t FindOriginLine(std::string_view text) {
  if (text.empty()) return std::string_view::npos;
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
  }
  return FindOriginLineInText(text);
}

size_t FindOriginLineInText(std::string_view text) {
  static constexpr std::string_view kOrigin = " * Origin:";
  if (text.size() < kOrigin.size() + 1) return std::string_view::npos;
  // Backwards from star to star: the star stands second in the word, and
  // the word has a line end before it.
  const char* base = text.data();
  size_t last = text.size() - kOrigin.size() + 1;  // highest star position
  while (last >= 2) {
    const void* found = memrchr(base + 2, '*', last - 1);
    if (!found) break;
    const size_t star = static_cast<size_t>(static_cast<const char*>(found) - base);
    const size_t at = star - 1;
    const char before = base[at - 1];
    if ((before == '\r' || before == '\n') && text.compare(at, kOrigin.size(), kOrigin) == 0) return at;
    last = star - 1;
  }
  return std::string_view::npos;
}

}  // namespace ek
