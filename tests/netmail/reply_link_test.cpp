/*
 * Checks the linking of an area's messages into reply chains by subject. RelinkDirectory gathers
 * the numbered messages of a directory into thread records, chains equal subjects in number order
 * and writes the links that differ. LinkAreaByTag, LinkAllAreas and LinkListedAreas choose areas
 * from the table that readAreas loads, and all three pass over its first entry. The tests build
 * files with Message, run one of these functions and read the links back with linksOf.
 */
#include "netmail/reply_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/little_endian.h"
#include "config/areas_reader.h"
#include "log/log.h"
#include "msgbase/msg_header.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using ::testing::ExitedWithCode;

// These are the header words at offsets 184, 186 and 188. The attribute lies between the two links
// and must survive a relink, so it is compared with them.
struct Links {
  uint16_t replyTo, attribute, nextReply;
  friend bool operator==(const Links&, const Links&) = default;
};

std::ostream& operator<<(std::ostream& out, const Links& l) {
  return out << "{replyTo " << l.replyTo << ", attribute " << l.attribute << ", nextReply "
             << l.nextReply << "}";
}

class ReplyLinkTest : public ::testing::Test {
 protected:
  ReplyLinkTest() {
    host.mapDrive('C', dir.path());
    run.cfg.mainAddress = {1, 2, 1, 0};
    run.cfg.akas = {run.cfg.mainAddress};
    run.cfg.primaryZone = 1;
    OpenStatusLog(run.log, "C:\\Ek.Log");
  }

  // A message file with the subject, links and a text; the text keeps the
  // file's bytes after the header recognisable.
  static std::string Message(std::string_view subject, Links links = {0, 0x0100, 0},
                             std::string_view text = "Some text\r") {
    MsgHeader header;
    SetField(header.from, "Writer");
    SetField(header.to, "All");
    // The bytes are copied one by one up to the size of the field, so that a subject of 72
    // characters fills it with no NUL at the end.
    for (size_t i = 0; i < subject.size() && i < header.subject.size(); ++i) {
      header.subject[i] = subject[i];
    }
    header.replyTo = links.replyTo;
    header.attribute = links.attribute;
    header.nextReply = links.nextReply;
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(header, bytes);
    return std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) + std::string(text) +
           std::string(1, '\0');
  }

  Links linksOf(const std::string& rel) const {
    std::string bytes = dir.readFile(rel);
    EXPECT_GE(bytes.size(), kMsgHeaderSize) << rel;
    // This avoids reading past the end of a short file. The expectation above has then already
    // failed the test, so the zeros returned cannot pass for real links.
    if (bytes.size() < kMsgHeaderSize) return {};
    auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    return {Get16(p, 184), Get16(p, 186), Get16(p, 188)};
  }

  // The areas file with a first area (never linked) and the given lines.
  void readAreas(const std::string& lines) {
    dir.writeFile("Areas.Bbs", "Origin!Sysop\r\nC:\\FIRST FIRST 1:2/3\r\n" + lines);
    dir.makeDir("FIRST");
    // The 7 is wrong on purpose: linking this area would make it 3, so an unchanged 7 proves that
    // the area was passed over.
    dir.writeFile("FIRST/2.MSG", Message("Hello", {0, 0, 7}));
    dir.writeFile("FIRST/3.MSG", Message("Re: Hello"));
    run.opt.areasFileName = "C:\\Areas.Bbs";
    ConfigContext ctx = run.configContext();
    // A failed ASSERT returns from this helper alone; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(ReadAreasFile(ctx, run.areas));
    host.clearConsole();
  }

  // Message files whose header words must stay as written.
  bool firstAreaUntouched() const { return linksOf("FIRST/2.MSG") == Links{0, 0, 7}; }

  ScratchDir dir;
  ConsoleOnExitHost host;
  RunState run{host};
  ThreadRecordList records;
};

TEST(SubjectHash, OneLeadingReplyMarkAndSpacesLeftOut) {
  const uint16_t hello = SubjectHash("Hello");
  EXPECT_EQ(SubjectHash("hello"), hello);  // the CRC takes letters in upper case
  EXPECT_EQ(SubjectHash("Re: hello"), hello);
  EXPECT_EQ(SubjectHash("RE:  Hello"), hello);
  EXPECT_EQ(SubjectHash("   re: Hello"), hello);
  EXPECT_EQ(SubjectHash("  Hello"), hello);
  // The length 10 keeps the NUL and the four letters after it in the string, so equal hashes show
  // that hashing stops at the NUL.
  EXPECT_EQ(SubjectHash(std::string("Hello\0junk", 10)), hello);
  // One mark is taken off, so a second stays part of the subject, as does a Re: with no space
  // after it. Spaces before the subject are skipped, but one at its end counts.
  EXPECT_NE(SubjectHash("Re: Re: Hello"), hello);
  EXPECT_NE(SubjectHash("Re:Hello"), hello);
  EXPECT_NE(SubjectHash("Hello "), hello);
}

