// Forwarding echomail to the area's links end to end: what ek TOSS SCAN and
// ek SCAN write into the outbound packets, read back byte for byte, and what
// they store.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "msgbase/msg_header.h"
#include "support/ek_runner.h"
#include "support/packet_builder.h"
#include "support/packet_reader.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using ek_test::EkResult;
using ek_test::PacketBuilder;
using ek_test::PacketMessage;
using ek_test::ReadPacket;
using Args = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The text of a message tossed from `from`: body, tear and origin line, and
// the SEEN-BY and PATH lines given.
std::string TossedBody(const NetAddress& from, const std::string& body) {
  return body + "\r--- x\r * Origin: There (" + std::to_string(from.zone) + ":" + std::to_string(from.net) + "/" +
         std::to_string(from.node) + ")";
}

class ExportNode : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Netmail", "Bad", "Inbound", "Outbound", "Echo/Test"}) dir.makeDir(d);
  }

  void node(const std::string& links, const std::string& extra = "", const std::string& address = "1:1/1") {
    us = address;
    dir.writeFile("Areas.Bbs", "Export node\r\nEcho\\Test TEST " + links + "\r\n");
    dir.writeFile("Ek.Cfg",
                  "status_log Ek.Log\n"
                  "address " + address + "\n"
                  "primary_zone 1\n"
                  "netmail Netmail\n"
                  "bad_msgs Bad\n"
                  "netfile Inbound\n"
                  "outbound Outbound\n"
                  "define_packer zip zip -j -q\n" +
                      extra);
  }

  // An echomail message from `from` to this node.
  PacketMessage echo(const NetAddress& from, const NetAddress& to, const std::string& body,
                     const std::string& seenByPath) const {
    PacketMessage m;
    m.origNet = static_cast<uint16_t>(from.net);
    m.origNode = static_cast<uint16_t>(from.node);
    m.destNet = static_cast<uint16_t>(to.net);
    m.destNode = static_cast<uint16_t>(to.node);
    m.subject = body;
    m.text = "AREA:TEST\r" + TossedBody(from, body) + "\r" + seenByPath;
    return m;
  }
  // A packet of one message from `from` in the inbound directory.
  void inbound(const NetAddress& from, const NetAddress& to, const std::string& body, const std::string& seenByPath,
               const std::string& name = "00000001.PKT") {
    dir.writeFile("Inbound/" + name, PacketBuilder(from, to).message(echo(from, to, body, seenByPath)).bytes());
  }

  void local(int number, const std::string& text) {
    MsgHeader h;
    SetField(h.from, "Sysop");
    SetField(h.to, "All");
    SetField(h.subject, "Local " + std::to_string(number));
    SetField(h.date, "15 Mar 24  12:30:40");
    h.attribute = kMsgLocal;
    uint8_t bytes[kMsgHeaderSize];
    EncodeMsgHeader(h, bytes);
    dir.writeFile("Echo/Test/" + std::to_string(number) + ".MSG",
                  std::string(reinterpret_cast<char*>(bytes), kMsgHeaderSize) + text + std::string(1, '\0'));
  }

  EkResult run(const Args& args) {
    EkResult result = ek_test::RunEk(args, dir.path());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");
    return result;
  }

  std::vector<std::string> names(const std::string& rel) const { return dir.listNames(rel); }
  ReadPacket packet(const std::string& name) const {
    if (!dir.exists("Outbound/" + name)) {
      ReadPacket missing;
      missing.problem = "no packet " + name;
      return missing;
    }
    return ek_test::ParsePacket(dir.readFile("Outbound/" + name));
  }
  std::string storedText(const std::string& rel) const {
    std::string bytes = dir.readFile(rel);
    return bytes.size() < kMsgHeaderSize ? "<no message " + rel + ">" : std::string(bytes.c_str() + kMsgHeaderSize);
  }

  std::string us;
  ScratchDir dir;
};

// One message forwarded: who gets a copy, with which SEEN-BY and PATH lines,
// and what is kept.
struct ForwardCase {
  const char* name;
  std::string links;
  std::string extra;  // configuration lines
  // Tossed from `from` (TOSS SCAN); a zone of 0 makes it local message 2
  // (SCAN).
  NetAddress from;
  std::string seenByPath;  // the lines after the origin line
  std::map<std::string, std::string> copies;  // packet name -> trailer of its copy
  std::string kept;  // what follows the origin line in the stored or scanned message
  std::string areaLine = "AREA:TEST\r";
};

