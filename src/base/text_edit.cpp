/*
 * Scans and edits short texts for parsers. The scanning functions take a view and a start position
 * and return a position, while the editing ones change the caller's string and return a reference
 * to it, so calls can be chained. FirstPathWord and ReadPathArgument join both kinds: they cut out
 * one word and normalise that copy.
 */
#include "base/text_edit.h"

#include <algorithm>
#include <cstring>

namespace ek {

namespace {


}  // namespace

size_t SkipBlanks(std::string_view text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from < text.size() ? from : text.size();
}

size_t SkipWhite(std::string_view text, size_t from) {
  while (from < text.size() && IsWhite(text[from])) ++from;
  return from;
}

size_t WordEnd(std::string_view text, size_t from) {
  while (from < text.size() && !IsWhite(text[from])) ++from;
  return from;
}

std::string& TrimTrailingBlanks(std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  text.resize(end);
  return text;
}

std::string& TrimPath(std::string& text) {
  TrimTrailingBlanks(text);
  // Blanks go first, so that a backslash standing before them is found. One backslash goes per
  // call.
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

std::string& CapitalisePath(std::string& text) {
  if (text.empty()) return text;
  text[0] = AsciiUpper(text[0]);
  // A separator raises the character after it, which is then passed over
  // (so a separator right behind a separator does not act).
  for (size_t i = 1; i < text.size(); ++i) {
    // In "C:\FIDO" the backslash at 2 raises the F at 3 and the scan resumes at 4, lowering "IDO".
    if (text[i] == '.' || text[i] == '\\') {
      if (i + 1 < text.size()) text[i + 1] = AsciiUpper(text[i + 1]);
      ++i;
    } else {
      text[i] = AsciiLower(text[i]);
    }
  }
  return text;
}

std::string& ReplaceChar(std::string& text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

std::string FirstPathWord(std::string_view text) {
  size_t start = SkipWhite(text);
  std::string word(text.substr(start, WordEnd(text, start) - start));
  TrimPath(word);
  return word;
}

std::string ReadPathArgument(std::string_view text) {
  std::string word = FirstPathWord(text);
  CapitalisePath(word);
  return word;
}


size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  // Block by block while the blocks agree, then character by character.
  constexpr size_t kBlock = 64;
  const size_t n = std::min(a.size(), b.size());
  // With 130 shared characters the block loop stops at 128 and the character loop adds the last
  // two.
  size_t at = 0;
  while (n - at >= kBlock && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) at += kBlock;
  while (at < n && a[at] == b[at]) ++at;
  return at;
}

}  // namespace ek
