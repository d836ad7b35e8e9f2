// LINK, outbound cleaning and the inbound flag file end to end: the real ek
// binary on a scratch node.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "msgbase/msg_header.h"
#include "support/ek_runner.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"
#include "support/message_file.h"

namespace ek {
namespace {

using ek_test::EkResult;
using Args = std::vector<std::string>;

// These must agree with the strings in SetUp and writeConfig: 2:250/10 is the configured address
// and 2:250/20 the link of all three areas, so a packet from kLink to kUs may post to them.
const NetAddress kUs{2, 250, 10, 0};
const NetAddress kLink{2, 250, 20, 0};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// All messages share one fixed date, so a chain in these tests can come only from the subjects and
// the message numbers.
std::string StoredMessage(std::string_view from, std::string_view to, std::string_view subject,
                          uint16_t attribute, std::string_view text = "Text\r") {
  return test::MessageFileBytes(test::MessageHeader({from, to, subject, "20 Dec 26  09:00:00"}, attribute), text);
}

// A 0 in either member means no link that way. The defaulted comparison lets one EXPECT_EQ check
// both directions at once.
struct Links {
  uint16_t replyTo, nextReply;
  friend bool operator==(const Links&, const Links&) = default;
};

// Lets gtest print both numbers when a comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Links& l) {
  return out << "{replyTo " << l.replyTo << ", nextReply " << l.nextReply << "}";
}

class MaintenanceNode : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Netmail", "Bad", "Inbound", "Outbound", "Echo/First", "Echo/Net_Dev",
                          "Echo/Sysops"}) {
      dir.makeDir(d);
    }
    // The order of the areas matters: LINK is expected to pass over the first one, and to report
    // NET_DEV before SYSOPS.
    dir.writeFile("Areas.Bbs",
                  "Test node ! Sysop\r\n"
                  "Echo\\First FIRST 2:250/20\r\n"
                  "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n"
                  "Echo\\Sysops SYSOPS 2:250/20\r\n");
    writeConfig("");
  }

  // Writes the whole configuration each time, so a test calls it again before the run that needs
  // other settings. Lines in extra come last and must bring their own newline.
  void writeConfig(const std::string& extra) const {
    dir.writeFile("Ek.Cfg",
                  "status_log Ek.Log\n"
                  "address 2:250/10\n"
                  "primary_zone 2\n"
                  "netmail Netmail\n"
                  "bad_msgs Bad\n"
                  "netfile Inbound\n"
                  "outbound Outbound\n"
                  "define_packer zip zip -j -q\n" +
                      extra);
  }

  // The chain example of four messages in an area directory.
  void writeChainExample(const std::string& area) const {
    // The three subjects of the thread differ in case, in "Re:" against "RE:" and in the number of
    // spaces after it; they must still be taken as one subject.
    dir.writeFile(area + "/2.MSG", StoredMessage("A", "All", "Hello", 0));
    dir.writeFile(area + "/3.MSG", StoredMessage("B", "A", "Re: hello", 0));
    dir.writeFile(area + "/4.MSG", StoredMessage("C", "All", "Other", 0));
    dir.writeFile(area + "/5.MSG", StoredMessage("D", "B", "RE:  Hello", 0));
  }

  // Reads the two 16-bit link words straight from their header offsets. A file shorter than a
  // header gives 0xFFFF twice, a pair no test expects, so the comparison fails and nothing is read
  // past the end.
  Links links(const std::string& rel) const {
    std::string bytes = dir.readFile(rel);
    if (bytes.size() < kMsgHeaderSize) return {0xFFFF, 0xFFFF};
    auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    return {Get16(p, 184), Get16(p, 188)};
  }

  // The chain 2, 3, 5; message 4 starts a thread of its own.
  void expectChainExample(const std::string& area, Links four = {0, 0}) const {
    // Each message names its neighbours by file number: 3 answers 2 and is followed by 5, hence
    // {2, 5}. The ends of the chain hold 0. Only message 4 varies, for a test that adds a reply to
    // it.
    EXPECT_EQ(links(area + "/2.MSG"), (Links{0, 3}));
    EXPECT_EQ(links(area + "/3.MSG"), (Links{2, 5}));
    EXPECT_EQ(links(area + "/5.MSG"), (Links{3, 0}));
    EXPECT_EQ(links(area + "/4.MSG"), four);
  }

  void expectUnlinked(const std::string& area) const {
    for (const char* n : {"2", "3", "4", "5"}) {
      EXPECT_EQ(links(area + "/" + n + ".MSG"), (Links{0, 0})) << area << " " << n;
    }
  }

  // Runs in the scratch directory, against which the relative paths of the configuration resolve.
  // Timeouts and error output are checked here, so the tests look only at the exit code and the
  // files.
  EkResult run(const Args& args) const {
    EkResult result = ek_test::RunEk(args, dir.path());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");  // sanitizer reports land here
    return result;
  }

  // gtest builds a new fixture for each test, so no test sees the files of another.
  ScratchDir dir;
};

