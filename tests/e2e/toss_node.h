// A scratch node for end-to-end toss tests: areas NET_DEV and SYSOPS, the
// netmail, bad-message, duplicate, inbound and outbound directories, and
// helpers to drop dated packets and read back what was stored.
#pragma once

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "msgbase/msg_header.h"
#include "support/ek_runner.h"
#include "support/packet_builder.h"
#include "support/message_file.h"
#include "support/scratch_dir.h"

namespace ek::e2e {

using ek_test::EkResult;
using ek_test::PacketBuilder;
using ek_test::PacketMessage;
using Args = std::vector<std::string>;

// Zone, net, node and point. kUs matches the address line of Ek.Cfg, kLink is a link of both
// areas, and kOther appears in neither file.
const NetAddress kUs{2, 250, 10, 0};
const NetAddress kLink{2, 250, 20, 0};
const NetAddress kOther{2, 250, 99, 0};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The sender is kLink in each message built here. Only net and node go into the message, cut to 16
// bits; zone and point of `to` are dropped.
inline PacketMessage Message(const NetAddress& to, std::string subject, std::string text) {
  PacketMessage m;
  m.origNet = static_cast<uint16_t>(kLink.net);
  m.origNode = static_cast<uint16_t>(kLink.node);
  m.destNet = static_cast<uint16_t>(to.net);
  m.destNode = static_cast<uint16_t>(to.node);
  m.subject = std::move(subject);
  m.text = std::move(text);
  return m;
}

// The area line, and the origin of kLink, come from EchomailText. A test that needs echomail
// addressed to another node calls Message with such a text itself.
inline PacketMessage Echo(std::string_view tag, std::string subject, std::string_view body = "Hello") {
  return Message(kUs, std::move(subject), ek_test::EchomailText(tag, body, kLink));
}

// The node's directories, Areas.Bbs and Ek.Cfg.
inline void LayOutTossNode(const ScratchDir& dir) {
  // The directories named in the two files below are all created here; a test for a missing one
  // has to write its own Ek.Cfg.
  for (const char* d : {"Netmail", "Bad", "Dupes", "Inbound", "Outbound", "Echo/Net_Dev", "Echo/Sysops"}) dir.makeDir(d);
  dir.writeFile("Areas.Bbs",
                "Test node ! Sysop\r\n"
                "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n"
                "Echo\\Sysops SYSOPS 2:250/20\r\n");
  dir.writeFile("Ek.Cfg",
                "status_log Ek.Log\n"
                "address 2:250/10\n"
                "primary_zone 2\n"
                "netmail Netmail\n"
                "bad_msgs Bad\n"
                "save_dupes Dupes\n"
                "netfile Inbound\n"
                "outbound Outbound\n"
                "define_packer zip zip -j -q\n");
}

class TossNode : public ::testing::Test {
 protected:
  void SetUp() override { LayOutTossNode(dir); }

  // A packet in the inbound directory, dated `age` minutes back.
  void packet(const std::string& name, const std::string& bytes, int age) {
    // The file has to be written before its time is set, since writing would set the time to now
    // again.
    dir.writeFile("Inbound/" + name, bytes);
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    // Minutes to seconds: an age of 60 puts the packet 3600 seconds back. Access and modification
    // time get the same value.
    times[0].tv_sec -= age * 60;
    times[1] = times[0];
    ASSERT_EQ(utimes(dir.path("Inbound/" + name).c_str(), times), 0);
  }

  EkResult run(const Args& args) {
    EkResult result = ek_test::RunEk(args, dir.path());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.err, "");  // sanitizer reports land here
    return result;
  }

  std::vector<std::string> messages(const std::string& rel) const {
    std::vector<std::string> names = dir.listNames(rel);
    // Sorts by number and not by text, so 10.Msg follows 9.Msg rather than 1.Msg. std::stoul stops
    // at the dot but throws on a name without leading digits, so use this only on message
    // directories.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    return names;
  }
  MsgHeader header(const std::string& rel) const { return test::MessageFileHeader(dir.readFile(rel)); }
  std::string text(const std::string& rel) const {
    std::string bytes = dir.readFile(rel);
    if (bytes.size() < kMsgHeaderSize) return "<no message " + rel + ">";
    // Going through c_str() ends the text at its first NUL, so expected strings need no NUL at the
    // end.
    return std::string(bytes.c_str() + kMsgHeaderSize);
  }
  // Subjects of the stored messages, the high water mark's 1.MSG left out.
  std::vector<std::string> subjects(const std::string& rel) const {
    std::vector<std::string> out;
    for (const std::string& name : messages(rel)) {
      // The comparison minds case: the mark is 1.MSG, while a netmail stored as 1.Msg is kept in
      // the list.
      if (name != "1.MSG") out.emplace_back(FieldText(header(rel + "/" + name).subject));
    }
    return out;
  }
  std::string log() const { return dir.readFile("Ek.Log"); }

  ScratchDir dir;
};

}  // namespace ek::e2e
