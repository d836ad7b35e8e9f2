/*
 * Fills a test node with mail and afterwards counts what became of it, to show that runs cut short
 * and repeated still deliver each message once. The methods that add mail give each message a
 * subject of its own and note in where_ the directory it belongs in; local_ and replies_ hold what
 * else is expected of some of them. Once ek has run, check() compares the stored messages with
 * these notes, and checkOutbound() does the same for the packets and bundles of the links. Set-up
 * comes first: linkTwoNodes() names the links to check, and makePrivateReplies() works on messages
 * that writeLocalMessages() has made.
 */
#include "e2e/crash_node.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "base/ascii.h"
#include "base/format.h"
#include "e2e/toss_node.h"
#include "inbound/bundle_test_support.h"
#include "support/message_file.h"
#include "support/packet_reader.h"

namespace ek::e2e {

// The number of kills comes from EK_KILLS; unset, not a number, zero or negative gives 30.
int KillCount() {
  const char* text = std::getenv("EK_KILLS");
  const int kills = text ? std::atoi(text) : 0;
  return kills > 0 ? kills : 30;
}

void ReportKills(int kills, int killedMidRun, const OnceTally& total) {
  std::cout << "kills: " << kills << " (" << killedMidRun << " before the run ended), messages: " << total.messages
            << ", lost: " << total.lost << ", doubled: " << total.doubled << ", torn: " << total.torn
            << ", left over: " << total.leftOver << ", marks amiss: " << total.marks << "\n";
  // Integer division: of 30 kills at least 11 must have hit a run still going, or the test has
  // shown little.
  EXPECT_GT(killedMidRun, kills / 3);  // the kills fell inside the runs
}

namespace {

// The two arrays run in parallel: one index gives an area's directory and its tag. The directory
// strings are also the values in where_, which check() compares with the directory it reads.
constexpr const char* kAreaDirs[] = {"Echo/Net_Dev", "Echo/Sysops"};
constexpr const char* kAreaTags[] = {"NET_DEV", "SYSOPS"};

// Dates a file `age` minutes back, so that the packets are tossed in order.
void Age(const std::string& path, int age) {
  struct timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= age * 60;
  times[1] = times[0];
  utimes(path.c_str(), times);
}

}  // namespace

void OnceTally::add(const OnceTally& other) {
  messages += other.messages;
  lost += other.lost;
  doubled += other.doubled;
  torn += other.torn;
  leftOver += other.leftOver;
  marks += other.marks;
  notes += other.notes;
}

// The configuration is extended by reading it and writing it back, so the node has to be laid out
// first. src is where bundles are put together, outside the node's inbound.
CrashNode::CrashNode(const ScratchDir& dir) : dir_(dir) {
  LayOutTossNode(dir);
  dir.makeDir("src");
  dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "zip_unpack 0 unzip -o -j -qq %s\n");
}

// Drops `packets` loose packets and one bundle of two more, so (packets + 2) * perPacket messages
// in all. File names are the same in each call, so mail of an earlier call should have been tossed
// before the next.
void CrashNode::dropMail(std::mt19937& random, int packets, int perPacket) {
  auto build = [&](int messages) {
    PacketBuilder packet(kLink, kUs);
    for (int i = 0; i < messages; ++i) {
      // next_ runs on through all methods that make mail, so a subject stands for one message and
      // can serve as its key in the maps.
      const std::string subject = Format("message %d", next_++);
      const int kind = static_cast<int>(random() % 3);
      if (kind == 2) {
        packet.message(Message(kUs, subject, "Netmail for the sysop\r"));
        where_[subject] = "Netmail";
      } else {
        packet.message(Echo(kAreaTags[kind], subject, std::string(random() % 2000, 'x')));
        where_[subject] = kAreaDirs[kind];
      }
    }
    return packet.bytes();
  };
  for (int p = 0; p < packets; ++p) {
    const std::string name = Format("Inbound/%08x.PKT", 0x100 + p);
    dir_.writeFile(name, build(perPacket));
    // The first packet is 60 minutes old, the next 59 and so on; more than 61 packets would reach
    // into the future.
    Age(dir_.path(name), 60 - p);
  }
  dir_.writeFile("src/0000aa01.pkt", build(perPacket));
  dir_.writeFile("src/0000aa02.pkt", build(perPacket));
  ::unlink(dir_.path("src/b.zip").c_str());
  // The old archive was removed just before, so zip starts a new one instead of updating it.
  test::RunTool(dir_.path("src"), {"zip", "-q", "b.zip", "0000aa01.pkt", "0000aa02.pkt"});
  dir_.writeFile("Inbound/0000000a.mo0", dir_.readFile("src/b.zip"));
}

void CrashNode::useSmallStore() { dir_.writeFile("Ek.Cfg", dir_.readFile("Ek.Cfg") + "buffersize small\n"); }

