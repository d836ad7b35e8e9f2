#include "msgbase/origin_line.h"

#include <cstring>

namespace ek {

size_t FindOriginLine(std::string_view text) {
  static constexpr std::string_view kOrigin = " * Origin:";
  if (text.empty()) return std::string_view::npos;
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
  }
  size_t at = text.rfind(kOrigin);
  while (at != std::string_view::npos && at > 0) {
    char before = text[at - 1];
    if (before == '\r' || before == '\n') return at;
    at = text.rfind(kOrigin, at - 1);
  }
  return std::string_view::npos;
}

}  // namespace ek
