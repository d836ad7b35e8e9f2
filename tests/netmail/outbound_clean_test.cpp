/*
 * Runs the outbound clean on files in a scratch directory mapped as drive C, then compares the
 * console text and what is left on disk. The fixture sets the start time to a Monday, because the
 * day in a bundle's extension decides between truncating and deleting. The outbound files and
 * attach messages must be written before CleanOutbound is called, as it reads the messages to
 * learn which bundles to keep. Without a valid attach message it skips the clean.
 */
#include "netmail/outbound_clean.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/msg_header.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"
#include "support/message_file.h"

namespace ek {
namespace {

class OutboundCleanTest : public ::testing::Test {
 protected:
  OutboundCleanTest() {
    host.mapDrive('C', dir.path());
    dir.makeDir("NETMAIL");
    dir.makeDir("OUT");
    run.cfg.netmailDir = "C:\\NETMAIL";
    OutboundArea area;
    area.directory = "C:\\OUT";
    area.zone = 1;
    run.cfg.outbound = {area};
    run.opt.startTime = LocalTime{2026, 12, 21, 4, 0, 0, 1};  // a Monday
  }

  static std::string Header(std::string_view from, std::string_view to, std::string_view subject,
                            uint16_t attribute) {
    return test::MessageFileBytes(test::MessageHeader({from, to, subject, ""}, attribute), "");
  }

  // The outbound of the Monday example: every name form, with and without
  // contents, and files that are no bundle or packet at all.
  void writeOutbound() {
    for (const char* name : {"00010002.MO1", "00010002.MO3", "00010002.mo4", "00010002.TU1",
                             "00010002.TU2", "12345678.PKT", "short.MO3", "0001002.TU1",
                             "00010002.OUT", "00010002.CUT", "00010002.FLO", "00010002.HLO",
                             "00010002.REQ", "00010002.NOT", "00010002.NFO", "00010002.ZIP",
                             "readme.txt", "00010002.TU12"}) {
      dir.writeFile(std::string("OUT/") + name, "contents");
    }
    // 00010002.OUT is in both lists: this write empties it, so the clean meets a zero length file
    // that is neither bundle nor packet and must leave it.
    for (const char* name : {"00010002.MO0", "00010002.WE0", "abcdef12.PKT", "00010002.OUT"}) {
      dir.writeFile(std::string("OUT/") + name, "");
    }
    // A directory beside OUT with a number as its extension is cleaned like OUT. OUT.txt is a
    // plain file and OUT.zz has no number, so neither is entered.
    dir.writeFile("OUT.003/00030004.SA1", "contents");
    dir.writeFile("OUT.003/00030004.HUT", "contents");
    dir.writeFile("OUT.txt", "not a zone directory");
    dir.writeFile("OUT.zz/00010002.TU1", "not a zone directory");
  }

  void writeAttachMessages() {
    // The attach message of the bundle kept, with the file's host path in a
    // different letter case from the file on disk.
    std::string kept = dir.path("OUT/00010002.mo1");
    dir.writeFile("NETMAIL/2.MSG", Header("ARCmail", "SysOp", kept, 0x0191));
    dir.writeFile("NETMAIL/3.MSG",
                  Header("Someone", "SysOp", dir.path("OUT/00010002.TU2"), 0x0191));
    // The sender matches, but 0x0181 lacks the bit 0x0010 that 0x0191 has, so this is no attach
    // message and TU2 is deleted. 3.MSG fails on its sender and 5.MSG is too short, which leaves a
    // count of 1.
    dir.writeFile("NETMAIL/4.MSG",
                  Header("arcmail", "sysop", dir.path("OUT/00010002.TU2"), 0x0181));
    dir.writeFile("NETMAIL/5.MSG", "short");
  }

  std::vector<std::string> names(std::string_view rel) const { return dir.listNames(rel); }

