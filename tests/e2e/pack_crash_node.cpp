/*
 * Builds a node directory full of outgoing mail and afterwards reconciles what became of it. Each
 * message gets a subject of its own, and where_ maps that subject to the place it should end up
 * in: a bundle stem or a packet file name. The constructor lays everything out and fills where_
 * and flowLines_; the program under test then runs with environment(); check() reads the directory
 * back and compares. Differences are counted in an OnceTally with a line of text for each, so a
 * single call reports all it finds instead of stopping at the first.
 */
#include "e2e/pack_crash_node.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/format.h"
#include "msgbase/msg_header.h"
#include "support/message_file.h"
#include "support/outside_program.h"
#include "support/packet_builder.h"
#include "support/packet_reader.h"

namespace ek::e2e {

namespace {

constexpr int kOwnNet = 250;
constexpr int kOwnNode = 10;
constexpr int kNetmails = 24;

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, so bytes above 127 go through
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length test has to come first: with a shorter text the subtraction would wrap and substr
  // would throw. Case is ignored, so ".pkt" matches ".PKT".
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == Lower(end);
}

// The place of a bundle for net/node: its stem.
std::string BundlePlace(int net, int node) {
  // The stem is own net minus net, then own node minus node, each wrapped to 16 bits. For 250/30
  // that is 0 and 10 - 30 = -20, giving "bundle 0000ffec"; for 251/0 it is "bundle ffff000a".
  // Without the uint16_t casts a negative difference would print as eight digits.
  return Format("bundle %04x%04x", static_cast<unsigned>(static_cast<uint16_t>(kOwnNet - net)),
                static_cast<unsigned>(static_cast<uint16_t>(kOwnNode - node)));
}

// Splits at LF and drops a CR before it. Blank lines are left out, so callers may look at line[0];
// a last line without LF still counts.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Writes one packet file and records where its messages belong. next_ runs on across calls, so
// subjects stay unique in the whole node ("pm 0", "pm 1", ...); check() relies on that to tell
// messages apart.
void PackCrashNode::packet(const std::string& name, int net, int node, const std::string& place, int messages,
                           int fromNode) {
  ek_test::PacketBuilder builder({2, kOwnNet, static_cast<int16_t>(fromNode), 0},
                                 {2, static_cast<int16_t>(net), static_cast<int16_t>(node), 0});
  for (int i = 0; i < messages; ++i) {
    const std::string subject = Format("pm %d", next_++);
    // Bodies of 0 to 1499 characters vary the packet sizes.
    builder.netmail(static_cast<uint16_t>(net), static_cast<uint16_t>(node), subject,
                    std::string(random_() % 1500, 'y') + "\r");
    where_[subject] = place;
  }
  dir_.writeFile(name, builder.bytes());
}

// Keeps references to dir and random, so both must outlive this object. Sizes and counts are drawn
// from random in the order of the calls below; adding or moving a call changes the node that a
// given seed produces.
PackCrashNode::PackCrashNode(const ScratchDir& dir, std::mt19937& random, bool forwarded)
    : dir_(dir), random_(random) {
  for (const char* d : {"Netmail", "Bad", "Inbound", "Outbound", "Extra", "src", "Echo"}) dir.makeDir(d);
  dir.writeFile("Areas.Bbs", "Pack node ! Sysop\r\nC:\\Echo NET_DEV 2:250/20\r\n");
  dir.writeFile("Ek.Cfg",
                "status_log C:\\Ek.Log\n"
                "address 2:250/10\n"
                "primary_zone 2\n"
                "netmail C:\\Netmail\n"
                "bad_msgs C:\\Bad\n"
                "netfile C:\\Inbound\n"
                "outbound C:\\Outbound\n"
                "pkt_forward crash 2:250/90\n"
                "routing_config_file C:\\Route.Cfg\n"
                "old_arcmail_ext\n"
                "define_packer zip zip -j -q\n"
                "define_packer arj arj a -y\n"
                "pack arj 2:250/50\n");
  dir.writeFile("Route.Cfg",
                "send crash 2:250/20 2:250/30 2:250/80\n"
                "send normal 2:250/50\n"
                "send msg crash 2:250/35\n"
                "route hold 2:251/0 2:251/all\n"
                "change normal hold 2:250/60\n"
                "send noarc hold 2:250/70\n"
                "hostroute\n");
  // Gives 3 to 8 messages for a packet.
  auto count = [&] { return 3 + static_cast<int>(random_() % 6); };
  // The file stem is the net and node in hex: 00fa0014 is 250/20. The place is what the routing
  // file should make of it, not where the packet lies now.
  packet("Outbound/00fa0014.OUT", 250, 20, BundlePlace(250, 20), count());
  packet("Outbound/00fa001e.OUT", 250, 30, BundlePlace(250, 30), count());
  packet("Outbound/00fa0032.OUT", 250, 50, BundlePlace(250, 50), count());
  packet("Outbound/00fa0023.OUT", 250, 35, BundlePlace(250, 35), count());
  packet("Outbound/00fa0050.OUT", 250, 80, BundlePlace(250, 80), count());
  // Four nodes of net 251 share one place, the bundle of their hub 251/0.
  for (int node = 0; node < 4; ++node) {
    packet(Format("Outbound/00fb%04x.OUT", node), 251, node, BundlePlace(251, 0), count());
  }
  // Two packets for one node, both expected in the .HUT file, so the messages of one must be added
  // to those already in the other. The .OUT and .CUT pair for 250/70 works the same way.
  packet("Outbound/00fa003c.OUT", 250, 60, "00fa003c.HUT", count());
  packet("Outbound/00fa003c.HUT", 250, 60, "00fa003c.HUT", count());
  packet("Outbound/00fa0046.OUT", 250, 70, "00fa0046.CUT", count());
  packet("Outbound/00fa0046.CUT", 250, 70, "00fa0046.CUT", count());
  // No routing line names net 252, so hostroute applies: mail for 252/5 and 252/6 is expected in
  // the packet of the host, 252/0.
  packet("Outbound/00fc0005.OUT", 252, 5, "00fc0000.OUT", count());
  packet("Outbound/00fc0006.OUT", 252, 6, "00fc0000.OUT", count());
  packet("Outbound/00fc0000.OUT", 252, 0, "00fc0000.OUT", count());

  // Local netmail for 2:250/20 and 2:250/50, packed by the netmail pass
  // and bundled with their packets; every other one is KillSent.
  for (int i = 0; i < kNetmails; ++i) {
    // Every third message goes to node 50, so 8 of the 24 go there and 16 to node 20.
    const int node = i % 3 == 0 ? 50 : 20;
    const std::string subject = Format("nm %d", i);
    // Messages with an even index are KillSent and must be gone after the run; the others must
    // stay, marked Sent. check() tests for both.
    const uint16_t attribute = static_cast<uint16_t>(kMsgLocal | (i % 2 == 0 ? kMsgKillSent : 0));
    const MsgHeader header = test::MessageHeader({"Sam Sysop", "Joe", subject, "15 Mar 24  11:00:00"}, attribute,
                                                 kOwnNet, kOwnNode, 250, static_cast<uint16_t>(node));
    dir.writeFile(Format("Netmail/%d.MSG", i + 1),
                  test::MessageFileBytes(header, std::string(random_() % 800, 'n') + "\r"));
    where_[subject] = BundlePlace(250, node);
  }

  if (forwarded) {
    packet("Inbound/00000101.PKT", 250, 90, BundlePlace(250, 90), count(), 20);
    packet("Inbound/00000102.PKT", 250, 90, BundlePlace(250, 90), count(), 20);
  }

  // Today's bundle for 2:250/30 holds a packet already and is listed.
  packet("src/11111111.PKT", 250, 30, BundlePlace(250, 30), count());
  // The zip is made in src, which check() does not look at, and then copied to the outbound. Its
  // messages are in where_ too, so a run that replaced the bundle instead of adding to it would
  // show up as lost mail.
  ek_test::ToolOutput(dir.path("src"), {"zip", "-q", "-j", "b.zip", "11111111.PKT"});
  dir.writeFile("Outbound/0000ffec.MO0", dir.readFile("src/b.zip"));
  dir.writeFile("Outbound/00fa001e.CLO", "#" + dir.path("Outbound/0000ffec.MO0") + "\r\n");

  // 2:250/80 has a normal and a crash flow file: the send reflavours the
  // one onto the other.
  dir.writeFile("Extra/a.txt", "a");
  dir.writeFile("Extra/b.txt", "b");
  // Kept without line ends, as Lines() returns them, so that check() can look them up directly.
  flowLines_ = {"^" + dir.path("Extra/a.txt"), dir.path("Extra/b.txt")};
  dir.writeFile("Outbound/00fa0050.FLO", flowLines_[0] + "\r\n");
  dir.writeFile("Outbound/00fa0050.CLO", flowLines_[1] + "\r\n");
}

std::vector<std::pair<std::string, std::string>> PackCrashNode::environment() const {
  // The configuration names its files on C:, and EK_DRIVE_C gives the scratch directory for that
  // drive.
  return {{"EK_DRIVE_C", dir_.path()}, {"EKCFG", dir_.path("Ek.Cfg")}};
}

OnceTally PackCrashNode::check() const {
  OnceTally tally;
  tally.messages = static_cast<int>(where_.size());
  std::map<std::string, std::map<std::string, int>> seen;  // subject -> place -> times
  auto note = [&](int& counter, const std::string& text) {
    ++counter;
    tally.notes += text + "\n";
  };
  // Messages that could be read from a torn packet are still counted, so the damage is reported as
  // torn and only the missing messages as lost.
  auto readPacket = [&](const std::string& what, const std::string& bytes, const std::string& place) {
    const ek_test::ReadPacket p = ek_test::ParsePacket(bytes);
    if (!p.ok) note(tally.torn, "torn packet " + what + ": " + p.problem);
    for (const ek_test::ReadPackedMsg& m : p.messages) ++seen[m.subject][place];
  };

  std::vector<std::string> bundles;  // host paths
  std::map<std::string, std::vector<std::string>> flows;  // flow file -> lines
  int unpacked = 0;
  for (const std::string& name : dir_.listNames("Outbound")) {
    const std::string rel = "Outbound/" + name;
    // "UT" takes in .OUT, .HUT and .CUT; "LO" does the same for the flow files. The place of a
    // packet is its file name as listed, so the flavour in the extension counts.
    if (EndsWith(name, "UT")) {
      readPacket(rel, dir_.readFile(rel), name);
    } else if (EndsWith(name, "LO")) {
      flows[name] = Lines(dir_.readFile(rel));
    } else if (name.size() == 12 && name[8] == '.' && !EndsWith(name, ".PKT")) {
      const std::string bytes = dir_.readFile(rel);
      // A directory for each bundle keeps members of the same name in different bundles from
      // mixing.
      const std::string into = Format("unpacked/%d", unpacked++);
      dir_.makeDir("unpacked");
      dir_.makeDir(into);
      // Stays -1 when the first bytes are neither those of a zip nor of an arj archive, so such a
      // file is noted as torn too.
      int code = -1;
      if (bytes.rfind("PK", 0) == 0) {
        ek_test::ToolOutput(dir_.path(into), {"unzip", "-qq", dir_.path(rel)}, &code);
      } else if (bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0x60 &&
                 static_cast<unsigned char>(bytes[1]) == 0xEA) {
        ek_test::ToolOutput(dir_.path(into), {"arj", "e", "-y", dir_.path(rel)}, &code);
      }
      if (code != 0) note(tally.torn, "bundle " + name + " does not unpack");
      bundles.push_back(dir_.path(rel));
      for (const std::string& member : dir_.listNames(into)) {
        if (!EndsWith(member, ".PKT")) note(tally.leftOver, "member " + member + " of " + name);
        // Only the lowered stem makes the place, so any extension of the bundle will do:
        // 0000ffec.MO0 gives "bundle 0000ffec", as BundlePlace() does.
        readPacket(name + ":" + member, dir_.readFile(into + "/" + member), "bundle " + Lower(name.substr(0, 8)));
      }
    } else {
      note(tally.leftOver, "left in the outbound: " + name);
    }
  }
  // The netmail pass leaves each message it packed marked Sent or deleted;
  // the messages that announce bundles wait for the mailer.
  std::vector<std::string> announced;  // subjects
  for (const std::string& name : dir_.listNames("Netmail")) {
    const std::string bytes = dir_.readFile("Netmail/" + name);
    MsgHeader header;
    if (bytes.size() >= kMsgHeaderSize) DecodeMsgHeader(reinterpret_cast<const uint8_t*>(bytes.data()), header);
    // The length is given because the zero byte is part of the comparison; a plain literal would
    // end before it.
    if (bytes.size() >= kMsgHeaderSize && bytes.rfind(std::string("ARCmail\0", 8), 0) == 0) {
      // The subject may fill its field with no zero at the end, hence strnlen.
      announced.push_back(Lower(std::string(header.subject.data(), strnlen(header.subject.data(), header.subject.size()))));
    } else if (bytes.size() < kMsgHeaderSize || !(header.attribute & kMsgSent) || (header.attribute & kMsgKillSent)) {
      note(tally.leftOver, "netmail " + name + " not marked Sent");
    }
  }
  for (const std::string& name : dir_.listNames("Inbound")) note(tally.leftOver, "left in the inbound: " + name);
  for (const std::string& name : dir_.listNames("Bad")) note(tally.leftOver, "left in Bad: " + name);
  for (const std::string& name : dir_.listNames()) {
    if (name.rfind("EKPACK", 0) == 0 || name == "EKTOSS.JNL" || name.rfind("EKUNPACK", 0) == 0 || EndsWith(name, ".PKT")) note(tally.leftOver, "left in the node: " + name);
  }

  for (const auto& [subject, place] : where_) {
    int times = 0;
    // Indexing seen adds an empty entry for a subject that was not found, which makes times 0. A
    // message found once but in the wrong place counts as doubled, not lost.
    for (const auto& [at, n] : seen[subject]) {
      times += n;
      if (at != place) note(tally.doubled, "'" + subject + "' in " + at + ", not " + place);
    }
    if (times == 0) note(tally.lost, "lost '" + subject + "' of " + place);
    if (times > 1) note(tally.doubled, Format("'%s' %d times", subject.c_str(), times));
  }
  for (const auto& [subject, places] : seen) {
    if (where_.count(subject) == 0) note(tally.doubled, "a message no one sent: '" + subject + "'");
  }

  // Each bundle listed once; each "#" line names a bundle that is there.
  std::map<std::string, int> listed;
  for (const auto& [flow, lines] : flows) {
    // Counts run over all flow files together, so a bundle named in two of them gets 2 and is
    // reported below.
    for (const std::string& line : lines) ++listed[Lower(line)];
  }
  // A bundle is listed in a flow file, or announced by a message whose
  // subject is its path (as far as the subject has room).
  for (const std::string& subject : announced) {
    int found = 0;
    for (const std::string& bundle : bundles) {
      // A subject cut short could be the start of several bundle paths; found++ credits just the
      // first match. An empty subject matches none and is reported as lost.
      if (!subject.empty() && Lower(bundle).rfind(subject, 0) == 0 && found++ == 0) ++listed["#" + Lower(bundle)];
    }
    if (found == 0) note(tally.lost, "announced, not there: " + subject);
  }
  for (const std::string& bundle : bundles) {
    // A bundle no one lists is created here with count 0, and so is reported as well.
    const int n = listed["#" + Lower(bundle)];
    if (n != 1) note(tally.doubled, Format("bundle %s listed %d times", bundle.c_str(), n));
  }
  for (const auto& [line, n] : listed) {
    if (line[0] != '#') continue;
    const bool there = std::any_of(bundles.begin(), bundles.end(),
                                   [&](const std::string& b) { return "#" + Lower(b) == line; });
    if (!there) note(tally.lost, "listed, not there: " + line);
  }
  // These lines may have moved to another flow file, but must exist exactly once: 0 counts as
  // lost, 2 or more as doubled.
  for (const std::string& line : flowLines_) {
    const int n = listed[Lower(line)];
    if (n != 1) note(n == 0 ? tally.lost : tally.doubled, Format("flow line %s %d times", line.c_str(), n));
  }
  return tally;
}

}  // namespace ek::e2e
