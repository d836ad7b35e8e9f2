/*
 * Tries the words in order, so where one begins another, the longer has to stand first to be
 * found.
 */
#include "base/keyword.h"

#include "base/text_edit.h"

namespace ek {

int KeywordLookup(std::string_view text, const std::string_view* words, int count) {
  for (int i = 0; i < count; ++i) {
    std::string_view word = words[i];
    if (word.size() <= text.size() && EqualsNoCase(text.substr(0, word.size()), word)) return i;
  }
  return -1;
}

}  // namespace ek