  ScratchDir dir;
  FaultHost host;
  RunState run{host};
};

// The lines come in name order with letter case ignored, which puts mo4 between MO3 and TU1.
// Bundles of the current day are truncated, those of other days deleted. The empty MO0 gets no
// line, as truncating it would change nothing, while the empty WE0 is deleted.
constexpr const char* kMondayLines =
    "Truncating old ARCmail bundle 'C:\\OUT\\00010002.MO3'...\n"
    "Truncating old ARCmail bundle 'C:\\OUT\\00010002.mo4'...\n"
    "Deleting old ARCmail bundle 'C:\\OUT\\00010002.TU1'...\n"
    "Deleting old ARCmail bundle 'C:\\OUT\\00010002.TU2'...\n"
    "Deleting zero length ARCmail bundle 'C:\\OUT\\00010002.WE0'...\n"
    "Deleting old Packet 'C:\\OUT\\12345678.PKT'...\n"
    "Deleting zero length Packet 'C:\\OUT\\abcdef12.PKT'...\n"
    "Deleting old ARCmail bundle 'C:\\OUT.003\\00030004.SA1'...\n";

TEST_F(OutboundCleanTest, MondayClean) {
  writeOutbound();
  writeAttachMessages();
  CleanOutbound(run);
  EXPECT_EQ(host.console(), std::string("\nCleaning outbound area(s)...\n"
                                        "Found 1 ARCmail messages in 'C:\\NETMAIL'\n") +
                                kMondayLines);
  EXPECT_EQ(names("OUT"),
            (std::vector<std::string>{"00010002.CUT", "00010002.FLO", "00010002.HLO",
                                      "00010002.MO0", "00010002.MO1", "00010002.MO3",
                                      "00010002.NFO", "00010002.NOT", "00010002.OUT",
                                      "00010002.REQ", "00010002.TU12", "00010002.ZIP",
                                      "00010002.mo4", "0001002.TU1", "readme.txt", "short.MO3"}));
  EXPECT_EQ(dir.readFile("OUT/00010002.MO3"), "");
  EXPECT_EQ(dir.readFile("OUT/00010002.mo4"), "");
  EXPECT_EQ(dir.readFile("OUT/00010002.MO1"), "contents");
  EXPECT_EQ(dir.readFile("OUT/00010002.OUT"), "");
  EXPECT_EQ(names("OUT.003"), std::vector<std::string>{"00030004.HUT"});
  EXPECT_EQ(names("OUT.zz"), std::vector<std::string>{"00010002.TU1"});
  EXPECT_TRUE(dir.exists("OUT.txt"));
  EXPECT_EQ(names("NETMAIL").size(), 4u);
}

TEST_F(OutboundCleanTest, DebugReportsAndChangesNothing) {
  writeOutbound();
  writeAttachMessages();
  // A debug level prints the same file lines, adds one for the attach message, and leaves the disk
  // as it was.
  run.opt.debugLevel = 1;
  run.log.verbose = false;  // -d shows the lines even under -q
  const std::vector<std::string> before = names("OUT");
  const std::string kept = dir.path("OUT/00010002.mo1");
  CleanOutbound(run);
  EXPECT_EQ(host.console(), "\nCleaning outbound area(s)...\n   1 attach '" + kept +
                                "' in 'C:\\NETMAIL\\2.MSG'\n"
                                "Found 1 ARCmail messages in 'C:\\NETMAIL'\n" +
                                kMondayLines);
  EXPECT_EQ(names("OUT"), before);
  EXPECT_EQ(dir.readFile("OUT/00010002.MO3"), "contents");
  EXPECT_EQ(names("OUT.003").size(), 2u);
}

TEST_F(OutboundCleanTest, QuietCleansWithoutFileLines) {
  writeOutbound();
  writeAttachMessages();
  run.log.verbose = false;
  CleanOutbound(run);
  // The heading and the message count stay in a quiet run; the lines for single files drop out.
  EXPECT_EQ(host.console(),
            "\nCleaning outbound area(s)...\nFound 1 ARCmail messages in 'C:\\NETMAIL'\n");
  EXPECT_FALSE(dir.exists("OUT/00010002.TU1"));
}

TEST_F(OutboundCleanTest, NoAttachMessageNoClean) {
  writeOutbound();
  // The one message has another sender, so the count is 0. The clean stops before deleting,
  // because an empty attach list would leave the bundles unprotected.
  dir.writeFile("NETMAIL/3.MSG",
                Header("Someone", "SysOp", dir.path("OUT/00010002.TU2"), 0x0191));
  const std::vector<std::string> before = names("OUT");
  CleanOutbound(run);
  EXPECT_EQ(host.console(),
            "\nCleaning outbound area(s)...\nFound 0 ARCmail messages in 'C:\\NETMAIL'\n"
            "No ARCmail messages found. Clean operation skipped\n"
            "  in case 'C:\\NETMAIL' is not the active netmail area.\n");
  EXPECT_EQ(names("OUT"), before);
}

TEST_F(OutboundCleanTest, AttachListHoldsHostPaths) {
  // 0x0110 carries the attach bit 0x0010. The DOS path in the subject comes back as a host path,
  // the form that writeAttachMessages stores directly.
  dir.writeFile("NETMAIL/2.MSG", Header("ARCmail", "SysOp", "C:\\OUT\\00010002.MO1", 0x0110));
  dir.writeFile("NETMAIL/3.MSG", Header("ARCmail", "SysOp", "/x/y.PKT", 0x0100));  // no attach bit
  EXPECT_EQ(ReadAttachList(run), std::vector<std::string>{dir.path("OUT/00010002.MO1")});
}

}  // namespace
}  // namespace ek
