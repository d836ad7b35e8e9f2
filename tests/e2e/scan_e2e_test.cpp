// Exporting local messages end to end: ek SCAN on a scratch node, the
// messages above the high water mark given tear, origin, SEEN-BY and PATH
// lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "msgbase/msg_header.h"
#include "support/ek_runner.h"
#include "support/scratch_dir.h"
#include "support/message_file.h"

namespace ek {
namespace {

using ek_test::EkResult;
using Args = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A fresh fixture is built for each TEST_F, so a test starts with its own directory, no messages
// and no high water marks. Tests that loop over cases share that one directory and have to undo by
// hand what the previous scan left behind.
class ScanNode : public ::testing::Test {
 protected:
  // Three areas serve different needs: NET_DEV has two links, SYSOPS one, and PASS carries the #
  // of a passthrough area. Paths in both files are relative, which works because run() starts ek
  // with the scratch directory as its working directory.
  void SetUp() override {
    for (const char* d : {"Netmail", "Bad", "Outbound", "Echo/Net_Dev", "Echo/Sysops", "Echo/Pass"}) dir.makeDir(d);
    dir.writeFile("Areas.Bbs",
                  "Test node ! Sysop\r\n"
                  "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n"
                  "Echo\\Sysops SYSOPS 2:250/20\r\n"
                  "#Echo\\Pass PASS 2:250/20\r\n");
    config("");
  }

  // Writes the whole of Ek.Cfg anew, so the extra lines of an earlier call are gone after the next
  // one. Each line in `extra` needs its own newline, since the text is appended as it stands.
  void config(const std::string& extra) {
    dir.writeFile("Ek.Cfg",
                  "status_log Ek.Log\n"
                  "address 2:250/10\n"
                  "aka 2:250/11\n"
                  "primary_zone 2\n"
                  "netmail Netmail\n"
                  "bad_msgs Bad\n"
                  "outbound Outbound\n"
                  "define_packer zip zip -j -q\n" +
                      extra);
  }

  // A local message: header fields and the text with its NUL.
  void message(const std::string& rel, const std::string& text, uint16_t attribute = kMsgLocal,
               const std::string& subject = "Hello") {
    // The file comes out as header, text and one NUL, so its size is kMsgHeaderSize + text.size()
    // + 1. The size limit test below counts on exactly this sum. Fields not set here, such as
    // replyTo, keep the defaults of MsgHeader.
    MsgHeader h;
    SetField(h.from, "Sysop");
    SetField(h.to, "All");
    SetField(h.subject, subject);
    SetField(h.date, "15 Mar 24  12:30:40");
    h.attribute = attribute;
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(h, bytes);
    dir.writeFile(rel, std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) + text + std::string(1, '\0'));
  }
  // The high water mark of an area is the replyTo field of its 1.MSG. Calling this again
  // overwrites the file, which is how a loop puts the mark back after a scan has moved it.
  void mark(const std::string& area, uint16_t value) {
    MsgHeader h;
    h.replyTo = value;
    h.attribute = kMsgPrivate | kMsgSent;
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(h, bytes);
    dir.writeFile(area + "/1.MSG", std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) + std::string(66, 'x'));
  }
  // A file shorter than a header reads as 0. The marks the tests expect are all above 0, so a
  // missing mark fails the comparison rather than passing by chance.
  uint16_t markOf(const std::string& area) const {
    std::string bytes = dir.readFile(area + "/1.MSG");
    if (bytes.size() < kMsgHeaderSize) return 0;
    MsgHeader h;
    DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), h);
    return h.replyTo;
  }
  MsgHeader header(const std::string& rel) const { return test::MessageFileHeader(dir.readFile(rel)); }
  // Everything after the header, the closing NUL included, so expected strings must end with a NUL
  // too. A short file gives a readable placeholder that names the message in the failure output.
  std::string text(const std::string& rel) const {
    std::string bytes = dir.readFile(rel);
    if (bytes.size() < kMsgHeaderSize) return "<no message " + rel + ">";
    return bytes.substr(kMsgHeaderSize);
  }

  // The checks are EXPECT and not ASSERT, because a function that returns a value cannot use
  // ASSERT. The caller therefore still gets the result and goes on after a failure here.
  EkResult run(const Args& args) {
    EkResult result = ek_test::RunEk(args, dir.path());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");
    return result;
  }

  ScratchDir dir;
};

