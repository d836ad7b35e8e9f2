// Interop with a real peer tosser, CrashMail II (Debian package crashmail):
// it tosses the packets ek wrote into its *.MSG areas, and ek tosses and
// forwards the packets it exported. Both nodes live in scratch directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "msgbase/msg_header.h"
#include "support/ek_runner.h"
#include "support/outside_program.h"
#include "support/packet_builder.h"
#include "support/packet_reader.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using ek_test::PacketBuilder;
using ek_test::PacketMessage;

// Runs ek and CrashMail II in turn on two scratch nodes, 2:250/10 and 2:250/20, and carries
// packets between them by copying files. The fixture writes both configurations afresh for each
// test; runEk and runPeer start the programs, and texts reads back what a message area holds. One
// test goes from ek to the peer, the other from the peer through ek to 2:250/30, an address with
// no program behind it. SeenByAndPath is for ek's lines exactly as wrapped, Entries for the
// addresses alone.
const NetAddress kUs{2, 250, 10, 0};
const NetAddress kOther{2, 250, 30, 0};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class CrashMailPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without the program
    // gets a failed test, not a skipped one.
    ASSERT_TRUE(ek_test::ProgramInstalled("crashmail", "crashmail"));

    for (const char* d : {"Netmail", "Bad", "Inbound", "Outbound", "Echo/Net_Dev"}) ekNode.makeDir(d);
    // Two links on the area give one packet per link, named by net and node in hex: 00fa0014.OUT
    // for 2:250/20 and 00fa001e.OUT for 2:250/30 (250 = fa, 20 = 14, 30 = 1e).
    ekNode.writeFile("Areas.Bbs", "EK test node\r\nEcho\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n");
    ekNode.writeFile("Ek.Cfg",
                     "status_log Ek.Log\n"
                     "address 2:250/10\n"
                     "primary_zone 2\n"
                     "netmail Netmail\n"
                     "bad_msgs Bad\n"
                     "netfile Inbound\n"
                     "outbound Outbound\n"
                     "define_packer zip zip -j -q\n");

    for (const char* d : {"inb", "outb", "tmp", "pkt", "msg/netmail", "msg/bad", "msg/netdev"}) peer.makeDir(d);
    const std::string p = peer.path();
    // EXPORT applies to the area named just before it, so it has to stay behind NET_DEV: it makes
    // ek's node the link that a peer SCAN writes for.
    peer.writeFile("cm.prefs",
                   "SYSOP \"Crash Sysop\"\n"
                   "LOGFILE \"" + p + "/cm.log\"\n"
                   "LOGLEVEL 6\n"
                   "DUPEFILE \"" + p + "/cm.dupes\" 200\n"
                   "DUPEMODE BAD\n"
                   "DEFAULTZONE 2\n"
                   "INBOUND \"" + p + "/inb\"\n"
                   "OUTBOUND \"" + p + "/outb\"\n"
                   "TEMPDIR \"" + p + "/tmp\"\n"
                   "CREATEPKTDIR \"" + p + "/tmp\"\n"
                   "PACKETDIR \"" + p + "/pkt\"\n"
                   "STATSFILE \"" + p + "/cm.stats\"\n"
                   "IMPORTSEENBY\n"
                   "MSG_HIGHWATER\n"
                   "AKA 2:250/20.0\n"
                   "DOMAIN \"FidoNet\"\n"
                   "NODE 2:250/10.0 \"\" \"\" PACKNETMAIL\n"
                   "NETMAIL \"NETMAIL\" 2:250/20.0 MSG \"" + p + "/msg/netmail\"\n"
                   "AREA \"BAD\" 2:250/20.0 MSG \"" + p + "/msg/bad\"\n"
                   "AREA \"NET_DEV\" 2:250/20.0 MSG \"" + p + "/msg/netdev\"\n"
                   "EXPORT 2:250/10.0\n");
  }

  int runPeer(const std::string& job) {
    // Starts at -1 so that a run which sets no code fails the check too. That check does not end
    // the test; the output stays in peerOutput for later failure messages.
    int code = -1;
    peerOutput = ek_test::ToolOutput(peer.path(), {"crashmail", "SETTINGS", peer.path("cm.prefs"), job}, &code);
    EXPECT_EQ(code, 0) << peerOutput << peer.readFile("cm.log");
    return code;
  }
  ek_test::EkResult runEk(const std::vector<std::string>& args) {
    ek_test::EkResult r = ek_test::RunEk(args, ekNode.path());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, "");
    return r;
  }

  // The texts of the messages of a *.MSG directory, 1.msg left out.
  std::vector<std::string> texts(const ScratchDir& dir, const std::string& rel) const {
    std::vector<std::string> names = dir.listNames(rel);
    // 1.msg holds the high water mark of a *.MSG area, not mail. Names without .msg must go before
    // the sort, since stoul throws on a name that does not begin with a number.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return Lower(n) == "1.msg" || Lower(n).find(".msg") == std::string::npos; }),
                names.end());
    // Numeric order, because as strings 10.msg would come before 2.msg; stoul stops at the dot.
    // The tests match messages by index and rely on this.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    std::vector<std::string> out;
    for (const std::string& n : names) {
      std::string bytes = dir.readFile(rel + "/" + n);
      // The text is built from a C pointer, so it ends at the first NUL after the header. A file
      // no longer than its header yields an empty text and still counts as a message.
      out.push_back(bytes.size() > kMsgHeaderSize ? std::string(bytes.c_str() + kMsgHeaderSize) : "");
    }
    return out;
  }

  std::string peerOutput;
  ScratchDir ekNode;
  ScratchDir peer;
};

