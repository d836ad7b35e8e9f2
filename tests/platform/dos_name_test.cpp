/*
 * Checks the DOS rules for paths, wildcards, name order and date stamps without touching a file.
 * The path and wildcard tests run tables of cases through one function and print the text of a
 * failing row. The stamp test packs single values, then sends one moment through packing and back
 * to show that both directions agree.
 */
#include "platform/dos_name.h"
#include "platform/host.h"

#include <gtest/gtest.h>

namespace ek {
namespace {

TEST(ParseDosPath, DrivesAnchorsAndSeparators) {
  using A = DosPath::Anchor;
  struct Case {
    const char* text;
    // Upper case whatever the text used, and 0 when no drive letter leads it: a digit names no
    // drive, so "1:" stays an ordinary part.
    char drive;
    A anchor;
    std::vector<std::string_view> parts;
  } cases[] = {
      {"C:\\Fido\\Netmail", 'C', A::DriveRoot, {"Fido", "Netmail"}},
      {"c:/fido/netmail/", 'C', A::DriveRoot, {"fido", "netmail"}},
      {"D:out\\x.pkt", 'D', A::Relative, {"out", "x.pkt"}},
      {"\\Fido", 0, A::DriveRoot, {"Fido"}},
      {"/srv/node/fido", 0, A::HostRoot, {"srv", "node", "fido"}},
      {"out\\\\sub//x", 0, A::Relative, {"out", "sub", "x"}},
      {"..\\x\\.", 0, A::Relative, {"..", "x", "."}},
      {"", 0, A::Relative, {}},
      {"1:\\x", 0, A::Relative, {"1:", "x"}},
  };
  for (const auto& c : cases) {
    DosPath p = ParseDosPath(c.text);
    EXPECT_EQ(p.drive, c.drive) << c.text;
    EXPECT_EQ(p.anchor, c.anchor) << c.text;
    EXPECT_EQ(p.parts, c.parts) << c.text;
  }
}

TEST(DosWildcardMatch, DosRulesOnLongNames) {
  struct Case {
    const char* pattern;
    const char* name;
    // "*.*" also takes names without a dot, while a lone "*" takes "README" but refuses "x.pkt".
    bool match;
  } cases[] = {
      {"*.MSG", "12.msg", true},
      {"*.MSG", "13.MSG", true},
      {"*.MSG", "12.msg.bak", false},
      {"*.MSG", "msg", false},
      {"*.?LO", "00010002.FLO", true},
      {"*.?LO", "00010002.clo", true},
      {"*.?LO", "00010002.LO", false},
      {"*.?LO", "00010002.FLOW", false},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".hidden", true},
      {"*", "README", true},
      {"*", "x.pkt", false},
      {"AREAS.BBS", "Areas.Bbs", true},
      {"AREAS.BBS", "Areas.Bb", false},
      {"0000*.su?", "0000ffff.SU0", true},
      {"0000*.su?", "0000ffff.SU", true},  // a trailing "?" may match nothing
      {"a?c.*", "abc.txt", true},
      {"a?c.*", "ac.txt", false},
      {"*z.pkt", "abz.pkt", true},
      {"*z.pkt", "abc.pkt", false},
      {"*.pkt", "a.b.pkt", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(NameLess, IgnoresCaseThenBytes) {
  EXPECT_TRUE(NameLess("a.pkt", "B.PKT"));
  EXPECT_TRUE(NameLess("12.msg", "13.MSG"));
  // Equal but for case, so the bytes decide: 'A' is 0x41 and 'a' is 0x61.
  EXPECT_TRUE(NameLess("ABC", "abc"));
  EXPECT_FALSE(NameLess("abc", "ABC"));
  EXPECT_TRUE(NameLess("ab", "abc"));
}

TEST(DosStamp, PacksKnownDatesAndTimes) {
  EXPECT_EQ(PackDosDate(1980, 1, 1), 0x0021);
  EXPECT_EQ(PackDosDate(2024, 2, 29), (44 << 9) | (2 << 5) | 29);
  EXPECT_EQ(PackDosDate(2107, 12, 31), 0xFF9F);
  EXPECT_EQ(PackDosDate(1979, 6, 15), 0x0021);  // before the DOS epoch: pinned
  EXPECT_EQ(PackDosTime(23, 59, 59), (23 << 11) | (59 << 5) | 29);
  // Seconds are stored halved and rounded down: 59 gives 29, 1 gives 0.
  EXPECT_EQ(PackDosTime(0, 0, 1), 0);

  LocalTime t;
  t.year = 1994;
  t.month = 8;
  t.day = 17;
  t.hour = 13;
  t.minute = 45;
  t.second = 30;
  DosStamp s = PackDosStamp(t);
  // Year 14 after 1980 gives 0x1C00, month 8 gives 0x100 and day 17 gives 0x11.
  EXPECT_EQ(s.date, 0x1D11);
  EXPECT_EQ(s.time, 0x6DAF);
  LocalTime back = UnpackDosStamp(s);
  EXPECT_EQ(back.year, 1994);
  EXPECT_EQ(back.month, 8);
  EXPECT_EQ(back.day, 17);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 45);
  EXPECT_EQ(back.second, 30);
}

}  // namespace
}  // namespace ek
