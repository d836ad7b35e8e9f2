// DOS name rules on a host with long, case-sensitive names: path texts with
// drive letters and "\" or "/", ASCII letters compared without case, and
// wildcard matching of names.
#pragma once

#include "base/ascii.h"

#include <string>
#include <string_view>
#include <vector>

namespace ek {

// A path text taken apart.
struct DosPath {
  enum class Anchor {
    Relative,   // "a\b" or "X:a\b": from the current directory of the drive
    DriveRoot,  // "\a\b" or "X:\a\b": from the root of the drive
    HostRoot,   // "/a/b" without a drive letter: a plain host path
  };
  char drive = 0;  // 'A'..'Z' when the text names a drive, else 0
  Anchor anchor = Anchor::Relative;
  std::vector<std::string_view> parts;  // components of the text; "." and ".." kept as given
};

// The parts view the text, which must outlive them. The second form fills
// `out`, reusing its room.
DosPath ParseDosPath(std::string_view text);
void ParseDosPath(std::string_view text, DosPath& out);

// The place of the last "\\" or "/" of a path text, or npos.
inline size_t LastSeparator(std::string_view text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '\\' || text[i] == '/') return i;
  }
  return std::string_view::npos;
}

// Case-insensitive order, ties broken by bytes, for a stable listing order.
bool NameLess(std::string_view a, std::string_view b);
bool HasAsciiLetter(std::string_view text);

// Whether a host file name can be given in a DOS path text and name that
// same entry: no "\\" (a separator there) and no control character.
bool HasDosForm(std::string_view name);

// DOS wildcard match of a file name. Name and pattern are split at their last
// "." into name and extension (no "." means an empty extension); each half
// matches on its own: "*" any run of characters, "?" one character (or none
// at the end of the half, as on DOS), letters without regard to case. So
// "*.*" matches every name and "*" only names without an extension.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace ek