// The SEEN-BY and PATH lines of a text, with their line breaks and ^A
// removed: the entries as a reader sees them.
std::string SeenByAndPath(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // CR and LF each end a line, so CR LF leaves an empty line in between, which matches neither
    // prefix. A last line without a break counts too: end becomes the size, and end + 1 stops the
    // loop.
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] == '\x01') line.erase(0, 1);
    if (line.rfind("SEEN-BY:", 0) == 0 || line.rfind("PATH:", 0) == 0) out += line + "|";
    at = end + 1;
  }
  return out;
}

// The SEEN-BY and PATH entries of a text, each with its net, whatever the
// lines they stand on: "SEEN-BY: 1/1 1/2|PATH: 1/1|". A tosser may wrap
// the lines its own way.
std::string Entries(const std::string& text) {
  std::string seenBy = "SEEN-BY:", path = "PATH:";
  // The net carries over from word to word and across lines: "SEEN-BY: 250/10 20" gives 250/10 and
  // 250/20, and a bare 30 opening the next line would give 250/30.
  std::string net;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == '\x01') line.erase(0, 1);
    std::string* list = line.rfind("SEEN-BY:", 0) == 0 ? &seenBy : line.rfind("PATH:", 0) == 0 ? &path : nullptr;
    if (!list) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) {
      size_t slash = word.find('/');
      if (slash != std::string::npos) net = word.substr(0, slash);
      *list += " " + net + "/" + word.substr(slash == std::string::npos ? 0 : slash + 1);
    }
  }
  return seenBy + "|" + path + "|";
}