TEST_F(MaintenanceNode, LinkThreadsEveryAreaButTheFirst) {
  for (const char* area : {"Echo/First", "Echo/Net_Dev", "Echo/Sysops"}) writeChainExample(area);
  // Kept to show that linking changes the header alone and leaves the text after it as it was.
  const std::string text = dir.readFile("Echo/Net_Dev/5.MSG").substr(kMsgHeaderSize);
  EkResult r = run({"LINK"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // One string for both areas proves their order and that no line for another area comes between
  // them.
  EXPECT_TRUE(Contains(r.out, "Relinking NET_DEV... Writing...\nRelinking SYSOPS... Writing...\n"))
      << r.out;
  expectChainExample("Echo/Net_Dev");
  expectChainExample("Echo/Sysops");
  expectUnlinked("Echo/First");
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/5.MSG").substr(kMsgHeaderSize), text);
}

TEST_F(MaintenanceNode, LinkTheAreasOfAListFile) {
  for (const char* area : {"Echo/Net_Dev", "Echo/Sysops"}) writeChainExample(area);
  // The name in lower case must still find SYSOPS, and the unknown NOWHERE must not fail the run.
  // NET_DEV is not listed and so stays unlinked.
  dir.writeFile("Toss.Log", "sysops\r\nNOWHERE\r\n");
  EkResult r = run({"LINK", "-fToss.Log"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Taking input from 'Toss.Log'...\nRelinking SYSOPS... Writing...\n"))
      << r.out;
  expectChainExample("Echo/Sysops");
  expectUnlinked("Echo/Net_Dev");

  // A list file that is missing ends the run with code 2, unlike an unknown area within a list.
  r = run({"LINK", "-fMissing.Log"});
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "Can't find the input file 'Missing.Log'.\n")) << r.out;
}

TEST_F(MaintenanceNode, TossAndLinkLinksOnlyTheAreasTossedInto) {
  for (const char* area : {"Echo/Net_Dev", "Echo/Sysops"}) writeChainExample(area);
  ek_test::PacketBuilder packet(kLink, kUs);
  // Messages 2 to 5 exist, so this one is stored as 6. Its subject matches "Other" of message 4,
  // which gives 4 the links {0, 6} and 6 the links {4, 0}.
  packet.echomail("SYSOPS", "Re: Other", "A reply");
  dir.writeFile("Inbound/00000001.PKT", packet.bytes());
  EkResult r = run({"TOSS", "LINK"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  expectUnlinked("Echo/Net_Dev");
  ASSERT_TRUE(dir.exists("Echo/Sysops/6.Msg")) << r.out;
  expectChainExample("Echo/Sysops", Links{0, 6});
  EXPECT_EQ(links("Echo/Sysops/6.Msg"), (Links{4, 0}));
}

// Today's and another day's first two extension letters, from the clock
// as ek reads it.
std::string DayLetters(int offset) {
  // The order follows tm_wday, where Sunday is 0. The remainder wraps the week: on Saturday an
  // offset of 1 gives (6 + 1) % 7 = 0, "SU". Offsets must not be negative, or the index could be
  // too.
  static const char* const kDays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return kDays[(local.tm_wday + offset) % 7];
}

TEST_F(MaintenanceNode, CleanOutboundAfterPack) {
  writeConfig("clean_outbound\n");
  // On a Monday this is the example: MO3 truncated, TU1 deleted, the
  // attached MO1 kept.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The names are fixed before the run and the day is read again after it; if the two differ, ek
    // may have judged the bundles by another day and the attempt is dropped.
    const std::string today = DayLetters(0);
    const std::string other = DayLetters(1);
    // The stem is net and node in hex: 00fa is 250 and 0014 is 20.
    const std::string kept = "00fa0014." + today + "1";
    const std::string truncated = "00fa0014." + today + "3";
    const std::string deleted = "00fa0014." + other + "1";
    for (const std::string& name : {kept, truncated, deleted, std::string("00fa0014.OUT"),
                                    std::string("00fa0014.FLO"), std::string("notes.txt")}) {
      dir.writeFile("Outbound/" + name, "contents");
    }
    dir.writeFile("Outbound/12345678.PKT", "");
    // The subject holds the full path of the bundle, and this attach is the one ARCmail message
    // the run reports finding.
    dir.writeFile("Netmail/2.MSG", StoredMessage("ARCmail", "SysOp", dir.path("Outbound/" + kept),
                                                 kMsgPrivate | kMsgFileAttached | kMsgKillSent |
                                                     kMsgLocal));
    EkResult r = run({"PACK"});
    // Comes before the expectations, so a change of day fails nothing; the second attempt writes
    // every file anew, also those the first run deleted.
    if (DayLetters(0) != today) continue;  // midnight passed during the run
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCleaning outbound area(s)...\nFound 1 ARCmail messages in 'Netmail'\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "Truncating old ARCmail bundle 'Outbound\\" + truncated + "'...\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "Deleting old ARCmail bundle 'Outbound\\" + deleted + "'...\n"))
        << r.out;
    EXPECT_EQ(dir.readFile("Outbound/" + kept), "contents");
    // Checked apart from the contents, to tell an emptied file from a deleted one.
    EXPECT_TRUE(dir.exists("Outbound/" + truncated));
    EXPECT_EQ(dir.readFile("Outbound/" + truncated), "");
    EXPECT_FALSE(dir.exists("Outbound/" + deleted));
    EXPECT_FALSE(dir.exists("Outbound/12345678.PKT"));
    for (const char* name : {"00fa0014.OUT", "00fa0014.FLO", "notes.txt"}) {
      EXPECT_EQ(dir.readFile(std::string("Outbound/") + name), "contents") << name;
    }
    return;
  }
  FAIL() << "the day changed during both runs";
}

TEST_F(MaintenanceNode, InboundFlagFileIsGoneAfterTheRun) {
  dir.makeDir("Flags");
  writeConfig("flags Flags\n");
  dir.writeFile("Flags/INMAIL.$$$", "");  // left by a run that crashed
  EkResult r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(dir.exists("Flags/INMAIL.$$$"));

  // The directory Gone is never made. The flag cannot be created then, which is reported but does
  // not stop the toss or change its exit code.
  writeConfig("flags Gone\n");
  r = run({"TOSS"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Unable to create 'Gone\\INMAIL.$$$'\n")) << r.out;
}

}  // namespace
}  // namespace ek