TEST_F(ReplyLinkTest, ChainsBySubjectInNumberOrder) {
  dir.makeDir("AREA");
  // Messages 2, 3 and 5 share a subject, so 3 gets the links 2 and 5 in place of its stale 9 and
  // 4. Message 4 stands alone and has its links cleared to 0. The differing attributes must come
  // through unchanged.
  dir.writeFile("AREA/2.MSG", Message("Hello", {0, 0x0101, 0}));
  dir.writeFile("AREA/3.MSG", Message("Re: hello", {9, 0x0100, 4}));
  dir.writeFile("AREA/4.MSG", Message("Other", {3, 0x0000, 5}));
  dir.writeFile("AREA/5.MSG", Message("RE:  Hello", {0, 0x0180, 0}, "Text of five\r"));
  dir.writeFile("AREA/1.MSG", Message("high water", {0, 0, 0}));  // never a record
  const std::string fiveBefore = dir.readFile("AREA/5.MSG");

  const std::string start = host.currentDirectory();
  EXPECT_EQ(RelinkDirectory(run, "C:\\AREA", "FIDO.TEST", records), 1);
  EXPECT_EQ(host.currentDirectory(), start);
  EXPECT_EQ(host.console(), "Relinking FIDO.TEST... Writing...\n");

  EXPECT_EQ(linksOf("AREA/2.MSG"), (Links{0, 0x0101, 3}));
  EXPECT_EQ(linksOf("AREA/3.MSG"), (Links{2, 0x0100, 5}));
  EXPECT_EQ(linksOf("AREA/5.MSG"), (Links{3, 0x0180, 0}));
  EXPECT_EQ(linksOf("AREA/4.MSG"), (Links{0, 0x0000, 0}));
  EXPECT_EQ(linksOf("AREA/1.MSG"), (Links{0, 0, 0}));
  // Only the six bytes of the links are written.
  std::string fiveAfter = dir.readFile("AREA/5.MSG");
  ASSERT_EQ(fiveAfter.size(), fiveBefore.size());
  EXPECT_EQ(fiveAfter.substr(0, 184), fiveBefore.substr(0, 184));
  EXPECT_EQ(fiveAfter.substr(190), fiveBefore.substr(190));
}

TEST_F(ReplyLinkTest, RightLinksAreNotRewritten) {
  dir.makeDir("AREA");
  dir.writeFile("AREA/2.MSG", Message("Hello", {0, 0, 3}));
  dir.writeFile("AREA/3.MSG", Message("Re: Hello", {2, 0, 0}));
  dir.writeFile("AREA/4.MSG", Message("Other", {0, 0, 9}));  // wrong: to be mended
  // A write would replace this stamp from 2001, so finding it again shows that messages 2 and 3
  // were not written.
  const DosStamp old{PackDosDate(2001, 2, 3), PackDosTime(4, 5, 6)};
  for (const char* name : {"C:\\AREA\\2.MSG", "C:\\AREA\\3.MSG", "C:\\AREA\\4.MSG"}) {
    ASSERT_TRUE(host.setFileStamp(name, old));
  }
  ASSERT_EQ(RelinkDirectory(run, "C:\\AREA", "FIDO.TEST", records), 1);
  // Message 4 is marked as changed because its 9 has to become 0; the other two already agree with
  // the chain.
  for (const ThreadRecord& r : records) {
    EXPECT_EQ(r.state, r.number == 4 ? kThreadChanged : kThreadRead) << r.number;
  }
  DosStamp stamp;
  for (const char* name : {"C:\\AREA\\2.MSG", "C:\\AREA\\3.MSG"}) {
    ASSERT_TRUE(host.fileStamp(name, stamp));
    EXPECT_EQ(stamp.date, old.date) << name;
    EXPECT_EQ(stamp.time, old.time) << name;
  }
  EXPECT_EQ(linksOf("AREA/4.MSG"), (Links{0, 0, 0}));
}

