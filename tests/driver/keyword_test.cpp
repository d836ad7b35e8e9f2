/*
 * Checks KeywordLookup, which returns the index of the first table word that begins the text, or
 * -1. Table order decides between words that share a beginning, and the count limits how far the
 * search goes.
 */
#include "driver/keyword.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ek {
namespace {

// The long word must stand before "netmail", which is also a prefix of it; in the other order
// index 0 could never be returned.
constexpr std::string_view kWords[] = {"netmail_private_echomail", "aka", "netmail", "pack",
                                       "password"};
constexpr int kCount = 5;

TEST(KeywordLookup, FirstWordThatPrefixesTheTextWins) {
  struct Case {
    std::string_view text;
    int index;
  } cases[] = {
      {"netmail_private_echomail", 0},
      {"netmail c:\\net", 2},
      {"NETMAIL c:\\net", 2},      // case ignored
      {"akaxyz", 1},               // no check for the end of the word
      {"aka 2:250/1", 1},
      {"password 1:2/3 secret", 4},
      {"packer", 3},
      {"ak", -1},                  // text shorter than every word
      {"", -1},
      {"sysop", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeywordLookup(c.text, kWords, kCount), c.index) << c.text;
  }
}

TEST(KeywordLookup, SearchesOnlyTheGivenNumberOfWords) {
  // A count of 2 covers indexes 0 and 1, so "netmail" at index 2 is out of reach.
  EXPECT_EQ(KeywordLookup("netmail x", kWords, 2), -1);
  EXPECT_EQ(KeywordLookup("aka", kWords, 0), -1);
}

}  // namespace
}  // namespace ek
