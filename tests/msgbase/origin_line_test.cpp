/*
 * Checks the search for the last " * Origin:" in a message text that directly follows a CR or LF.
 * The search ends at the first NUL, and text at the very start has no line end before it, so it
 * does not count.
 */
#include "msgbase/origin_line.h"

#include <gtest/gtest.h>

#include <string>

namespace ek {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The result is the offset of the blank before the star, not of the line end: in "Hello\r *
// Origin:" the CR is at 5 and the result is 6.
TEST(FindOriginLine, FindsTheLastOriginThatStartsALine) {
  struct Case {
    const char* name;
    std::string text;
    size_t want;
  };
  const Case cases[] = {
      {"after CR", "Hello\r * Origin: Home (1:2/3)\r", 6},
      {"after LF", "Hello\n * Origin: Home (1:2/3)\n", 6},
      {"last of two", "a\r * Origin: one\r * Origin: two\r", 17},
      {"last one inside a line is skipped", "a\r * Origin: one\rx * Origin: two\r", 2},
      {"only inside a line", "quoted * Origin: x\r", kNone},
      {"first line is not found", " * Origin: Home (1:2/3)\r", kNone},
      {"first line, later one found", " * Origin: a\r * Origin: b\r", 13},
      {"none", "Just text\r", kNone},
      {"empty", "", kNone},
      {"text ends at its NUL", std::string("a\r", 2) + '\0' + " * Origin: x\r", kNone},
      {"needs the blank before the star", "a\r* Origin: x\r", kNone},
      {"ends with the word", "a\r * Origin:", 2},
      {"cut short at the end", "a\r * Origin", kNone},
      {"stars after it start no origin", "a\r * Origin: x\r** *\r * Orig *", 2},
      {"right after the first character", "\r * Origin: x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindOriginLine(c.text), c.want);
  }
}

}  // namespace
}  // namespace ek