TEST_F(ReplyLinkTest, DamagedAndForeignFilesAreLeftOut) {
  dir.makeDir("AREA");
  dir.makeDir("AREA/7.MSG");                             // a directory
  dir.writeFile("AREA/3.MSG", "");                       // empty
  dir.writeFile("AREA/4.MSG", std::string(189, 'x'));    // one byte short of a header
  // These three share the subject of message 20: 12abc is not a whole number, 99999 does not fit a
  // 16-bit link, and NOTE has no number. Had one been taken in, message 20 would end up linked
  // instead of with 0 on both sides.
  dir.writeFile("AREA/12abc.MSG", Message("Topic", {0, 0, 0}));
  dir.writeFile("AREA/99999.MSG", Message("Topic", {0, 0, 0}));
  dir.writeFile("AREA/NOTE.MSG", Message("Topic", {0, 0, 0}));
  // Subjects filling all 72 bytes without a NUL, and a file far above 16k.
  const std::string full(72, 'S');
  dir.writeFile("AREA/10.MSG", Message(full, {5, 0, 5}));
  // The mark uses 4 of the 72 bytes, so the subject compared is 68 letters S against the 72 of
  // messages 10 and 12.
  dir.writeFile("AREA/11.MSG", Message("Re: " + full.substr(0, 68), {0, 0, 0}));
  dir.writeFile("AREA/12.MSG", Message(full, {0, 0, 0}, std::string(40000, 't')));
  dir.writeFile("AREA/20.MSG", Message("Topic", {1, 2, 3}));
  const std::string damaged = dir.readFile("AREA/4.MSG");

  ASSERT_EQ(RelinkDirectory(run, "C:\\AREA", "FIDO.TEST", records), 1);
  EXPECT_EQ(records.size(), 4u);
  EXPECT_EQ(linksOf("AREA/10.MSG"), (Links{0, 0, 12}));  // 11 lost four S: another subject
  EXPECT_EQ(linksOf("AREA/12.MSG"), (Links{10, 0, 0}));
  EXPECT_EQ(linksOf("AREA/11.MSG"), (Links{0, 0, 0}));
  EXPECT_EQ(linksOf("AREA/20.MSG"), (Links{0, 2, 0}));
  EXPECT_EQ(dir.readFile("AREA/3.MSG"), "");
  EXPECT_EQ(dir.readFile("AREA/4.MSG"), damaged);
  for (const char* name : {"AREA/12abc.MSG", "AREA/99999.MSG", "AREA/NOTE.MSG"}) {
    EXPECT_EQ(linksOf(name), (Links{0, 0, 0})) << name;
  }
  // The 40000 bytes of text and the closing NUL are still there, so writing the links must not
  // truncate the file.
  EXPECT_EQ(dir.readFile("AREA/12.MSG").size(), kMsgHeaderSize + 40001);
}

// Far more messages than an old fixed table held: the one chain runs
// through all of them in number order, whatever order the listing gives.
TEST_F(ReplyLinkTest, EveryMessageOfALargeDirectoryIsLinked) {
  dir.makeDir("AREA");
  // Numbers 2 to 1502 give 1501 records, which is last - 1.
  const int last = 2 + 1500;
  for (int n = 2; n <= last; ++n) dir.writeFile("AREA/" + std::to_string(n) + ".MSG", Message("Same"));
  ASSERT_EQ(RelinkDirectory(run, "C:\\AREA", "FIDO.TEST", records), 1);
  EXPECT_EQ(records.size(), static_cast<size_t>(last - 1));
  EXPECT_EQ(linksOf("AREA/2.MSG"), (Links{0, 0x0100, 3}));
  EXPECT_EQ(linksOf("AREA/1200.MSG"), (Links{1199, 0x0100, 1201}));
  EXPECT_EQ(linksOf("AREA/" + std::to_string(last) + ".MSG"), (Links{static_cast<uint16_t>(last - 1), 0x0100, 0}));
}

TEST_F(ReplyLinkTest, DirectoryThatCannotBeEntered) {
  const std::string start = host.currentDirectory();
  const char drive = host.currentDrive();
  // The failure returns 0, and the drive and directory from before the call must still be in force
  // afterwards.
  EXPECT_EQ(RelinkDirectory(run, "C:\\NOWHERE", "FIDO.TEST", records), 0);
  EXPECT_EQ(host.console(), "Can't seem to change directories to 'C:\\NOWHERE'\n");
  EXPECT_EQ(host.currentDrive(), drive);
  EXPECT_EQ(host.currentDirectory(), start);
}

