// The keyword matcher of the configuration readers.
#pragma once

#include <string_view>

namespace ek {

// Index of the first of the first `count` words that is a prefix of the
// text (case ignored), or -1.
int KeywordLookup(std::string_view text, const std::string_view* words, int count);

}  // namespace ek