std::ostream& operator<<(std::ostream& out, const ForwardCase& c) { return out << c.name; }

class Forwarding : public ExportNode, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(Forwarding, CopiesAndTheStoredMessage) {
  const ForwardCase& c = GetParam();
  node(c.links, c.extra);
  const bool scan = c.from.zone == 0;
  const NetAddress self{1, 1, 1, 0};
  std::string body;
  if (scan) {
    body = "Local text\r * Origin: Here (1:1/1)";
    local(2, body + "\r" + c.seenByPath);
  } else {
    body = TossedBody(c.from, "Hello");
    inbound(c.from, self, "Hello", c.seenByPath);
  }
  EkResult r = run(scan ? Args{"SCAN"} : Args{"TOSS", "SCAN"});
  EXPECT_EQ(r.exitCode, c.copies.empty() ? (scan ? 0 : 1) : 4) << r.out;

  std::vector<std::string> expectedNames;
  for (const auto& [name, trailer] : c.copies) expectedNames.push_back(name);
  EXPECT_EQ(names("Outbound"), expectedNames) << r.out;
  for (const auto& [name, trailer] : c.copies) {
    SCOPED_TRACE(name);
    ReadPacket p = packet(name);
    ASSERT_TRUE(p.ok) << p.problem;
    const int destNet = std::stoi(name.substr(0, 4), nullptr, 16);
    const int destNode = std::stoi(name.substr(4, 4), nullptr, 16);
    EXPECT_EQ(p.destNet, destNet);
    EXPECT_EQ(p.destNode, destNode);
    ASSERT_EQ(p.messages.size(), 1u);
    const ek_test::ReadPackedMsg& m = p.messages[0];
    EXPECT_EQ(m.destNet, destNet);
    EXPECT_EQ(m.destNode, destNode);
    EXPECT_EQ(m.origNet, 1);
    EXPECT_EQ(m.origNode, 1);
    EXPECT_EQ(m.text, c.areaLine + body + trailer);
  }
  EXPECT_EQ(storedText("Echo/Test/2" + std::string(scan ? ".MSG" : ".Msg")), body + c.kept);
}

