/*
 * Walks through the argument text of a configuration line, handing out words, numbers and options
 * from one shared position. Each read skips white space first and moves the position past what it
 * took, so calls must follow the order of the arguments. The clamp functions then narrow a number
 * to the width of its setting.
 */
#include "config/config_arguments.h"

#include "base/text_edit.h"

namespace ek {

void ArgumentCursor::skipWhite() {
  while (pos_ < text_.size() && IsWhite(text_[pos_])) ++pos_;
}

std::string_view ArgumentCursor::word() {
  skipWhite();
  size_t start = pos_;
  while (pos_ < text_.size() && !IsWhite(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

bool ArgumentCursor::digitFollows() {
  skipWhite();
  return pos_ < text_.size() && IsDigit(text_[pos_]);
}

std::optional<long long> ArgumentCursor::number() {
  skipWhite();
  size_t p = pos_;
  bool negative = false;
  if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) {
    negative = text_[p] == '-';
    ++p;
  }
  // Without a digit the position stays before the sign, so the text can still be read as a word.
  if (p >= text_.size() || !IsDigit(text_[p])) return std::nullopt;
  constexpr long long kCeiling = 1LL << 40;
  long long value = 0;
  for (; p < text_.size() && IsDigit(text_[p]); ++p) {
    // Digits beyond the ceiling are consumed but not added, which prevents overflow: twenty nines
    // stop at 9999999999999, still large enough for each clamp to give its maximum.
    if (value < kCeiling) value = value * 10 + (text_[p] - '0');
  }
  pos_ = p;
  return negative ? -value : value;
}

bool ArgumentCursor::optionalWord(std::string_view option) {
  skipWhite();
  if (text_.size() - pos_ < option.size()) return false;
  // Compares a prefix, so the option also matches at the start of a longer word, whose remainder
  // is left for the next read.
  if (!EqualsNoCase(text_.substr(pos_, option.size()), option)) return false;
  pos_ += option.size();
  return true;
}

std::string_view ArgumentCursor::rest() {
  skipWhite();
  std::string_view out = text_.substr(pos_);
  while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
  pos_ = text_.size();
  return out;
}

uint16_t ClampU16(long long value) {
  return value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(value);
}

int16_t ClampS16(long long value) {
  return value < -32768 ? -32768 : value > 32767 ? 32767 : static_cast<int16_t>(value);
}

uint32_t ClampU32(long long value) {
  return value < 0 ? 0 : value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

}  // namespace ek