TEST_F(ReplyLinkTest, ByTagFromTheSecondAreaOn) {
  dir.makeDir("AREA");
  dir.makeDir("PASS");
  dir.writeFile("AREA/2.MSG", Message("Hello"));
  dir.writeFile("AREA/3.MSG", Message("Re: Hello"));
  dir.writeFile("PASS/2.MSG", Message("Hello"));
  dir.writeFile("PASS/3.MSG", Message("Re: Hello"));
  // FIRST, PASS.AREA and Fido.Test become entries 0, 1 and 2 of the table. The # marks an area
  // that is not linked, and white space may stand before it.
  readAreas("\t# C:\\PASS PASS.AREA 1:2/3\r\n  C:\\AREA  Fido.Test 1:2/3\r\n");
  run.opt.debugLevel = 1;

  LinkAreaByTag(run, "fido.test");
  EXPECT_EQ(host.console(), "Relinking Fido.Test... Writing...\n");
  EXPECT_EQ(linksOf("AREA/2.MSG"), (Links{0, 0x0100, 3}));

  host.clearConsole();
  // The first area and the one marked # are reported like an unknown tag, as the search leaves
  // both out. These messages need the debug level set above and show the tag in upper case, while
  // a found area is printed as the areas file spells it.
  LinkAreaByTag(run, "first");
  LinkAreaByTag(run, "pass.area");
  LinkAreaByTag(run, "none");
  EXPECT_EQ(host.console(),
            "Unable to find area FIRST for link.\r\nUnable to find area PASS.AREA for link.\r\n"
            "Unable to find area NONE for link.\r\n");
  EXPECT_TRUE(firstAreaUntouched());
  EXPECT_EQ(linksOf("PASS/2.MSG"), (Links{0, 0x0100, 0}));

  run.opt.debugLevel = 0;
  host.clearConsole();
  LinkAreaByTag(run, "none");
  EXPECT_EQ(host.console(), "");
}

TEST_F(ReplyLinkTest, AllAreasOrOnlyTheTossedOnes) {
  dir.makeDir("ONE");
  dir.makeDir("TWO");
  for (const char* area : {"ONE", "TWO"}) {
    dir.writeFile(std::string(area) + "/2.MSG", Message("Hello"));
    dir.writeFile(std::string(area) + "/3.MSG", Message("Re: Hello"));
  }
  // The path of ONE is in lower case with a closing backslash and must still reach the directory.
  readAreas("c:\\one\\ ONE 1:2/3\r\nC:\\TWO TWO 1:2/3\r\nC:\\MISSING GONE 1:2/3\r\n");

  run.opt.runMode = kModeToss;
  // Entry 0 is FIRST and entry 1 is ONE, so this flags TWO. In toss mode the flag selects the
  // areas; the second half sets no mode, and ONE is then linked without it.
  run.areas.table[2].listedInTossLog = true;
  LinkAllAreas(run);
  EXPECT_EQ(host.console(), "Relinking TWO... Writing...\n");
  EXPECT_EQ(linksOf("ONE/2.MSG").nextReply, 0);
  EXPECT_EQ(linksOf("TWO/2.MSG").nextReply, 3);

  run.opt.runMode = kModeNone;
  host.clearConsole();
  LinkAllAreas(run);
  EXPECT_EQ(host.console(),
            "Relinking ONE... Writing...\nRelinking TWO... Writing...\n"
            "Can't seem to change directories to 'C:\\Missing'\n");
  EXPECT_EQ(linksOf("ONE/3.MSG").replyTo, 2);
  EXPECT_TRUE(firstAreaUntouched());
}

TEST_F(ReplyLinkTest, ListedAreas) {
  dir.makeDir("ONE");
  dir.writeFile("ONE/2.MSG", Message("Hello"));
  dir.writeFile("ONE/5.MSG", Message("Re: Hello"));
  readAreas("C:\\ONE ONE 1:2/3\r\n");
  // The list holds an empty line, a tag with spaces before it and words after it, the first area,
  // and a closing 0x1a. ONE is the single area linked from it.
  dir.writeFile("Toss.Log", "\r\n  one  trailing words\r\nFIRST\r\n\x1a");
  run.opt.tossLogFile = "C:\\Toss.Log";
  LinkListedAreas(run);
  EXPECT_EQ(host.console(), "Taking input from 'C:\\Toss.Log'...\nRelinking ONE... Writing...\n");
  EXPECT_EQ(linksOf("ONE/5.MSG").replyTo, 2);
  EXPECT_TRUE(firstAreaUntouched());
}

TEST_F(ReplyLinkTest, MissingListFileEndsTheRun) {
  readAreas("C:\\ONE ONE 1:2/3\r\n");
  run.opt.tossLogFile = "C:\\Missing.Log";
  // The call ends the process, so it runs in a child whose stderr is matched as a regular
  // expression; the four backslashes stand for a single one in the message.
  EXPECT_EXIT(LinkListedAreas(run), ExitedWithCode(2),
              "Can't find the input file 'C:\\\\Missing.Log'.\n");
}

}  // namespace
}  // namespace ek