// What an exported NET_DEV message ends with: this node 10 and the links 20 and 30, the net
// written once for the three. The NUL is added as a string of length 1, because a NUL inside the
// literal would end the conversion to std::string there.
const std::string kTrailer = "\r\nSEEN-BY: 250/10 20 30\r\n\x01PATH: 250/10\r\n\r\n" + std::string(1, '\0');

TEST_F(ScanNode, ExportsTheMessagesAboveTheMarkWithTearAndOriginLines) {
  // With the mark at 5, messages 2 to 5 count as done and 6 to 9 are to be exported.
  mark("Echo/Net_Dev", 5);
  // The text ends in a line holding just a space. The expected result below has that line removed,
  // with two empty lines before the tear line in its place.
  for (int m = 2; m <= 9; ++m) message("Echo/Net_Dev/" + std::to_string(m) + ".MSG", "Text " + std::to_string(m) + "\r\n \r\n");
  dir.writeFile("Echo/Sysops/2.MSG", "");  // no message at all
  // The mark of 12 lies above the one file in the area, as happens when messages are deleted after
  // a scan. It has to come down, or new messages with low numbers would be passed over.
  mark("Echo/Sysops", 12);

  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
  EXPECT_EQ(markOf("Echo/Net_Dev"), 9);
  EXPECT_EQ(markOf("Echo/Sysops"), 1);  // messages deleted down to none
  // Message 5 sits exactly on the mark, which pins the comparison as "above" and not "at or
  // above".
  EXPECT_EQ(text("Echo/Net_Dev/5.MSG"), std::string("Text 5\r\n \r\n") + '\0');
  for (int m = 6; m <= 9; ++m) {
    SCOPED_TRACE(m);
    const std::string rel = "Echo/Net_Dev/" + std::to_string(m) + ".MSG";
    // The origin line the scan adds stays in the message, before SEEN-BY.
    EXPECT_EQ(text(rel), "Text " + std::to_string(m) +
                             "\r\n\r\n\r\n--- EK v1.31 \r\n * Origin: Test node (2:250/10.0)" + kTrailer);
    // The local bit is cleared by the export.
    EXPECT_EQ(header(rel).attribute & kMsgLocal, 0);
  }
  EXPECT_TRUE(Contains(r.out, "Scanning NET_DEV " + std::string(24, '.') + " #0005 to #0009 ")) << r.out;

  // A second scan finds nothing new.
  std::string before = dir.readFile("Echo/Net_Dev/9.MSG");
  // The first scan left the mark at 9. Were message 9 exported again, its text would change, so
  // comparing the whole file is enough to catch it.
  r = run({"SCAN"});
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/9.MSG"), before);
}

TEST_F(ScanNode, OriginFilesAndTheBossNode) {
  // The number in the origin file's extension picks the address: 0 is 2:250/10, 1 is the aka
  // 2:250/11, and 7 matches nothing, so that file is ignored. With boss_node 2:200/100, this
  // node's number 10 turns into the point, giving 2:200/100.10.
  struct Case {
    const char* name;
    std::string originFile;  // "" none
    std::string originBytes;
    std::string config;
    std::string originLine;
  } cases[] = {
      {"origin.1 names the first aka", "origin.1", "From the file\r\nsecond line", "",
       " * Origin: From the file (2:250/11.0)"},
      {"a file of LF lines and Ctrl-Z", "ORIGIN.0", "Unix text\nmore\x1A", "", " * Origin: Unix text (2:250/10.0)"},
      {"a number that names no address is no origin file", "origin.7", "Not used\r\n", "",
       " * Origin: Test node (2:250/10.0)"},
      {"two bytes or fewer: the areas file's text, the chosen address", "origin.1", "ab", "",
       " * Origin: Test node (2:250/11.0)"},
      {"boss node", "", "", "boss_node 2:200/100\n", " * Origin: Test node (2:200/100.10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last case's origin file and also the 1.MSG its scan wrote. With that mark left at
    // 2, the new 2.MSG would not be above it and would not be exported.
    for (const std::string& name : dir.listNames("Echo/Sysops")) std::remove(dir.path("Echo/Sysops/" + name).c_str());
    if (!c.originFile.empty()) dir.writeFile("Echo/Sysops/" + c.originFile, c.originBytes);
    config(c.config);
    message("Echo/Sysops/2.MSG", "Body\r");
    EkResult r = run({"SCAN"});
    EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
    // SEEN-BY and PATH show 250/10 in each case, even where the origin line carries the aka or the
    // boss node's address.
    EXPECT_EQ(text("Echo/Sysops/2.MSG"), "Body\r\n\r\n\r\n--- EK v1.31 \r\n" + c.originLine +
                                             "\r\nSEEN-BY: 250/10 20\r\n\x01PATH: 250/10\r\n\r\n" +
                                             std::string(1, '\0'));
  }
}

// Each area's messages get the origin of their own directory, also when
// one run scans several areas.
TEST_F(ScanNode, EveryAreaItsOwnOriginFile) {
  // Only this directory has an origin file. The SYSOPS messages must fall back to the areas file's
  // text and the main address, so text or address carried over from NET_DEV would show.
  dir.writeFile("Echo/Net_Dev/origin.1", "Developers\r\n");
  // Two messages per area check that the second one gets the same origin as the first.
  for (int m = 2; m <= 3; ++m) {
    message("Echo/Net_Dev/" + std::to_string(m) + ".MSG", "Dev\r");
    message("Echo/Sysops/" + std::to_string(m) + ".MSG", "Sys\r");
  }
  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
  for (int m = 2; m <= 3; ++m) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(Contains(text("Echo/Net_Dev/" + std::to_string(m) + ".MSG"), " * Origin: Developers (2:250/11.0)\r\n"));
    EXPECT_TRUE(Contains(text("Echo/Sysops/" + std::to_string(m) + ".MSG"), " * Origin: Test node (2:250/10.0)\r\n"));
  }
}

