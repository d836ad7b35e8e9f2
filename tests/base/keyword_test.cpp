/*
 * Checks a lookup that returns the index of the first word which the text begins with, or -1. It
 * runs first on a small word list, then on the configuration table, which is searched in two
 * ranges: the main words and the routing verbs behind them. Because the first match wins, the
 * order of the words is part of what is tested.
 */
#include "base/keyword.h"

#include <gtest/gtest.h>

#include <string_view>

#include "config/keyword_table.h"

namespace ek {
namespace {

// The longer word must stand before its own prefix: with "netmail" first,
// "netmail_private_echomail" would stop there.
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
  // Only indexes 0 and 1 are searched, so "netmail" at index 2 is not reached.
  EXPECT_EQ(KeywordLookup("netmail x", kWords, 2), -1);
  EXPECT_EQ(KeywordLookup("aka", kWords, 0), -1);
}

TEST(KeywordLookup, ConfigurationTable) {
  struct Case {
    std::string_view text;
    int index;
  } cases[] = {
      {"netmail_private_echomail", kKwNetmailPrivateEchomail},
      {"netmail c:\\fd\\netmail", kKwNetmail},
      {"akaxyz", kKwAka},
      {"no_net_toss", kKwNoNetToss},
      {"dupes 5000", kKwDupes},
      {"dupe_history_file x", kKwDupeHistoryFile},
      {"routethru 1:2/3", kKwRoutethru},
      {"hostroute", kKwHostroute},
      {"change", kKwChange},
      {"send crash", -1},  // routing verbs lie behind the main configuration's words
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeywordLookup(c.text, kConfigKeywords, kMainConfigKeywordCount), c.index) << c.text;
  }
  // The result counts from the start of the range passed in, so kFirstRoutingVerb is taken off the
  // table index. Searched from the table's start, this text would stop at the main word "netmail".
  EXPECT_EQ(KeywordLookup("netmail_scan", kConfigKeywords + kFirstRoutingVerb, kRoutingVerbCount),
            kKwNetmailScan - kFirstRoutingVerb);
  EXPECT_EQ(KeywordLookup("route 1:2/3", kConfigKeywords + kFirstRoutingVerb, kRoutingVerbCount),
            kKwRoute - kFirstRoutingVerb);
}

TEST(KeywordLookup, NoConfigurationWordIsHiddenByAnEarlierPrefix) {
  // Each word must find itself, within the main configuration's words and
  // within the routing verbs.
  for (int i = 0; i < kMainConfigKeywordCount; ++i) {
    // A smaller result means an earlier word is a prefix of this one and makes it unreachable.
    EXPECT_EQ(KeywordLookup(kConfigKeywords[i], kConfigKeywords, kMainConfigKeywordCount), i)
        << kConfigKeywords[i];
  }
  for (int i = kFirstRoutingVerb; i < kKeywordCount; ++i) {
    EXPECT_EQ(KeywordLookup(kConfigKeywords[i], kConfigKeywords + kFirstRoutingVerb,
                            kRoutingVerbCount),
              i - kFirstRoutingVerb)
        << kConfigKeywords[i];
  }
}

}  // namespace
}  // namespace ek
