/*
 * Takes DOS path texts apart and compares, orders and matches names byte by byte. Paths become
 * views into the caller's text, with nothing copied or looked up on disk. Wildcard matching splits
 * pattern and name in the same way, then matches the two halves independently.
 */
#include "platform/dos_name.h"

namespace ek {

void ParseDosPath(std::string_view text, DosPath& p) {
  p.drive = 0;
  p.anchor = DosPath::Anchor::Relative;
  p.parts.clear();
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    // Clearing bit 0x20 makes the letter a capital: 'c' (0x63) becomes 'C' (0x43).
    p.drive = static_cast<char>(text[0] & ~0x20);
    text.remove_prefix(2);
  }
  if (!text.empty() && (text[0] == '\\' || text[0] == '/')) {
    // The drive decides what a leading "/" means: "/a" is a host path, while "C:/a" and "\a" start
    // at a drive's root.
    p.anchor = (text[0] == '/' && p.drive == 0) ? DosPath::Anchor::HostRoot
                                                : DosPath::Anchor::DriveRoot;
  }
  size_t start = 0;
  // Runs one step past the end so that the last component is closed too. Empty components are
  // dropped: "a\\b\" gives "a" and "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      if (i > start) p.parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

DosPath ParseDosPath(std::string_view text) {
  DosPath p;
  ParseDosPath(text, p);
  return p;
}

bool NameLess(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
    unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names differing only in case still need a fixed order; by bytes "A" sorts before "a".
  return a < b;
}

bool HasAsciiLetter(std::string_view text) {
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

bool HasDosForm(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

namespace {

bool HalfMatch(std::string_view p, std::string_view s) {
  size_t pi = 0, si = 0;
  size_t starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && (p[pi] == '?' || AsciiLower(p[pi]) == AsciiLower(s[si]))) {
      ++pi;
      ++si;
    } else if (starP != std::string_view::npos) {
      // Only the latest "*" is retried, taking one more character each time. For "*ab" on "aab",
      // "b" fails at the second "a", so the star takes the first "a" and the rest matches.
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) ++pi;
  return pi == p.size();
}

void SplitName(std::string_view n, std::string_view& base, std::string_view& ext) {
  size_t dot = n.rfind('.');
  if (dot == std::string_view::npos) {
    base = n;
    ext = {};
  } else {
    base = n.substr(0, dot);
    ext = n.substr(dot + 1);
  }
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  SplitName(pattern, pb, pe);
  SplitName(name, nb, ne);
  return HalfMatch(pb, nb) && HalfMatch(pe, ne);
}

}  // namespace ek
