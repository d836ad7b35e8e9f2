// ASCII letter case, as every name and keyword of the system compares it:
// only A-Z and a-z change; other bytes (also those above 127) stay.
#pragma once

#include <string>
#include <string_view>

namespace ek {

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Same length and the same letters without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// `text` begins with `prefix` without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace ek