std::string Nets(int first, int last) {
  std::string out;
  for (int net = first; net <= last; ++net) out += " " + std::to_string(net) + "/1";
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    ExportNode, Forwarding,
    ::testing::Values(
        ForwardCase{"only the link that has not seen it", "1:1/2 1:1/3 1:1/4", "", {1, 1, 2, 0},
                    "SEEN-BY: 1/2 3\r\x01PATH: 1/2\r",
                    {{"00010004.OUT", "\r\nSEEN-BY: 1/1 2 3 4\r\n\x01PATH: 1/2 1\r\n\r\n"}},
                    "\r\nSEEN-BY: 1/1 2 3 4\r\n\x01PATH: 1/2 1\r\n\r\n"},
        ForwardCase{"this node once in the path", "1:1/2 1:1/4", "", {1, 1, 2, 0}, "SEEN-BY: 1/2\r\x01PATH: 1/2 1/1\r",
                    {{"00010004.OUT", "\r\nSEEN-BY: 1/1 2 4\r\n\x01PATH: 1/2 1\r\n\r\n"}},
                    "\r\nSEEN-BY: 1/1 2 4\r\n\x01PATH: 1/2 1\r\n\r\n"},
        ForwardCase{"every link has seen it: no copy, the local message left alone", "1:1/2 1:1/4", "", {0, 0, 0, 0},
                    "SEEN-BY: 1/2 4\r", {}, "\rSEEN-BY: 1/2 4\r"},
        ForwardCase{"the point network gets a copy of its own", "1:2/3 1:999/1", "point_network 999\n", {0, 0, 0, 0}, "",
                    {{"00020003.OUT", "\r\nSEEN-BY: 1/1 2/3\r\n\x01PATH: 1/1\r\n\r\n"},
                     {"03e70001.OUT", "\r\nSEEN-BY: 1/1 2/3 999/1\r\n\x01PATH: 1/1\r\n\r\n"}},
                    "\r\nSEEN-BY: 1/1 2/3 999/1\r\n\x01PATH: 1/1\r\n\r\n"},
        ForwardCase{"zonegate and tiny SEEN-BY links", "1:2/3 1:5/1 1:8/1",
                    "zonegate 1:5/1 2:6/1 3:7/1\ntiny_seenby 1:8/1\nadd_to_seen 1:40/4\n", {1, 2, 3, 0},
                    "SEEN-BY: 2/3 100/1 200/1\r\x01PATH: 2/3\r",
                    {{"00050001.OUT", "\r\nSEEN-BY: 5/1 6/1 7/1\r\n\x01PATH: 2/3 1/1\r\n\r\n"},
                     {"00080001.OUT", "\r\nSEEN-BY: 1/1 2/3 5/1 8/1 40/4\r\n\x01PATH: 2/3 1/1\r\n\r\n"}},
                    "\r\nSEEN-BY: 1/1 2/3 5/1 8/1 40/4 100/1 200/1\r\n\x01PATH: 2/3 1/1\r\n\r\n"},
        // Past 50 characters a line goes on; the last entry stays on its
        // line, written with its net.
        ForwardCase{"long lines, hide_seenby and hide_area", "1:1/2 1:1/4", "hide_seenby\nhide_area\n", {1, 1, 2, 0},
                    "SEEN-BY: 1/2" + Nets(100, 116) + " 2\r\x01PATH: 1/2\r",
                    {{"00010004.OUT", "\r\nSEEN-BY: 1/1 2 4" + Nets(100, 107) + "\r\n\x01SEEN-BY:" + Nets(108, 116) +
                                          " 116/2\r\n\x01PATH: 1/2 1\r\n\r\n"}},
                    "\r\nSEEN-BY: 1/1 2 4" + Nets(100, 107) + "\r\n\x01SEEN-BY:" + Nets(108, 116) +
                        " 116/2\r\n\x01PATH: 1/2 1\r\n\r\n",
                    "\x01" "AREA:TEST\r"}),
    [](const ::testing::TestParamInfo<ForwardCase>& info) { return "case" + std::to_string(info.index); });

// Eleven destinations in one flush take every open-packet slot and evict
// slot 0; the 101st message writes the first hundred before it is queued,
// and the second flush reopens what was evicted.
TEST_F(ExportNode, HundredAndOneMessagesToElevenLinks) {
  std::string links;
  for (int n = 2; n <= 12; ++n) links += " 1:1/" + std::to_string(n);
  node(links);
  for (int m = 2; m <= 102; ++m) local(m, "Text " + std::to_string(m) + "\r * Origin: Here (1:1/1)\r");
  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;
  ASSERT_EQ(names("Outbound").size(), 11u);
  for (int n = 2; n <= 12; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Count(r.out, "Sending: (1:1/" + std::to_string(n) + ")"), 2u);
    char name[16];
    std::snprintf(name, sizeof name, "0001%04x.OUT", n);
    ReadPacket p = packet(name);
    ASSERT_TRUE(p.ok) << p.problem;
    ASSERT_EQ(p.messages.size(), 101u);
    for (size_t i = 0; i < p.messages.size(); ++i) {
      EXPECT_EQ(p.messages[i].subject, "Local " + std::to_string(i + 2));
      EXPECT_EQ(p.messages[i].destNode, n);
    }
  }
}

TEST_F(ExportNode, AnExistingPacketIsAppendedTo) {
  node("1:1/2 1:1/4");
  const std::string old = PacketBuilder({1, 1, 1, 0}, {1, 1, 4, 0})
                              .message(echo({1, 1, 1, 0}, {1, 1, 4, 0}, "Waiting", "SEEN-BY: 1/1 4\r"))
                              .bytes();
  dir.writeFile("Outbound/00010004.OUT", old);
  inbound({1, 1, 2, 0}, {1, 1, 1, 0}, "New", "SEEN-BY: 1/2\r\x01PATH: 1/2\r");
  run({"TOSS", "SCAN"});
  const std::string now = dir.readFile("Outbound/00010004.OUT");
  EXPECT_EQ(now.substr(0, old.size() - 2), old.substr(0, old.size() - 2));  // header and message kept
  ReadPacket p = packet("00010004.OUT");
  ASSERT_TRUE(p.ok) << p.problem;  // one end mark, at the end
  ASSERT_EQ(p.messages.size(), 2u);
  EXPECT_EQ(p.messages[0].subject, "Waiting");
  EXPECT_EQ(p.messages[1].subject, "New");
}

