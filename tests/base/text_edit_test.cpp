/*
 * Checks small text helpers: skipping and trimming blanks, tidying and capitalising paths,
 * comparing prefixes and changing letter case. ReadPathArgument gives the combined effect of
 * several of them, from the raw argument to a trimmed, capitalised path.
 */
#include "base/text_edit.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

struct EditCase {
  std::string in;
  std::string out;
};

TEST(SkipBlanks, StepsOverBlanksAndTabsOnly) {
  EXPECT_EQ(SkipBlanks(" \t x"), 3u);
  EXPECT_EQ(SkipBlanks("\nx"), 0u);
  EXPECT_EQ(SkipBlanks("   "), 3u);
  EXPECT_EQ(SkipBlanks(""), 0u);
  // The result is a position in the text, not a count: two blanks from index 1 end at 3.
  EXPECT_EQ(SkipBlanks("a  b", 1), 3u);
}

TEST(TrimTrailingBlanks, RemovesOnlyTheBlankCharacter) {
  const EditCase cases[] = {{"john doe  ", "john doe"}, {"x\t", "x\t"}, {"   ", ""}, {"", ""}};
  for (const EditCase& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(TrimTrailingBlanks(text), c.out) << c.in;
  }
}

// Blanks go first, so a backslash hidden behind them is still found. Only one is removed, which
// also turns the root "C:\" into "C:".
TEST(TrimPath, RemovesBlanksThenOneBackslash) {
  const EditCase cases[] = {
      {"C:\\OUT\\", "C:\\OUT"}, {"C:\\", "C:"},          {"", ""},
      {"C:\\OUT\\  ", "C:\\OUT"}, {"C:\\OUT\\\\", "C:\\OUT\\"}, {"C:\\OUT", "C:\\OUT"},
  };
  for (const EditCase& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(TrimPath(text), c.out) << c.in;
  }
}

// Letters not raised are lowered, so "NETMAIL" becomes "Netmail". In "\..\y" the backslash acts on
// the first dot and the second dot on the next backslash, which leaves "y" small.
TEST(CapitalisePath, RaisesFirstCharacterAndAfterSeparators) {
  const EditCase cases[] = {
      {"c:\\fido\\netmail", "C:\\Fido\\Netmail"},
      {"areas.bbs", "Areas.Bbs"},
      {"C:\\FD\\NETMAIL", "C:\\Fd\\Netmail"},
      {"c:\\x\\..\\y", "C:\\X\\..\\y"},  // a separator after a separator is passed over
      {"c:\\", "C:\\"},
      {"x", "X"},
      {"", ""},
      {"/srv/node", "/srv/node"},  // only "." and "\" raise the next character
  };
  for (const EditCase& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(CapitalisePath(text), c.out) << c.in;
  }
}

TEST(CommonPrefixLength, CountsTheSharedLeadingCharacters) {
  const std::string longText(200, 'x');
  struct Case {
    const char* name;
    std::string a, b;
    size_t want;
  };
  // The long rows change one character and keep the rest equal, so the result must be the exact
  // place of the change, such as 130.
  const Case cases[] = {
      {"both empty", "", "", 0},
      {"one empty", "abc", "", 0},
      {"differ at once", "abc", "xbc", 0},
      {"one is the start of the other", "abc", "abcdef", 3},
      {"equal", longText, longText, 200},
      {"differ inside a later block", longText, longText.substr(0, 130) + "y" + longText.substr(131), 130},
      {"differ at the last character", longText, longText.substr(0, 199) + "y", 199},
      {"differ right after a whole block", longText.substr(0, 64) + "a", longText.substr(0, 64) + "b", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommonPrefixLength(c.a, c.b), c.want);
    // Swapped arguments must agree, also when the shorter text comes second.
    EXPECT_EQ(CommonPrefixLength(c.b, c.a), c.want);
  }
}

TEST(ReplaceChar, ReplacesEveryOccurrence) {
  std::string text = "a\tb\t\tc";
  EXPECT_EQ(ReplaceChar(text, '\t', ' '), "a b  c");
}

TEST(ReadPathArgument, FirstWordTrimmedAndCapitalised) {
  const EditCase cases[] = {
      {"  c:\\fd\\netmail\\ rest", "C:\\Fd\\Netmail"},
      {"\tnetmail", "Netmail"},
      {"c:\\", "C:"},
      {"   ", ""},
      {"", ""},
  };
  for (const EditCase& c : cases) EXPECT_EQ(ReadPathArgument(c.in), c.out) << c.in;
}

TEST(CaseHelpers, ChangeAsciiLettersOnly) {
  EXPECT_EQ(ToUpper("ab-Z\xe4"), "AB-Z\xe4");
  EXPECT_EQ(ToLower("AB-z\xc4"), "ab-z\xc4");
  EXPECT_TRUE(EqualsNoCase("C:\\Fd\\Netmail", "c:\\FD\\NETMAIL"));
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  // "[" and "{" differ by 0x20, just as "A" and "a" do, so ignoring that bit for every character
  // would wrongly make them equal.
  EXPECT_FALSE(EqualsNoCase("[", "{"));
}

}  // namespace
}  // namespace ek
