// PACK end to end: the real ek on a scratch node (drive C mapped to it) with
// its routing file and the real zip. The child's local clock is pinned near
// noon of today by TZ, so that schedules and bundle names are known.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/msg_header.h"
#include "support/ek_runner.h"
#include "support/outside_program.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"
#include "support/message_file.h"

namespace ek {
namespace {

using ek_test::EkResult;
using ek_test::PacketBuilder;
using ek_test::PacketMessage;
using Args = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Noon of today's UTC date as the child's local time: the TZ value, the
// weekday (0 Sunday) and its bundle day letters.
struct PinnedNoon {
  std::string tz;
  int weekday = 0;
  std::string dayName;  // "sun", "mon", ...
  std::string dayLetters;  // "SU", "MO", ...
  std::string dayWord;  // "week" or "wkend"
  std::string otherDayName;  // a day that is not today
  std::string otherDayWord;

  PinnedNoon() {
    const long now = static_cast<long>(std::time(nullptr));
    const long midnight = now - now % 86400;
    const long shift = midnight + 12 * 3600 - now;  // local minus UTC
    const long offset = -shift;                     // TZ counts west of UTC
    const long a = offset < 0 ? -offset : offset;
    char text[32];
    std::snprintf(text, sizeof text, "EKT%c%02ld:%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60,
                  a % 60);
    tz = text;
    weekday = static_cast<int>((midnight / 86400 + 4) % 7);  // 1 January 1970 was a Thursday
    static const char* const kNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    static const char* const kLetters[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    dayName = kNames[weekday];
    dayLetters = kLetters[weekday];
    otherDayName = kNames[(weekday + 3) % 7];
    const bool weekend = weekday == 0 || weekday == 6;
    dayWord = weekend ? "wkend" : "week";
    otherDayWord = weekend ? "week" : "wkend";
  }
};

const PinnedNoon& Noon() {
  static const PinnedNoon noon;
  return noon;
}

// One outbound packet from this node to 2:250/<node> with one netmail.
std::string OutboundPacket(int node, const std::string& subject) {
  return PacketBuilder({2, 250, 10, 0}, {2, 250, static_cast<int16_t>(node), 0})
      .netmail(250, static_cast<uint16_t>(node), subject, "Hello\r")
      .bytes();
}

// Node 2:250/10 in zone 2; Route.Cfg is its routing file.
class PackNode {
 public:
  explicit PackNode(const std::string& extraConfig = "", const std::string& root = "") {
    if (!root.empty()) {
      base_ = root;
      ::mkdir(base_.c_str(), 0755);
    } else {
      base_ = scratch_.path();
    }
    for (const char* d : {"Netmail", "Bad", "Inbound", "Outbound", "Echo", "Echo/Net_Dev", "Extra"}) {
      ::mkdir(path(d).c_str(), 0755);
    }
    write("Areas.Bbs", "Test node ! Sysop\r\nC:\\Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n");
    write("Ek.Cfg",
          "status_log C:\\Ek.Log\n"
          "address 2:250/10\n"
          "primary_zone 2\n"
          "netmail C:\\Netmail\n"
          "bad_msgs C:\\Bad\n"
          "netfile C:\\Inbound\n"
          "outbound C:\\Outbound\n"
          "routing_config_file C:\\Route.Cfg\n"
          "define_packer zip zip -j -q\n" +
              extraConfig);
  }