TEST_F(CrashMailPeer, TossesThePacketsEkWrote) {
  // One message tossed from 2:250/30 with SEEN-BY lines of many nets, one
  // written here.
  std::string seenBy = "SEEN-BY: 250/30";
  // Thirty entries, 300/7 to 329/7, are too long for one line, so ek has to wrap what it writes.
  for (int net = 300; net < 330; ++net) seenBy += " " + std::to_string(net) + "/7";
  PacketMessage m;
  m.origNet = 250;
  m.origNode = 30;
  m.destNet = 250;
  m.destNode = 10;
  m.subject = "From the other link";
  m.text = "AREA:NET_DEV\rForwarded text\r--- x\r * Origin: Other (2:250/30)\r" + seenBy + "\r\x01PATH: 250/30\r";
  ekNode.writeFile("Inbound/00000001.PKT", PacketBuilder(kOther, kUs).message(m).bytes());
  MsgHeader h;
  SetField(h.from, "EK Sysop");
  SetField(h.to, "All");
  SetField(h.subject, "Written here");
  SetField(h.date, "15 Mar 24  12:30:40");
  h.attribute = kMsgLocal;
  uint8_t bytes[kMsgHeaderSize];
  EncodeMsgHeader(h, bytes);
  // The NUL is added as a char of its own, because one inside the literal would be lost when the
  // literal is converted. The text has no origin line, so the one checked below is ek's work.
  ekNode.writeFile("Echo/Net_Dev/2.MSG", std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) + "Local text\r\n" + '\0');

  ek_test::EkResult r = runEk({"TOSS", "SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;
  const std::string out = ekNode.readFile("Outbound/00fa0014.OUT");
  ek_test::ReadPacket packet = ek_test::ParsePacket(out);
  ASSERT_TRUE(packet.ok) << packet.problem;
  ASSERT_EQ(packet.messages.size(), 2u);
  std::string wide = "SEEN-BY: 250/10 20 30", wideEntries = "SEEN-BY: 250/10 250/20 250/30";
  for (int net = 300; net < 330; ++net) {
    // New lines start at 307, 316 and 325. The first line holds 21 characters plus seven entries
    // of 6, which is 63; an eighth would make 69. The next two hold 14 + 8 * 6 = 62 each.
    wide += (net == 307 || net == 316 || net == 325 ? "|SEEN-BY: " : " ") + std::to_string(net) + "/7";
    wideEntries += " " + std::to_string(net) + "/7";
  }
  // Index 0 is the message written here and index 1 the forwarded one, in ek's packet and in the
  // peer's area alike.
  struct Expected {
    std::string sent;     // the SEEN-BY and PATH lines EK wrote
    std::string arrived;  // the entries CrashMail II stored: its own address added to PATH
  } expected[] = {
      {"SEEN-BY: 250/10 20 30|PATH: 250/10|", "SEEN-BY: 250/10 250/20 250/30|PATH: 250/10 250/20|"},
      {wide + "|PATH: 250/30 10|", wideEntries + "|PATH: 250/30 250/10 250/20|"},
  };

  peer.writeFile("inb/00fa0014.pkt", out);
  runPeer("TOSS");
  std::vector<std::string> arrived = texts(peer, "msg/netdev");
  ASSERT_EQ(arrived.size(), 2u) << peerOutput << peer.readFile("cm.log");
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SeenByAndPath(packet.messages[i].text), expected[i].sent);
    EXPECT_EQ(Entries(arrived[i]), expected[i].arrived) << arrived[i];
  }
  EXPECT_TRUE(Contains(arrived[0], "Local text")) << arrived[0];
  // The origin text comes from the first line of Areas.Bbs.
  EXPECT_TRUE(Contains(arrived[0], " * Origin: EK test node (2:250/10.0)")) << arrived[0];
  EXPECT_TRUE(Contains(arrived[1], "Forwarded text")) << arrived[1];
}

TEST_F(CrashMailPeer, EkForwardsWhatItExported) {
  MsgHeader h;
  SetField(h.from, "Crash Sysop");
  SetField(h.to, "All");
  SetField(h.subject, "From the peer");
  SetField(h.date, "15 Mar 24  12:30:40");
  h.origNet = 250;
  h.origNode = 20;
  h.attribute = kMsgLocal;
  uint8_t bytes[kMsgHeaderSize];
  EncodeMsgHeader(h, bytes);
  peer.writeFile("msg/netdev/2.msg", std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) +
                                         "Hello from the peer\r--- test\r * Origin: Peer (2:250/20)\r" + '\0');
  runPeer("SCAN");
  // The peer picks the packet's name, so it is read from the directory and kept for ek's inbound.
  std::vector<std::string> packets = peer.listNames("pkt");
  ASSERT_EQ(packets.size(), 1u) << peerOutput;
  ekNode.writeFile("Inbound/" + packets[0], peer.readFile("pkt/" + packets[0]));

  ek_test::EkResult r = runEk({"TOSS", "SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;
  std::vector<std::string> stored = texts(ekNode, "Echo/Net_Dev");
  ASSERT_EQ(stored.size(), 1u) << r.out;
  EXPECT_TRUE(Contains(stored[0], "Hello from the peer")) << stored[0];
  // The message came from 2:250/20, so the packet to look at is the one for the other link,
  // 2:250/30.
  ek_test::ReadPacket packet = ek_test::ParsePacket(ekNode.readFile("Outbound/00fa001e.OUT"));
  ASSERT_TRUE(packet.ok) << packet.problem << r.out;
  ASSERT_EQ(packet.messages.size(), 1u);
  const std::string& text = packet.messages[0].text;
  // rfind from position 0 can match only at the start, so the AREA line has to come first.
  EXPECT_EQ(text.rfind("AREA:NET_DEV\r", 0), 0u) << text;
  EXPECT_TRUE(Contains(text, "Hello from the peer")) << text;
  // PATH keeps the order of travel, the peer first and then ek; 10 stands without a net because
  // 250 was just given.
  EXPECT_EQ(SeenByAndPath(text), "SEEN-BY: 250/10 20 30|PATH: 250/20 10|") << text;
}

}  // namespace
}  // namespace ek