void CrashNode::linkTwoNodes() {
  dir_.writeFile("Areas.Bbs",
                 "Test node ! Sysop\r\n"
                 "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30 2:250/40\r\n"
                 "Echo\\Sysops SYSOPS 2:250/20 2:250/30 2:250/40\r\n");
  // The order matters: checkOutbound() takes the first link as the one the packets came from. The
  // names are net and node in hex: 00fa is 250, and 0014, 001e and 0028 are 20, 30 and 40.
  links_ = {"Outbound/00fa0014.OUT", "Outbound/00fa001e.OUT", "Outbound/00fa0028.OUT"};
}

void CrashNode::writeLocalMessages(std::mt19937& random, int perArea) {
  for (int area = 0; area < 2; ++area) {
    for (int i = 0; i < perArea; ++i) {
      const std::string subject = Format("local %d", next_++);
      std::string text = std::string(random() % 3000, 'y') + "\r";
      // About half the messages already carry a tear line and an origin line, so that scanning
      // meets both kinds.
      if (random() % 2 == 0) text += "--- \r * Origin: here (2:250/10)\r";
      const MsgHeader header =
          test::MessageHeader({"Sysop", "All", subject, "01 Jan 26  10:00:00"}, kMsgLocal);
      // Numbering begins at 2.MSG because 1.MSG holds the area's high water mark.
      const std::string file = Format("%s/%d.MSG", kAreaDirs[area], i + 2);
      dir_.writeFile(file, test::MessageFileBytes(header, text));
      local_[subject] = file;
      where_[subject] = kAreaDirs[area];
    }
  }
}

// Turns some local messages into private replies to 2.MSG of their area. Call it after
// writeLocalMessages(), since it reads local_ and the files named there.
void CrashNode::makePrivateReplies() {
  dir_.writeFile("Ek.Cfg", dir_.readFile("Ek.Cfg") + "netmail_private_echomail\n");
  for (const char* area : kAreaDirs) {
    const std::string answered = Format("%s/2.MSG", area);
    std::string bytes = dir_.readFile(answered);
    if (bytes.find(" * Origin: ") == std::string::npos) {
      // The answered message needs an origin line to show where it came from. It goes in before
      // the last byte, the NUL that ends the text.
      bytes.insert(bytes.size() - 1, "--- \r * Origin: there (2:250/99)\r");
      dir_.writeFile(answered, bytes);
    }
  }
  int n = 0;
  for (const auto& [subject, file] : local_) {
    // Takes the 2nd, 5th, 8th and so on of local_, but not a 2.MSG, which would be a reply to
    // itself. n counts the skipped ones too.
    if (n++ % 3 != 1 || file.ends_with("/2.MSG")) continue;
    std::string bytes = dir_.readFile(file);
    MsgHeader header = test::MessageFileHeader(bytes);
    header.attribute |= kMsgPrivate;
    header.replyTo = 2;
    // The old header and the closing NUL are left out of the text passed on.
    dir_.writeFile(file, test::MessageFileBytes(header, bytes.substr(kMsgHeaderSize, bytes.size() - kMsgHeaderSize - 1)));
    // One netmail copy is expected on top of the message in its area, which where_ goes on
    // listing.
    replies_[subject] = 1;
  }
}

// Puts echomail from the link into Bad, to be moved from there to its area. One still lying in Bad
// afterwards is counted by check() as both lost and doubled.
void CrashNode::dropFolderMail(std::mt19937& random, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string subject = Format("folder %d", next_++);
    const int area = static_cast<int>(random() % 2);
    const MsgHeader header = test::MessageHeader({"Someone", "All", subject, "01 Jan 26  10:00:00"}, 0,
                                                 static_cast<uint16_t>(kLink.net), static_cast<uint16_t>(kLink.node),
                                                 static_cast<uint16_t>(kUs.net), static_cast<uint16_t>(kUs.node));
    const std::string text = ek_test::EchomailText(kAreaTags[area], std::string(random() % 2000, 'z'), kLink);
    dir_.writeFile(Format("Bad/%d.MSG", i + 1), test::MessageFileBytes(header, text));
    where_[subject] = kAreaDirs[area];
  }
}

// Routes are given for 30 and 40 only, so the packet for 20 may stay unbundled; checkOutbound()
// allows for that.
void CrashNode::bundleForLinks() {
  dir_.writeFile("Ek.Cfg", dir_.readFile("Ek.Cfg") + "routing_config_file Route.Cfg\nold_arcmail_ext\n");
  dir_.writeFile("Route.Cfg", "send crash 2:250/30\nsend normal 2:250/40\n");
  bundles_ = true;
}