TEST_F(ExportNode, MaxMsgsInAScanWithoutPackEndsWithCode5) {
  node("1:1/2", "max_msgs 1\n");
  local(2, "First\r * Origin: Here (1:1/1)\r");
  local(3, "Second\r * Origin: Here (1:1/1)\r");
  const std::string second = dir.readFile("Echo/Test/3.MSG");
  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n'MaxMsgs' reached.\n")) << r.out;
  // The queued copy is written on the way out; the second message waits.
  ReadPacket p = packet("00010002.OUT");
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].subject, "Local 2");
  EXPECT_EQ(dir.readFile("Echo/Test/3.MSG"), second);
}

TEST_F(ExportNode, MaxMsgsInATossWithoutPackFinishesTheBundleWithCode5) {
  node("1:1/2 1:1/4", "max_msgs 1\n");
  dir.writeFile("Inbound/00000001.PKT", PacketBuilder({1, 1, 2, 0}, {1, 1, 1, 0})
                                            .message(echo({1, 1, 2, 0}, {1, 1, 1, 0}, "One", "SEEN-BY: 1/2\r"))
                                            .message(echo({1, 1, 2, 0}, {1, 1, 1, 0}, "Two", "SEEN-BY: 1/2\r"))
                                            .bytes());
  inbound({1, 1, 2, 0}, {1, 1, 1, 0}, "Three", "SEEN-BY: 1/2\r", "00000002.PKT");
  EkResult r = run({"TOSS", "SCAN"});
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_EQ(Count(r.out, "'MaxMsgs' reached."), 1u) << r.out;
  EXPECT_EQ(Count(r.out, "PACK not specified; finishing toss of current bundle.\n"), 1u) << r.out;
  // The packet in hand is tossed to its end; the next one waits for the
  // next run.
  ReadPacket p = packet("00010004.OUT");
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.messages.size(), 2u);
  EXPECT_EQ(p.messages[1].subject, "Two");
  EXPECT_EQ(names("Inbound"), std::vector<std::string>{"00000002.PKT"});
}

// Circular path detection on a node 1:200/5 whose area TEST is linked to
// 1:2/3 and 1:3/3 (and 1:1/1 where a case says so); the message comes from
// 2/3 with the PATH given.
struct CpdCase {
  const char* name;
  std::string links;
  std::string extra;
  std::string path;
  bool duplicate;
  std::string log;       // the CPD lines of the log (run with -d)
  std::string sentPath;  // PATH line of the copy for 3/3
};

std::ostream& operator<<(std::ostream& out, const CpdCase& c) { return out << c.name; }

class CircularPath : public ExportNode, public ::testing::WithParamInterface<CpdCase> {};

