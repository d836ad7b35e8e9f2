// Quoting a text for the POSIX shell so that it stays one word whatever it
// holds (blanks, quotes, ";", "$(...)").
#pragma once

#include <string>
#include <string_view>

namespace ek {

// 'text' with every embedded ' written as '\''.
std::string QuoteForShell(std::string_view text);

}  // namespace ek