// The messages of a link's bundles (stem "0000" and the node difference,
// any day and sequence), each bundle unpacked with the real unzip, and
// whether the link's flow files list each bundle once.
void CrashNode::readBundles(const std::string& link, std::map<std::string, int>& seen, OnceTally& tally) const {
  const std::string base = link.substr(link.find('/') + 1, 8);  // the link's net and node
  const int node = std::stoi(base.substr(4), nullptr, 16);
  // The difference wraps round in 16 bits: for "Outbound/00fa001e.OUT" the node is 30, 10 - 30 is
  // -20, and the stem becomes "0000ffec".
  const std::string stem = Format("0000%04x", static_cast<unsigned>(static_cast<uint16_t>(10 - node)));
  std::string flows;
  for (const std::string& name : dir_.listNames("Outbound")) {
    // Eight characters, a dot, one letter of either flavour and "LO", as in 00fa0014.CLO.
    if (name.rfind(base, 0) == 0 && name.size() == 12 && name.substr(10) == "LO") {
      flows += ToLower(dir_.readFile("Outbound/" + name));
    }
  }
  for (const std::string& name : dir_.listNames("Outbound")) {
    if (name.rfind(stem, 0) != 0) continue;
    const std::string into = "unpacked/" + name;
    dir_.makeDir("unpacked");
    dir_.makeDir(into);
    if (test::RunTool(dir_.path(into), {"unzip", "-qq", dir_.path("Outbound/" + name)}) != 0) {
      ++tally.torn;
      tally.notes += "bundle " + name + " does not unpack\n";
    }
    // Read even after a failed unzip, so that messages which did come out are not reported as lost
    // as well.
    for (const std::string& member : dir_.listNames(into)) {
      const ek_test::ReadPacket packet = ek_test::ParsePacket(dir_.readFile(into + "/" + member));
      if (!packet.ok) {
        ++tally.torn;
        tally.notes += name + ":" + member + ": " + packet.problem + "\n";
      }
      for (const ek_test::ReadPackedMsg& message : packet.messages) ++seen[message.subject];
    }
    const std::string line = "#" + ToLower(dir_.path("Outbound/" + name)) + "\r\n";
    size_t listed = 0;
    for (size_t at = flows.find(line); at != std::string::npos; at = flows.find(line, at + 1)) ++listed;
    // A bundle that no flow file lists is counted here too, under doubled, with "0 times" in the
    // notes.
    if (listed != 1) {
      ++tally.doubled;
      tally.notes += Format("bundle %s listed %d times\n", name.c_str(), static_cast<int>(listed));
    }
  }
}

// Expects linkTwoNodes() to have been called: without links no packet is looked at, and the
// SEEN-BY line wanted below names all four nodes.
OnceTally CrashNode::checkOutbound() const {
  OnceTally tally;
  for (const std::string& link : links_) {
    // Copies in the link's .OUT packet and in its bundles are added up, so a message present in
    // both shows as doubled.
    std::map<std::string, int> seen;
    const bool sender = link == links_.front();
    if (dir_.exists(link)) {
      const ek_test::ReadPacket packet = ek_test::ParsePacket(dir_.readFile(link));
      if (!packet.ok) {
        ++tally.torn;
        tally.notes += link + ": " + packet.problem + "\n";
      }
      for (const ek_test::ReadPackedMsg& message : packet.messages) ++seen[message.subject];
    }
    if (bundles_) readBundles(link, seen, tally);
    if (bundles_ && !sender && dir_.exists(link)) {
      ++tally.leftOver;
      tally.notes += link + " was not bundled\n";
    }
    for (const auto& [subject, where] : where_) {
      // The link that sent the packets has seen what came from it.
      const bool wanted = where != "Netmail" && (!sender || local_.count(subject) != 0);
      const int n = seen[subject];
      if (wanted && n == 0) {
        ++tally.lost;
        tally.notes += "'" + subject + "' not in " + link + "\n";
      } else if (n > (wanted ? 1 : 0)) {
        // Only copies beyond the expected number count: three of a wanted message add 2, one of an
        // unwanted message adds 1.
        tally.doubled += n - (wanted ? 1 : 0);
        tally.notes += Format("'%s' %d times in %s\n", subject.c_str(), n, link.c_str());
      }
    }
  }
  for (const auto& [subject, file] : local_) {
    const std::string bytes = dir_.readFile(file);
    const MsgHeader header = test::MessageFileHeader(bytes);
    // A scanned message has lost its local flag, gained the SEEN-BY line and still ends in its
    // NUL. A file that is empty fails as well.
    if (bytes.empty() || bytes.back() != '\0' || (header.attribute & kMsgLocal) ||
        bytes.find("SEEN-BY: 250/10 20 30 40") == std::string::npos) {
      ++tally.torn;
      tally.notes += "not marked as scanned: " + file + "\n";
    }
  }
  // An unbroken run leaves each mark at the last message of its area (every
  // message there is tossed and forwarded, or scanned); a mark above it
  // would pass over the next local message.
  for (const char* area : kAreaDirs) {
    // stoul stops at the dot, so "12.MSG" gives 12. Starting from 1 covers an area that holds no
    // messages.
    unsigned last = 1;
    for (const std::string& name : dir_.listNames(area)) last = std::max(last, static_cast<unsigned>(std::stoul(name)));
    const std::string mark = std::string(area) + "/1.MSG";
    // The mark is kept in the replyTo field of 1.MSG; without that file it is taken as 1.
    const unsigned at = dir_.exists(mark) ? test::MessageFileHeader(dir_.readFile(mark)).replyTo : 1;
    if (at > last) {
      ++tally.marks;
      tally.notes += Format("the high water mark of %s is %u, its last message %u\n", area, at, last);
    }
  }
  for (const char* left : {"EKOUT.JNL", "EKPACK.JNL", "Outbound/EKPACK.TMP"}) {
    if (dir_.exists(left)) {
      ++tally.leftOver;
      tally.notes += std::string("left in the node: ") + left + "\n";
    }
  }
  for (const std::string& name : dir_.listNames("Outbound")) {
    if (name.size() > 4 && ToUpper(name.substr(name.size() - 4)) == ".PKT") {
      ++tally.leftOver;
      tally.notes += "left in the outbound: " + name + "\n";
    }
  }
  return tally;
}