TEST_F(ScanNode, MessagesPassedOverStillMoveTheMark) {
  // The text already has a tear and an origin line, so an export adds nothing but the SEEN-BY and
  // PATH trailer.
  const std::string origin = "Hi\r\n--- x\r\n * Origin: Mine (2:250/10)\r\n";
  message("Echo/Net_Dev/2.MSG", origin, kMsgLocal | kMsgSent);
  message("Echo/Net_Dev/3.MSG", origin, kMsgLocal | kMsgPrivate);
  dir.writeFile("Echo/Net_Dev/4.MSG", std::string(100, 'x'));  // shorter than a header
  // The filler brings the file to exactly 16384 bytes: header, filler, origin text and NUL.
  // Message 6 is one byte longer. The pair pins the limit: 16384 is still exported, 16385 is
  // reported as too big.
  message("Echo/Net_Dev/5.MSG", std::string(16384 - kMsgHeaderSize - 1 - origin.size(), 'a') + origin);
  message("Echo/Net_Dev/6.MSG", std::string(16385 - kMsgHeaderSize - 1 - origin.size(), 'a') + origin);
  message("Echo/Net_Dev/7.MSG", "");  // no text at all: 191 bytes
  config("no_private_echomail\n");
  const std::string sent = dir.readFile("Echo/Net_Dev/2.MSG");
  const std::string priv = dir.readFile("Echo/Net_Dev/3.MSG");
  const std::string big = dir.readFile("Echo/Net_Dev/6.MSG");
  const std::string empty = dir.readFile("Echo/Net_Dev/7.MSG");
  // Guards the arithmetic above; if the file were not exactly this long, the limit would no longer
  // be tested.
  ASSERT_EQ(dir.readFile("Echo/Net_Dev/5.MSG").size(), 16384u);

  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
  // No mark was set beforehand. It ends at 7, the highest number present, although 5 is the one
  // message exported.
  EXPECT_EQ(markOf("Echo/Net_Dev"), 7);
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/2.MSG"), sent);
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/3.MSG"), priv);
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/6.MSG"), big);
  EXPECT_TRUE(Contains(text("Echo/Net_Dev/5.MSG"), " * Origin: Mine (2:250/10)" + kTrailer));
  EXPECT_EQ(dir.readFile("Echo/Net_Dev/7.MSG"), empty);
  EXPECT_TRUE(Contains(r.out, " Private")) << r.out;
  EXPECT_TRUE(Contains(r.out, " No content or unable to read\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, " Message is too big\n")) << r.out;
}

TEST_F(ScanNode, OldSeenByLinesAreReadAndReplaced) {
  const std::string body = "Hi\r * Origin: Mine (2:250/10)\r";
  // In the first case 300/1 is kept and sorted in after net 250, and the old PATH is carried on
  // with 250/10 at its end. In the garbage case 30 is in the result either way, being a link of
  // the area. The NUL case gives its length, 16 + 1 + 15 = 32, because a plain literal would be
  // cut at the NUL; 300/1 behind it must not turn up.
  struct Case {
    const char* name;
    std::string after;  // what follows the origin line
    std::string trailer;
  } cases[] = {
      {"kept and merged", "SEEN-BY: 250/30 300/1\r\x01PATH: 300/1\r",
       "\r\nSEEN-BY: 250/10 20 30 300/1\r\n\x01PATH: 300/1 250/10\r\n\r\n"},
      {"garbage drops its line", "SEEN-BY: 250/30 ##garbage##\r\x01PATH: 300/1\r",
       "\r\nSEEN-BY: 250/10 20 30\r\n\x01PATH: 300/1 250/10\r\n\r\n"},
      {"a NUL ends the text", std::string("SEEN-BY: 250/30\r\0SEEN-BY: 300/1\r", 32),
       "\r\nSEEN-BY: 250/10 20 30\r\n\x01PATH: 250/10\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scan of the previous case moved the mark to 2, so it is set back to 1 to bring 2.MSG
    // above it again.
    mark("Echo/Net_Dev", 1);
    // Attribute 0 means the message is not marked local; being above the mark is enough for it to
    // be exported.
    message("Echo/Net_Dev/2.MSG", body + c.after, 0);
    EkResult r = run({"SCAN"});
    EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
    EXPECT_EQ(text("Echo/Net_Dev/2.MSG"), "Hi\r * Origin: Mine (2:250/10)" + c.trailer + std::string(1, '\0'));
  }
}

TEST_F(ScanNode, ThousandsOfSeenByEntriesStayWithinTheirRoom) {
  std::string seenBy;
  // 700 nets with two nodes each offer 1400 entries, far more than the 500 that fit. The bare 2
  // stands for a node in the net named just before it.
  for (int net = 1000; net < 1700; ++net) seenBy += "SEEN-BY: " + std::to_string(net) + "/1 2\r";
  message("Echo/Net_Dev/2.MSG", "Hi\r * Origin: Mine (2:250/10)\r" + seenBy + "\x01PATH: 1000/1\r", 0);
  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
  std::string t = text("Echo/Net_Dev/2.MSG");
  // 499 entries read and this node added fill the room; the links do not
  // fit but still get their copies.
  size_t entries = 0;
  for (size_t at = t.find("SEEN-BY:"); at != std::string::npos; at = t.find("SEEN-BY:", at + 1)) {
    size_t end = t.find('\r', at);
    // The slice starts right behind the colon, so each entry has one space before it and counting
    // spaces counts entries: " 250/10 1000/1 2" gives 3. With the 8 characters of "SEEN-BY:" the
    // limit of 70 makes lines of at most 78.
    std::string line = t.substr(at + 8, end - at - 8);
    entries += static_cast<size_t>(std::count(line.begin(), line.end(), ' '));
    EXPECT_LE(line.size(), 70u) << line;
  }
  EXPECT_EQ(entries, 500u);
  // The entries are sorted by net, which puts this node in front of the ones it was added to.
  EXPECT_TRUE(Contains(t, "SEEN-BY: 250/10 1000/1 2 1001/1")) << t.substr(0, 200);
  EXPECT_TRUE(Contains(t, "\x01PATH: 1000/1 250/10\r\n\r\n")) << t.substr(t.size() - 100);
}

// A local private reply goes as netmail to the address in the origin line
// of the message it answers; the echomail itself is exported unless
// no_private_echomail is set.
TEST_F(ScanNode, PrivateRepliesGoAsNetmailToTheAnsweredOrigin) {
  // The answer as it stands after the scan has added tear and origin lines, without the trailer.
  // The netmail quotes this text, so no SEEN-BY or PATH line may appear in it.
  const std::string origin = "Answer\r\n\r\n\r\n--- EK v1.31 \r\n * Origin: Test node (2:250/10.0)";
  struct Case {
    const char* name;
    std::string config;
    std::string sentText;  // the echomail text as the netmail quotes it
    bool exported;
  } cases[] = {
      {"exported as well", "netmail_private_echomail\n", origin, true},
      {"not exported", "netmail_private_echomail\nno_private_echomail\n", origin + "\r\n", false},
      // The scan that reaches max_msgs on the reply ends after sending it.
      {"max_msgs reached", "netmail_private_echomail\nmax_msgs 1\n", origin, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties what the last case filled. The netmail is expected as 1.Msg and the files in
    // Outbound are counted, so leftovers would spoil both checks.
    for (const char* d : {"Netmail", "Outbound", "Echo/Net_Dev"}) std::filesystem::remove_all(dir.path(d));
    for (const char* d : {"Netmail", "Outbound", "Echo/Net_Dev"}) dir.makeDir(d);
    config(c.config);
    // The question, message 2, lies on the mark and is only looked up for its origin line; the
    // reply, message 3, is the one scanned.
    mark("Echo/Net_Dev", 2);
    message("Echo/Net_Dev/2.MSG", "Question\r--- x\r * Origin: A point (2:250/10.3)\r", 0);
    message("Echo/Net_Dev/3.MSG", "Answer\r", kMsgLocal | kMsgPrivate, "Re: Hello");
    // message() has no parameter for replyTo, so the header is read back, changed and written
    // again in front of the old text. The argument of writeFile is complete before the file is
    // overwritten, so the text read is still the old one.
    MsgHeader reply = header("Echo/Net_Dev/3.MSG");
    reply.replyTo = 2;
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(reply, bytes);
    dir.writeFile("Echo/Net_Dev/3.MSG", std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) +
                                            dir.readFile("Echo/Net_Dev/3.MSG").substr(kMsgHeaderSize));

    EkResult r = run({"SCAN"});
    EXPECT_TRUE(Contains(r.out, "\r\nSending privately via NetMail to 2:250/10.3...\nFinishing scan of area NET_DEV..."))
        << r.out;
    MsgHeader netmail = header("Netmail/1.Msg");
    // The answered point belongs to this very node, so destination and origin are the same net and
    // node. Only the TOPT line checked below carries the point number 3.
    EXPECT_EQ(netmail.destNet, 250);
    EXPECT_EQ(netmail.destNode, 10);
    EXPECT_EQ(netmail.origNet, 250);
    EXPECT_EQ(netmail.origNode, 10);
    // The reply link 2 counts messages in the echo area and would mean nothing in the netmail
    // directory, so it is expected to be 0.
    EXPECT_EQ(netmail.replyTo, 0);
    EXPECT_EQ(netmail.attribute, kMsgPrivate | kMsgLocal);
    EXPECT_EQ(FieldText(netmail.subject), "Re: Hello");
    // A point address: TOPT, and no INTL within the zone.
    EXPECT_EQ(text("Netmail/1.Msg"), "\x01TOPT 3\rForwarded privately in response to an echomail message in NET_DEV.\r\r" +
                                         c.sentText + std::string(1, '\0'));
    // The local bit is gone in all cases, also where the echomail was not exported.
    EXPECT_EQ(header("Echo/Net_Dev/3.MSG").attribute, kMsgPrivate);
    // NET_DEV has two links, and an export is expected to leave two files; without one, Outbound
    // stays empty.
    EXPECT_EQ(dir.listNames("Outbound").size(), c.exported ? 2u : 0u) << r.out;
  }
}

TEST_F(ScanNode, ListedAreasAndTheNonPassthroughScan) {
  message("Echo/Net_Dev/2.MSG", "One\r");
  message("Echo/Sysops/2.MSG", "Two\r");
  // The area name is written in lower case with blanks around it and must still match NET_DEV. An
  // unknown name is reported without ending the scan.
  dir.writeFile("Toss.Log", "  net_dev  \r\nNO_SUCH\r\n\r\n");
  EkResult r = run({"SCAN", "-fToss.Log"});
  EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
  EXPECT_TRUE(Contains(r.out, "Scanning areas in input file 'Toss.Log'...\n\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Unknown area NO_SUCH, skipping.\n")) << r.out;
  EXPECT_TRUE(Contains(text("Echo/Net_Dev/2.MSG"), " * Origin: "));
  EXPECT_EQ(text("Echo/Sysops/2.MSG"), std::string("Two\r") + '\0');
  EXPECT_TRUE(dir.exists("Toss.Log"));

  // An empty list means no areas, not all areas: SYSOPS must stay unscanned. The empty file is
  // deleted, while the list with names in it was still there after its scan.
  dir.writeFile("Empty.Log", "");
  r = run({"SCAN", "-fEmpty.Log"});
  EXPECT_FALSE(dir.exists("Empty.Log"));
  EXPECT_EQ(text("Echo/Sysops/2.MSG"), std::string("Two\r") + '\0');

  // SYSOPS was left out by both scans before this one, so its origin line can only come from the
  // -z run.
  r = run({"SCAN", "-z"});
  EXPECT_TRUE(Contains(r.out, "Scanning non-passthrough areas...\n\n")) << r.out;
  EXPECT_TRUE(Contains(text("Echo/Sysops/2.MSG"), " * Origin: "));
}

}  // namespace
}  // namespace ek
