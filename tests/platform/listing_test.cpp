// Wildcard directory listings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/host_fixture.h"

namespace ek {
namespace {

// Keeps the order of the listing, so comparing the names checks the sorting too.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

TEST_F(PlatformHostTest, ListMatchesDosPatterns) {
  for (const char* name : {"fido/netmail/12.msg", "fido/netmail/13.MSG", "fido/netmail/2.Msg",
                           "fido/netmail/notes.txt", "fido/netmail/README", "out/00010002.FLO",
                           "out/00010002.clo", "out/00010002.OUT", "out/x.lo"})
    dir.writeFile(name, "x");
  // Its name fits "*.MSG" like the files beside it, so only the mask decides whether it is listed.
  dir.makeDir("fido/netmail/sub.msg");
  struct Case {
    const char* pattern;
    // The mask adds kinds to the ordinary files, which are listed even with 0.
    uint8_t mask;
    std::vector<std::string> names;
  } cases[] = {
      {"C:\\Fido\\Netmail\\*.MSG", 0, {"12.msg", "13.MSG", "2.Msg"}},
      {"C:\\Fido\\Netmail\\*.MSG", kAttrDirectory, {"12.msg", "13.MSG", "2.Msg", "sub.msg"}},
      {"C:\\FIDO\\NETMAIL\\*.*", 0, {"12.msg", "13.MSG", "2.Msg", "notes.txt", "README"}},
      {"C:\\fido\\netmail\\*", 0, {"README"}},
      {"C:\\fido\\netmail\\readme", 0, {"README"}},
      {"C:\\Out\\*.?LO", 0, {"00010002.clo", "00010002.FLO"}},
      {"C:/out/0001*.*", 0, {"00010002.clo", "00010002.FLO", "00010002.OUT"}},
      {"C:\\Missing\\*.*", 0, {}},
      {"C:\\Out\\", 0, {}},
  };
  // The order ignores case and goes by characters, not numbers: "13.MSG" comes before "2.Msg", and
  // "notes.txt" before "README".
  for (const auto& c : cases) EXPECT_EQ(Names(host.list(c.pattern, c.mask)), c.names) << c.pattern;

  // A pattern without a directory is looked up in the current one, with or without the drive
  // letter in front.
  ASSERT_TRUE(host.changeDirectory("C:\\OUT"));
  EXPECT_EQ(Names(host.list("*.OUT")), std::vector<std::string>{"00010002.OUT"});
  EXPECT_EQ(Names(host.list("C:*.OUT")), std::vector<std::string>{"00010002.OUT"});
}

TEST_F(PlatformHostTest, ListReportsSizeStampAndAttributes) {
  dir.writeFile("in/big.pkt", std::string(1234, 'p'));
  dir.writeFile("in/ro.pkt", "r");
  dir.makeDir("in/sub");
  ::chmod(dir.path("in/ro.pkt").c_str(), 0444);
  // The second is even, because a stamp counts in steps of two and an odd one would not come back
  // the same.
  const DosStamp stamp{PackDosDate(2001, 9, 8), PackDosTime(7, 6, 4)};
  ASSERT_TRUE(host.setFileStamp("C:\\IN\\BIG.PKT", stamp));

  auto entries = host.list("C:\\IN\\*.*", kAttrDirectory);
  // Must hold before going on, as the checks below pick entries by position.
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"big.pkt", "ro.pkt", "sub"}));
  EXPECT_EQ(entries[0].size, 1234u);
  EXPECT_EQ(entries[0].stamp.date, stamp.date);
  EXPECT_EQ(entries[0].stamp.time, stamp.time);
  EXPECT_EQ(entries[0].attributes, 0);
  EXPECT_EQ(entries[1].attributes, kAttrReadOnly);
  // Looks at the directory bit alone, so other attributes the entry may carry do not matter.
  EXPECT_EQ(entries[2].attributes & kAttrDirectory, kAttrDirectory);

  DosStamp read{};
  // The same stamp is read by path, in another spelling, to show that it agrees with the listing.
  ASSERT_TRUE(host.fileStamp("c:\\in\\Big.Pkt", read));
  EXPECT_EQ(read.date, stamp.date);
  EXPECT_EQ(read.time, stamp.time);
}

}  // namespace
}  // namespace ek