  std::string path(const std::string& rel = "") const { return rel.empty() ? base_ : base_ + "/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const { ek_test::WritePacketFile(path(rel), bytes); }
  std::string read(const std::string& rel) const {
    std::string out;
    if (FILE* f = std::fopen(path(rel).c_str(), "rb")) {
      char buffer[4096];
      for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, got);
      std::fclose(f);
    }
    return out;
  }
  bool exists(const std::string& rel) const {
    struct stat st {};
    return ::lstat(path(rel).c_str(), &st) == 0;
  }
  std::string names(const std::string& rel = "Outbound") const {
    std::string out = ek_test::ToolOutput(path(rel), {"ls", "-A"});
    for (char& c : out) {
      if (c == '\n') c = ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string log() const { return read("Ek.Log"); }

  // The bundle for 2:250/<node> with today's letters and a sequence
  // character, and its "#" line.
  static std::string Bundle(int node, char sequence = '0') {
    char stem[16];
    std::snprintf(stem, sizeof stem, "%04x%04x", 0u, static_cast<unsigned>(static_cast<uint16_t>(10 - node)));
    return std::string(stem) + "." + Noon().dayLetters + sequence;
  }
  std::string bundleLine(int node, char sequence = '0') const {
    return "#" + path("Outbound/" + Bundle(node, sequence)) + "\r\n";
  }
  // The members of an outbound bundle, and the bytes of one.
  std::vector<std::string> members(const std::string& bundle) const {
    return ek_test::ZipMembers(path("Outbound/" + bundle));
  }
  std::string member(const std::string& bundle, const std::string& name) const {
    return ek_test::ToolOutput(path("Outbound"), {"unzip", "-p", bundle, name});
  }

  EkResult run(const Args& args, const std::string& cwd = "") const {
    ek_test::EkOptions options;
    options.args = args;
    options.cwd = cwd.empty() ? base_ : cwd;
    options.env = {{"EK_DRIVE_C", base_}, {"EKCFG", path("Ek.Cfg")}, {"TZ", Noon().tz}};
    options.safetySeconds = 60;
    EkResult r = ek_test::RunEk(options);
    EXPECT_FALSE(r.timedOut) << "ek did not end";
    EXPECT_EQ(r.err, "");
    return r;
  }

 private:
  ScratchDir scratch_;
  std::string base_;
};

struct PackCase {
  std::string label;
  std::string routing;  // Route.Cfg
  Args args;
  Files before;  // written into the node first
  std::string outbound;  // the names in the outbound afterwards
  Files after;  // files and their bytes afterwards ("" for a file that is empty)
  std::vector<std::string> logParts;
  std::string bundle;  // a bundle that must hold exactly the packet of "Outbound/00fa0014.OUT"
  std::function<void(const PackNode&, const EkResult&)> more;
};

void RunCase(const PackCase& c) {
  SCOPED_TRACE(c.label);
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  PackNode node;
  node.write("Route.Cfg", c.routing);
  std::string packet;
  for (const auto& [rel, bytes] : c.before) {
    node.write(rel, bytes);
    if (rel == "Outbound/00fa0014.OUT") packet = bytes;
  }
  EkResult r = node.run(c.args);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(node.names(), c.outbound) << r.out;
  for (const auto& [rel, bytes] : c.after) {
    EXPECT_TRUE(node.exists(rel)) << rel;
    EXPECT_EQ(node.read(rel), bytes) << rel;
  }
  const std::string log = node.log();
  for (const std::string& part : c.logParts) EXPECT_TRUE(Contains(log, part)) << part << "\n" << log;
  if (!c.bundle.empty()) {
    std::vector<std::string> members = node.members(c.bundle);
    ASSERT_EQ(members.size(), 1u) << Joined(members);
    EXPECT_EQ(members[0].size(), 12u) << members[0];  // a name of eight hex digits and .PKT
    EXPECT_EQ(members[0].substr(8), ".PKT");
    EXPECT_EQ(node.member(c.bundle, members[0]), packet);
  }
  if (c.more) c.more(node, r);
}

// Which poll of a schedule ran shows in the flow files it left.
std::string Sched(const std::string& line, int node) {
  return line + "\npoll crash 2:250/" + std::to_string(node) + "\n";
}

std::string Flow(int node, char letter = 'C') {
  char name[16];
  std::snprintf(name, sizeof name, "00fa%04x.%cLO", static_cast<unsigned>(node), letter);
  return name;
}

TEST(PackRun, RoutingFileOfTheDay) {
  const PinnedNoon& noon = Noon();
  const std::string out = "Outbound/00fa0014.OUT";
  const std::string flo = "Outbound/00fa0014.FLO";
  const std::string packet = OutboundPacket(20, "for 250/20");
  const std::string bundleTwenty = PackNode::Bundle(20);
  const std::vector<PackCase> cases = {
      {"crash send of a normal packet and a normal flow file",
       "send crash 2:250/20\n",
       {"PACK"},
       {{out, packet}, {flo, "/srv/files/a.zip\n"}},
       bundleTwenty + " 00fa0014.CLO",
       {},
       {"> Packing for 2:250/20 zip "},
       bundleTwenty,
       [](const PackNode& n, const EkResult&) {
         // The flow file became the crash one and lists the bundle after its
         // own line.
         EXPECT_EQ(n.read("Outbound/00fa0014.CLO"), "/srv/files/a.zip\n" + n.bundleLine(20));
       }},
      {"crash route via 2:250/0 of net 250, the via node's own packet included",
       "route crash 2:250/0 2:250/all\n",
       {"PACK"},
       {{"Outbound/00fa0000.OUT", OutboundPacket(0, "for the host")},
        {out, packet},
        {"Outbound/00fa001e.OUT", OutboundPacket(30, "for 250/30")},
        {"Outbound/00fb0001.OUT", OutboundPacket(1, "net 251")}},
       PackNode::Bundle(0) + " 00fa0000.CLO 00fb0001.OUT",
       {},
       {"> Packing for 2:250/0 zip "},
       "",
       [](const PackNode& n, const EkResult&) {
         EXPECT_EQ(n.read("Outbound/00fa0000.CLO"), n.bundleLine(0));
         std::vector<std::string> subjects;
         for (const std::string& m : n.members(PackNode::Bundle(0))) {
           for (const PacketMessage& message : ek_test::ReadPacketMessages(n.member(PackNode::Bundle(0), m))) {
             subjects.push_back(message.subject);
           }
         }
         std::sort(subjects.begin(), subjects.end());
         EXPECT_EQ(Joined(subjects), "for 250/20 for 250/30 for the host");
       }},
      {"a flow file with Ctrl-Z bytes",
       "send normal 2:250/20\n",
       {"PACK"},
       {{out, packet}, {flo, "/srv/files/a.zip\x1a\x1a"}},
       bundleTwenty + " 00fa0014.FLO",
       {},
       {},
       bundleTwenty,
       [](const PackNode& n, const EkResult&) {
         EXPECT_EQ(n.read("Outbound/00fa0014.FLO"), "/srv/files/a.zip\n\n" + n.bundleLine(20));
       }},
      {"a schedule by tag, whatever its days and times",
       Sched("sched day all", 21) + Sched("sched night " + noon.otherDayName + " 01:00 01:01", 22) +
           Sched("sched late all", 23),
       {"PACK", "-sNight"},
       {},
       Flow(22),
       {{"Outbound/" + Flow(22), ""}},
       {},
       "",
       {}},
      {"a schedule by day name",
       Sched("sched a " + noon.otherDayName, 21) + Sched("sched b " + noon.otherDayName + "," + noon.dayName, 22),
       {"PACK"},
       {},
       Flow(22),
       {},
       {},
       "",
       {}},
      {"a schedule by day word",
       Sched("sched a " + noon.otherDayWord, 21) + Sched("sched b " + noon.dayWord, 22),
       {"PACK"},
       {},
       Flow(22),
       {},
       {},
       "",
       {}},
      {"a schedule by time window: the first that matches, and reading ends at the next sched line",
       Sched("sched a all 13:00 14:00", 21) + Sched("sched b all 11:00 13:00", 22) +
           Sched("sched c all 11:30 12:30", 23) + "define late 2:250/24\n",
       {"PACK"},
       {},
       Flow(22),
       {},
       {},
       "",
       {}},
      {"no schedule matches: only the lines before the first sched line",
       "poll hold 2:250/21\n" + Sched("sched a " + noon.otherDayName, 22) + Sched("sched night all 22:00 06:00", 23),
       {"PACK"},
       {},
       Flow(21, 'H'),
       {},
       {"!Warning: Unable to find a schedule.\r\n"},
       "",
       {}},
      {"a tag that no schedule has",
       "poll hold 2:250/21\n" + Sched("sched day all", 22),
       {"PACK", "-sfoo"},
       {},
       Flow(21, 'H'),
       {},
       {"!Warning: Unable to find schedule 'foo'.\r\n"},
       "",
       {}},
      {"defines, bare and in parentheses",
       "define nd 250\ndefine hub 2:250/22\npoll crash 2:(nd)/21\npoll hold hub\npoll direct 2:250/2(nd)\n",
       {"PACK"},
       {},
       Flow(21) + " " + Flow(22, 'H') + " " + Flow(2250, 'D'),
       {},
       {},
       "",
       {}},
      {"a routing verb on the command line runs at once, without the routing file",
       "poll hold 2:250/22\n",
       {"SEND", "CRASH", "2:250/20"},
       {{out, packet}},
       bundleTwenty + " 00fa0014.CLO",
       {},
       {"> Packing for 2:250/20 zip "},
       bundleTwenty,
       [](const PackNode& n, const EkResult& r) {
         EXPECT_EQ(n.read("Outbound/00fa0014.CLO"), n.bundleLine(20));
         EXPECT_FALSE(Contains(n.log(), "BEGIN ")) << n.log();
         EXPECT_TRUE(Contains(n.log(), "END ")) << n.log();
         EXPECT_FALSE(Contains(r.out, "Searching path")) << r.out;  // no netmail pass
       }},
  };
  for (const PackCase& c : cases) RunCase(c);
}

// Directories written relative to where ek starts: the archiver runs in
// the outbound directory and still finds the bundle.
TEST(PackRun, RelativeOutboundDirectory) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  PackNode node;
  node.write("Ek.Cfg",
             "status_log Ek.Log\n"
             "address 2:250/10\n"
             "primary_zone 2\n"
             "netmail Netmail\n"
             "bad_msgs Bad\n"
             "outbound Outbound\n"
             "routing_config_file Route.Cfg\n"
             "define_packer zip zip -j -q\n");
  node.write("Route.Cfg", "send crash 2:250/20\n");
  const std::string packet = OutboundPacket(20, "for 250/20");
  node.write("Outbound/00fa0014.OUT", packet);
  EkResult r = node.run({"PACK"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::string bundle = PackNode::Bundle(20);
  EXPECT_EQ(node.names(), bundle + " 00fa0014.CLO") << r.out;
  std::vector<std::string> members = node.members(bundle);
  ASSERT_EQ(members.size(), 1u) << r.out;
  EXPECT_EQ(node.member(bundle, members[0]), packet);
  EXPECT_EQ(node.read("Outbound/00fa0014.CLO"), node.bundleLine(20));
  EXPECT_FALSE(node.exists("Outbound/Outbound"));
}

// An archiver that is missing or fails leaves the packet waiting under its
// own name; the next run with a working archiver bundles it.
TEST(PackRun, FailingArchiverKeepsThePacketForTheNextRun) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  for (const char* archiver : {"no-such-archiver -a", "false"}) {
    SCOPED_TRACE(archiver);
    PackNode node(std::string("define_packer broken ") + archiver + "\npack broken 2:250/20\n");
    node.write("Route.Cfg", "send crash 2:250/20\n");
    const std::string packet = OutboundPacket(20, "for 250/20");
    node.write("Outbound/00fa0014.OUT", packet);
    EkResult r = node.run({"PACK"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(node.read("Outbound/00fa0014.OUT"), packet);
    EXPECT_TRUE(Contains(node.log(), "!Error while adding to archive 'C:\\Outbound\\" + PackNode::Bundle(20) + "'\r\n"))
        << node.log();
    EXPECT_EQ(node.names().find(".PKT"), std::string::npos) << node.names();

    const std::string config = node.read("Ek.Cfg");
    node.write("Ek.Cfg", config.substr(0, config.find("pack broken")));
    r = node.run({"PACK"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(node.names(), PackNode::Bundle(20) + " 00fa0014.CLO");
    std::vector<std::string> members = node.members(PackNode::Bundle(20));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(node.member(PackNode::Bundle(20), members[0]), packet);
    EXPECT_EQ(node.read("Outbound/00fa0014.CLO"), node.bundleLine(20));  // listed once
  }
}

// An archiver's 0 counts only when the bundle shows it: made where there
// was none, or changed, and not left empty. Otherwise the packet stays
// waiting, as after a failed archiver, the bundle stays as it was, and the
// next run with zip adds the packet once.
struct ArchiverCase {
  const char* archiver;  // the define_packer line after its name
  bool bundleBefore;
  const char* logged;  // nullptr: the packet is stored
};

void RunArchiverCase(const ArchiverCase& c) {
  SCOPED_TRACE(std::string(c.archiver) + (c.bundleBefore ? ", bundle there" : ", no bundle"));
  const std::string bundle = PackNode::Bundle(20);
  PackNode node(std::string("define_packer test ") + c.archiver + "\npack test 2:250/20\n");
  node.write("Extra/nothing.sh", "#!/bin/sh\nexit 0\n");
  node.write("Extra/empty.sh", "#!/bin/sh\n: > \"$1\"\n");
  node.write("Extra/remove.sh", "#!/bin/sh\nrm -f -- \"$1\"\n");
  for (const char* script : {"nothing.sh", "empty.sh", "remove.sh"}) {
    ASSERT_EQ(::chmod(node.path(std::string("Extra/") + script).c_str(), 0755), 0);
  }
  node.write("Route.Cfg", "send crash 2:250/20\n");
  const std::string older = OutboundPacket(20, "already bundled");
  std::vector<std::string> membersBefore;
  if (c.bundleBefore) {
    node.write("Extra/11111111.PKT", older);
    int code = -1;
    ek_test::ToolOutput(node.path(), {"zip", "-j", "-q", node.path("Outbound/" + bundle), "Extra/11111111.PKT"},
                        &code);
    ASSERT_EQ(code, 0);
    membersBefore = node.members(bundle);
  }
  const std::string bundleBytes = node.read("Outbound/" + bundle);
  const std::string packet = OutboundPacket(20, "for 250/20");
  node.write("Outbound/00fa0014.OUT", packet);

  EkResult r = node.run({"PACK"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::string log = node.log();
  std::vector<std::string> members = node.members(bundle);
  if (c.logged == nullptr) {
    EXPECT_FALSE(node.exists("Outbound/00fa0014.OUT"));
    ASSERT_EQ(members.size(), membersBefore.size() + 1) << Joined(members);
    EXPECT_EQ(node.member(bundle, members.back()), packet);
    EXPECT_FALSE(Contains(log, "!Error")) << log;
  } else {
    EXPECT_EQ(node.read("Outbound/00fa0014.OUT"), packet);
    EXPECT_EQ(node.exists("Outbound/" + bundle), c.bundleBefore);
    EXPECT_EQ(node.read("Outbound/" + bundle), bundleBytes);
    EXPECT_TRUE(Contains(log, c.logged)) << log;
    EXPECT_TRUE(Contains(log, "!Error while adding to archive 'C:\\Outbound\\" + bundle + "'\r\n")) << log;

    // The next run with a working archiver bundles the packet once.
    const std::string config = node.read("Ek.Cfg");
    node.write("Ek.Cfg", config.substr(0, config.find("pack test")));
    r = node.run({"PACK"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(node.exists("Outbound/00fa0014.OUT"));
    members = node.members(bundle);
    ASSERT_EQ(members.size(), membersBefore.size() + 1) << Joined(members);
    EXPECT_EQ(node.member(bundle, members.back()), packet);
  }
  if (c.bundleBefore) {
    EXPECT_EQ(node.member(bundle, "11111111.PKT"), older);
  }
  EXPECT_EQ(node.names(), bundle + " 00fa0014.CLO");
  EXPECT_EQ(node.read("Outbound/00fa0014.CLO"), node.bundleLine(20));
}

TEST(PackRun, ArchiverEndingWithZeroMustChangeTheBundle) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  const ArchiverCase cases[] = {
      {"zip -j -q", false, nullptr},
      {"zip -j -q", true, nullptr},
      {"zip -m -j -q", true, nullptr},  // moves the packet into the bundle
      {"false", false, "!Error while adding to archive"},
      {"false", true, "!Error while adding to archive"},
      {"true", false, "!Error: 'true' made no archive C:\\Outbound\\"},
      {"true", true, "!Error: 'true' left archive C:\\Outbound\\"},
      {"c:\\extra\\nothing.sh", true, " unchanged"},
      {"touch", false, "!Error: 'touch' left archive C:\\Outbound\\"},  // makes it empty
      {"touch", true, " unchanged"},  // a new time, the same bytes
      {"c:\\extra\\empty.sh", true, " empty"},
      {"c:\\extra\\remove.sh", true, " made no archive"},
  };
  for (const ArchiverCase& c : cases) RunArchiverCase(c);
}

// Routing files a sysop may get wrong: the warnings, no loop, nothing run
// that was not written as a command, the packets kept.
TEST(PackRun, BadRoutingLines) {
  const std::string packet = OutboundPacket(20, "for 250/20");
  const std::string longDos = "dos touch HIT" + std::string(1100, ' ') + "x\n";
  const std::string longComment = "; " + std::string(1100, '-') + "dos touch HIT\n";
  const std::vector<PackCase> cases = {
      {"an unknown verb",
       "frobnicate crash 2:250/20\npoll crash 2:250/21\n",
       {"PACK"},
       {{"Outbound/00fa0014.OUT", packet}},
       "00fa0014.OUT " + Flow(21),
       {{"Outbound/00fa0014.OUT", packet}},
       {"!Warning: Unknown routing command 'frobnicate crash 2:250/20'\r\n"},
       "",
       {}},
      {"lines longer than a line: neither head nor tail runs",
       longDos + longComment + "poll crash 2:250/21\n",
       {"PACK"},
       {},
       Flow(21),
       {},
       {"!Warning: Line 1 of 'c:\\route.cfg' is longer than 1022 characters; it is ignored\r\n",
        "!Warning: Line 2 of 'c:\\route.cfg' is longer than 1022 characters; it is ignored\r\n"},
       "",
       [](const PackNode& n, const EkResult&) { EXPECT_FALSE(n.exists("HIT")); }},
      {"defines that name themselves or each other",
       "define a b a\ndefine x (y)\ndefine y (x)\npoll crash a\npoll crash x\npoll crash 2:250/21\n",
       {"PACK"},
       {},
       Flow(21),
       {},
       {"!Warning: Unknown routing command 'poll crash b b b", "!Warning: Unknown routing command 'poll crash (y)'\r\n"},
       "",
       {}},
      {"addresses out of range",
       "poll crash 2:250/70000\npoll crash 2:250/-5\npoll crash 2:-99/3\nsend crash 2:250/20 -q\n"
       "poll crash 2:250/21\n",
       {"PACK"},
       {{"Outbound/00fa0014.OUT", packet}},
       "00fa0014.OUT " + Flow(21),
       {{"Outbound/00fa0014.OUT", packet}},
       {"!Warning: Unknown routing command 'poll crash 2:250/70000'\r\n",
        "!Warning: Unknown routing command 'poll crash 2:250/-5'\r\n",
        "!Warning: Unknown routing command 'poll crash 2:-99/3'\r\n",
        "!Warning: Unknown routing command 'send crash 2:250/20 -q'\r\n"},
       "",
       [](const PackNode&, const EkResult& r) {
         EXPECT_TRUE(Contains(r.out, "Address out of range in line #1 of routing file.\n")) << r.out;
       }},
  };
  for (const PackCase& c : cases) RunCase(c);

  // The same on the command line: refused as a whole, nothing done.
  PackNode node;
  node.write("Outbound/00fa0014.OUT", packet);
  EkResult r = node.run({"send", "crash", "2:250/20", "-q"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(Contains(r.out, "Bad routing command 'send crash 2:250/20 -q'\n")) << r.out;
  EXPECT_EQ(node.names(), "00fa0014.OUT");
}

// A node whose directory name holds shell characters: the archiver and the
// programs of dos commands get the paths as single arguments, so nothing a
// name makes up runs, with or without the command interpreter.
TEST(PackRun, ShellCharactersInTheNodesPathsRunNothing) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  for (const char* swap : {"", "swap\n"}) {
    SCOPED_TRACE(*swap ? "through the interpreter" : "started directly");
    ScratchDir root;
    const std::string hostile = root.path("it's $(touch HIT) `touch HIT`;touch HIT;x");
    PackNode node(swap, hostile);
    ::mkdir(node.path("Tools").c_str(), 0755);
    node.write("Tools/mark.sh", "#!/bin/sh\necho \"$@\" > ran\n");
    ASSERT_EQ(::chmod(node.path("Tools/mark.sh").c_str(), 0755), 0);
    // With swap the first word is a program found on the disk; without it
    // the text goes to the interpreter as the sysop wrote it.
    const std::string dos = *swap ? "dos C:\\Tools\\mark.sh one two\n" : "dos echo one two > ran\n";
    node.write("Route.Cfg", "send crash 2:250/20\n" + dos);
    const std::string packet = OutboundPacket(20, "for 250/20");
    node.write("Outbound/00fa0014.OUT", packet);
    EkResult r = node.run({"PACK"}, root.path());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string bundle = PackNode::Bundle(20);
    EXPECT_EQ(node.names(), bundle + " 00fa0014.CLO") << r.out;
    std::vector<std::string> members = node.members(bundle);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(node.member(bundle, members[0]), packet);
    EXPECT_EQ(node.read("Outbound/00fa0014.CLO"), node.bundleLine(20));
    EXPECT_EQ(root.readFile("ran"), "one two\n");  // the child runs in ek's directory
    EXPECT_FALSE(root.exists("HIT"));
    EXPECT_FALSE(node.exists("HIT"));
    EXPECT_FALSE(node.exists("Outbound/HIT"));
  }
}

// Every sequence character of today's bundles in use, each bundle above
// the size limit: the packet goes into one of them, which keeps what it
// held, with a warning; no bundle is lost and the run ends.
TEST(PackRun, SequenceCharactersUsedUp) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  PackNode node("compressed_mail_max_bytes 1\n");
  node.write("Route.Cfg", "send crash 2:250/20\n");
  std::string listed;
  for (char sequence = '0'; sequence <= '9'; ++sequence) {
    const std::string bundle = PackNode::Bundle(20, sequence);
    const std::string member = std::string("old") + sequence + ".pkt";
    node.write("Outbound/" + member, "old packet");
    int code = -1;
    ek_test::ToolOutput(node.path("Outbound"), {"zip", "-j", "-q", "-m", bundle, member}, &code);
    ASSERT_EQ(code, 0);
    listed += node.bundleLine(20, sequence);
  }
  node.write("Outbound/00fa0014.CLO", listed);
  const std::string packet = OutboundPacket(20, "for 250/20");
  node.write("Outbound/00fa0014.OUT", packet);
  EkResult r = node.run({"PACK"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(node.exists("Outbound/00fa0014.OUT"));
  EXPECT_EQ(node.read("Outbound/00fa0014.CLO"), listed);  // the chosen bundle is listed already
  int joined = 0;
  for (char sequence = '0'; sequence <= '9'; ++sequence) {
    const std::string bundle = PackNode::Bundle(20, sequence);
    std::vector<std::string> members = node.members(bundle);
    ASSERT_FALSE(members.empty()) << bundle;
    EXPECT_EQ(members[0], std::string("old") + sequence + ".pkt");
    if (members.size() == 2) {
      ++joined;
      EXPECT_EQ(node.member(bundle, members[1]), packet);
    }
  }
  EXPECT_EQ(joined, 1);
  EXPECT_TRUE(Contains(node.log(), "!Warning: Every sequence character of today's bundles for 2:250/20 is in use; "
                                   "adding to 'C:\\Outbound\\0000fff6."))
      << node.log();
}

// max_msgs 1 in TOSS SCAN with PACK: after each forwarded message the queue
// is written and PACK bundles it; a netmail_scan in that PACK is skipped,
// the one at the end of the run is not. Without PACK the toss goes on and
// the run ends with code 5.
TEST(PackRun, MaxMsgsPacksInTheMiddleOfATossOrEndsWithCodeFive) {
  ASSERT_TRUE(ek_test::ProgramInstalled("zip", "zip"));
  ASSERT_TRUE(ek_test::ProgramInstalled("unzip", "unzip"));
  for (bool pack : {true, false}) {
    SCOPED_TRACE(pack ? "with PACK" : "without PACK");
    PackNode node("max_msgs 1\n");
    node.write("Route.Cfg", "send normal 2:250/30\nnetmail_scan C:\\Extra\n");
    PacketBuilder inbound({2, 250, 20, 0}, {2, 250, 10, 0});
    for (const char* subject : {"one", "two", "three"}) {
      inbound.echomail("NET_DEV", subject, std::string("Body of ") + subject);
    }
    node.write("Inbound/00000001.PKT", inbound.bytes());
    // A local netmail in the folder of the netmail_scan command.
    const MsgHeader h = test::MessageHeader({"Sysop", "Joe", "Extra", "20 Dec 26  10:00:00"},
                                            kMsgPrivate | kMsgKillSent | kMsgLocal, 250, 10, 250, 40);
    node.write("Extra/2.Msg", test::MessageFileBytes(h, "Extra text\r"));

    Args args{"TOSS", "SCAN"};
    if (pack) args.push_back("PACK");
    EkResult r = node.run(args);
    EXPECT_EQ(node.names("Echo/Net_Dev").find("4.Msg") != std::string::npos, true) << node.names("Echo/Net_Dev");
    if (!pack) {
      EXPECT_EQ(r.exitCode, 5) << r.out;
      EXPECT_TRUE(Contains(r.out, "PACK not specified; finishing toss of current bundle.\n")) << r.out;
      std::vector<PacketMessage> queued = ek_test::ReadPacketMessages(node.read("Outbound/00fa001e.OUT"));
      EXPECT_EQ(queued.size(), 3u);
      EXPECT_TRUE(node.exists("Extra/2.Msg"));
      continue;
    }
    EXPECT_EQ(r.exitCode, 4) << r.out;  // mail sent
    EXPECT_TRUE(Contains(r.out, "'MaxMsgs' reached.\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Finishing toss of current bundle.\n")) << r.out;
    // Each message was bundled by its own PACK: three packets of one
    // message each, nothing left unbundled.
    const std::string bundle = PackNode::Bundle(30);
    std::vector<std::string> members = node.members(bundle);
    ASSERT_EQ(members.size(), 3u) << Joined(members);
    std::vector<std::string> subjects;
    for (const std::string& m : members) {
      std::vector<PacketMessage> in = ek_test::ReadPacketMessages(node.member(bundle, m));
      ASSERT_EQ(in.size(), 1u) << m;
      subjects.push_back(in[0].subject);
    }
    EXPECT_EQ(Joined(subjects), "one two three");
    EXPECT_FALSE(node.exists("Outbound/00fa001e.OUT"));
    EXPECT_EQ(node.read("Outbound/00fa001e.FLO"), node.bundleLine(30));
    // The netmail_scan ran once, in the PACK at the end.
    EXPECT_FALSE(node.exists("Extra/2.Msg"));
    std::vector<PacketMessage> netmail = ek_test::ReadPacketMessages(node.read("Outbound/00fa0028.OUT"));
    ASSERT_EQ(netmail.size(), 1u);
    EXPECT_EQ(netmail[0].subject, "Extra");
  }
}

}  // namespace
}  // namespace ek