OnceTally CrashNode::check() const {
  OnceTally tally;
  tally.messages = static_cast<int>(where_.size() + replies_.size());
  std::map<std::string, int> seen;
  std::map<std::string, int> replies;  // netmail copies of private replies
  // With `counted` false, whatever lies in the directory is one copy too many: nothing is expected
  // to end up in Dupes or Bad.
  auto read = [&](const std::string& rel, bool counted) {
    for (const std::string& name : dir_.listNames(rel)) {
      const std::string bytes = dir_.readFile(rel + "/" + name);
      // The high water mark of a scanned area: a header and text without NUL.
      if (name == "1.MSG" && bytes.size() == 256 && bytes.back() != '\0') continue;
      if (bytes.size() <= kMsgHeaderSize || bytes.back() != '\0') {
        ++tally.torn;
        tally.notes += "torn " + rel + "/" + name + "\n";
        continue;
      }
      MsgHeader header;
      DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), header);
      const std::string subject(FieldText(header.subject));
      // where_ lists this subject under its echo area, so the netmail copy is tallied apart;
      // otherwise it would pass for a message in the wrong directory.
      if (rel == "Netmail" && replies_.count(subject) != 0) {
        ++replies[subject];
        continue;
      }
      const auto expected = where_.find(subject);
      // A message found only in a wrong directory is counted twice over: as doubled here and as
      // lost below, because it does not reach `seen`.
      if (!counted || expected == where_.end() || expected->second != rel) {
        ++tally.doubled;
        tally.notes += "'" + subject + "' in " + rel + "\n";
        continue;
      }
      ++seen[subject];
    }
  };
  for (const char* rel : {"Echo/Net_Dev", "Echo/Sysops", "Netmail"}) read(rel, true);
  for (const char* rel : {"Dupes", "Bad"}) read(rel, false);
  for (const auto& [subject, where] : where_) {
    const int n = seen[subject];
    if (n == 0) {
      ++tally.lost;
      tally.notes += "lost '" + subject + "' of " + where + "\n";
    } else if (n > 1) {
      tally.doubled += n - 1;
      tally.notes += Format("'%s' %d times in %s\n", subject.c_str(), n, where.c_str());
    }
  }
  for (const auto& [subject, wanted] : replies_) {
    const int n = replies[subject];
    if (n < wanted) {
      ++tally.lost;
      tally.notes += "private reply '" + subject + "' not sent as netmail\n";
    } else if (n > wanted) {
      tally.doubled += n - wanted;
      tally.notes += Format("private reply '%s' sent %d times as netmail\n", subject.c_str(), n);
    }
  }
  for (const std::string& name : dir_.listNames("Inbound")) {
    ++tally.leftOver;
    tally.notes += "left in the inbound: " + name + "\n";
  }
  for (const std::string& name : dir_.listNames()) {
    // Work files and unpacked packets in the node's own directory should be gone once a run has
    // finished.
    if (name.rfind("EKUNPACK", 0) == 0 || name == "EKTOSS.JNL" || name.find(".pkt") != std::string::npos ||
        name.find(".PKT") != std::string::npos) {
      ++tally.leftOver;
      tally.notes += "left in the node: " + name + "\n";
    }
  }
  return tally;
}

}  // namespace ek::e2e