TEST_P(CircularPath, Levels) {
  const CpdCase& c = GetParam();
  node(c.links, c.extra, "1:200/5");
  dir.makeDir("Dupes");
  const NetAddress from{1, 2, 3, 0};
  inbound(from, {1, 200, 5, 0}, "Round", "SEEN-BY: 2/3\r\x01PATH: " + c.path + "\r");
  EkResult r = run({"TOSS", "SCAN", "-d"});
  const std::string log = dir.readFile("Ek.Log");
  std::string cpdLines;
  for (size_t at = log.find("!CPD "); at != std::string::npos; at = log.find("!CPD ", at)) {
    size_t end = log.find('\n', at) + 1;
    cpdLines += log.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(cpdLines, c.log);
  // Stored in the area either way.
  EXPECT_TRUE(Contains(storedText("Echo/Test/2.Msg"), "Round")) << r.out;
  if (c.duplicate) {
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(names("Outbound").empty()) << r.out;
    EXPECT_TRUE(Contains(log, "+ ECHO: TEST .......................... 0001  (Sent=000000)  (Dupes=0001)")) << log;
  } else {
    EXPECT_EQ(r.exitCode, 4) << r.out;
    ReadPacket p = packet("00030003.OUT");
    ASSERT_TRUE(p.ok) << p.problem;
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(Contains(p.messages[0].text, "\r\n\x01PATH: " + c.sentPath + "\r\n\r\n")) << p.messages[0].text;
  }
}

const std::string kAlert =
    "!CPD PATH ALERT [TEST]\r\n!CPD PATH ALERT: 1/1\r\n!CPD PATH ALERT: 200/5\r\n!CPD PATH ALERT: 2/3\r\n";

INSTANTIATE_TEST_SUITE_P(
    ExportNode, CircularPath,
    ::testing::Values(
        CpdCase{"came back through a link: level two", "1:1/1 1:2/3 1:3/3", "cpd Cpd.Log\n", "1/1 200/5 2/3", true,
                kAlert + "!CPD LEVEL ONE MATCH [TEST]\r\n!CPD LEVEL TWO MATCH [TEST]\r\n", ""},
        CpdCase{"the hop before this node is no link", "1:2/3 1:3/3", "cpd Cpd.Log\n", "1/1 200/5 2/3", false, kAlert,
                "1/1 200/5 2/3 200/5"},
        CpdCase{"this node first: level one only", "1:2/3 1:3/3", "cpd Cpd.Log\n", "200/5 2/3", false,
                "!CPD PATH ALERT [TEST]\r\n!CPD PATH ALERT: 200/5\r\n!CPD PATH ALERT: 2/3\r\n"
                "!CPD LEVEL ONE MATCH [TEST]\r\n",
                "200/5 2/3 200/5"},
        CpdCase{"this node last: no alert", "1:2/3 1:3/3", "cpd Cpd.Log\n", "2/3 200/5", false, "", "2/3 200/5"},
        CpdCase{"without cpd", "1:1/1 1:2/3 1:3/3", "", "1/1 200/5 2/3", false, "", "1/1 200/5 2/3 200/5"}),
    [](const ::testing::TestParamInfo<CpdCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ExportNode, CircularPathDuplicateIsSavedAndLoggedUnderSaveDupes) {
  node("1:1/1 1:2/3 1:3/3", "cpd Cpd.Log\nsave_dupes Dupes\nlog_paths Trace.Log 3\n", "1:200/5");
  dir.makeDir("Dupes");
  dir.writeFile("Inbound/00000001.PKT",
                PacketBuilder({1, 2, 3, 0}, {1, 200, 5, 0})
                    .message(echo({1, 2, 3, 0}, {1, 200, 5, 0}, "Round", "SEEN-BY: 2/3\r\x01PATH: 1/1 200/5 2/3\r"))
                    .message(echo({1, 2, 3, 0}, {1, 200, 5, 0}, "Short", "SEEN-BY: 2/3\r\x01PATH: 2/3\r"))
                    .bytes());
  EkResult r = run({"TOSS", "SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;
  EXPECT_TRUE(Contains(r.out, "TEST -=> CPD duplicate, saving #0001 \nTEST -=> #0002 \n")) << r.out;
  // Saved with its area line and its lines as read, this node not added.
  EXPECT_EQ(storedText("Dupes/1.Msg"), "AREA:TEST\r" + TossedBody({1, 2, 3, 0}, "Round") +
                                           "\r\nSEEN-BY: 2/3\r\n\x01PATH: 1/1 200/5 2/3\r\n\r\n");
  EXPECT_EQ(dir.readFile("Cpd.Log"), "\nAREA:TEST\n@PATH: 1/1 200/5 2/3\n");
  // Only the second message is forwarded; the trace has every PATH of
  // three entries or more: the duplicate's as read, and none for the
  // second, whose PATH is two long with this node.
  ReadPacket p = packet("00030003.OUT");
  ASSERT_TRUE(p.ok) << p.problem;
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].subject, "Short");
  EXPECT_EQ(dir.readFile("Trace.Log"), "\nAREA:TEST\n@PATH: 1/1 200/5 2/3\n");
}

}  // namespace
}  // namespace ek
