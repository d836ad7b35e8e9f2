// Reading the arguments of one configuration line, word by word.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ek {

class ArgumentCursor {
 public:
  explicit ArgumentCursor(std::string_view text) : text_(text) {}

  // The next white-space-delimited word; empty when none is left.
  std::string_view word();
  // A decimal number with optional sign after white space; none (and
  // nothing consumed) when no digit follows. Saturates far beyond 32 bits.
  std::optional<long long> number();
  // Whether a digit follows the white space.
  bool digitFollows();
  // After white space: when the text goes on with `option` (compared over
  // the option's own length, case ignored), steps over exactly that many
  // characters and returns true.
  bool optionalWord(std::string_view option);
  // Everything after the white space that follows, trailing blanks removed.
  std::string_view rest();
  // The text from the current position on.
  std::string_view remaining() const { return text_.substr(pos_); }

 private:
  void skipWhite();

  std::string_view text_;
  size_t pos_ = 0;
};

// Numbers stored in 16- or 32-bit settings are clamped to the field's range.
uint16_t ClampU16(long long value);
int16_t ClampS16(long long value);
uint32_t ClampU32(long long value);

}  // namespace ek
