// In-place text edits shared by the readers, with their exact edge rules.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace ek {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the first character that is not a blank or tab.
size_t SkipBlanks(std::string_view text, size_t from = 0);
// Position of the first character that is not white space.
size_t SkipWhite(std::string_view text, size_t from = 0);
// Position of the first white-space character at or after `from`.
size_t WordEnd(std::string_view text, size_t from = 0);
// Removes trailing blanks (the blank character only).
std::string& TrimTrailingBlanks(std::string& text);
// Removes trailing blanks, then one trailing backslash.
std::string& TrimPath(std::string& text);
// C:\FIDO\netmail -> C:\Fido\Netmail; areas.bbs -> Areas.Bbs.
std::string& CapitalisePath(std::string& text);
std::string& ReplaceChar(std::string& text, char from, char to);
// The number of leading characters the two texts share.
size_t CommonPrefixLength(std::string_view a, std::string_view b);
// The first word of the text with TrimPath applied, letter case as written.
std::string FirstPathWord(std::string_view text);
// FirstPathWord, capitalised (CapitalisePath).
std::string ReadPathArgument(std::string_view text);

// Upper and lower case of ASCII letters only.

}  // namespace ek
