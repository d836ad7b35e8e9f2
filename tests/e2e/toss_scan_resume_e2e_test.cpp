// ek TOSS SCAN stopped by a full disk (a file-size limit) in the middle of a
// packet, then run again: every message is once in its area (none for a
// passthrough area) and once in each link's .OUT packet, nothing goes to
// the duplicate directory, and each area's high water mark is where an
// unbroken run leaves it, so that a local message written after the run is
// exported by the next SCAN.
#include <map>

#include "e2e/toss_node.h"
#include "support/packet_reader.h"

namespace ek {
namespace {

using namespace e2e;

class TossScanResume : public TossNode {
 protected:
  void SetUp() override {
    TossNode::SetUp();
    dir.makeDir("Echo/Pass");
    dir.writeFile("Areas.Bbs",
                  "Test node ! Sysop\r\n"
                  "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n"
                  "Echo\\Sysops SYSOPS 2:250/20 2:250/30\r\n"
                  "#Echo\\Pass PASS 2:250/20 2:250/30\r\n");
    dir.writeFile("Ek.Cfg", dir.readFile("Ek.Cfg") + "dupes 100\n");
  }

  // How often each subject is in the .OUT packet of 2:250/30, which must
  // be whole.
  std::map<std::string, int> sentToLink() const {
    std::map<std::string, int> seen;
    const ek_test::ReadPacket packet = ek_test::ParsePacket(dir.readFile("Outbound/00fa001e.OUT"));
    EXPECT_TRUE(packet.ok) << packet.problem;
    for (const ek_test::ReadPackedMsg& message : packet.messages) ++seen[message.subject];
    return seen;
  }

  // The high water mark the scan goes by (the first mark of 1.MSG).
  uint16_t mark(const std::string& area) const { return header(area + "/1.MSG").replyTo; }


  // Tosses `messages` (echomail, each subject once) under a file-size
  // limit that stops the run as a full disk, then again with room: nothing
  // in the duplicate directory, each subject once in the link's packet, no
  // journal left.
  void stopOnAFullDiskThenTossAgain(const std::vector<PacketMessage>& messages) {
    PacketBuilder builder(kLink, kUs);
    std::map<std::string, int> once;
    for (const PacketMessage& message : messages) {
      builder.message(message);
      once[message.subject] = 1;
    }
    packet("00000001.PKT", builder.bytes(), 5);
    ek_test::EkOptions options;
    options.args = {"TOSS", "SCAN"};
    options.cwd = dir.path();
    options.fileSizeLimit = 8000;
    EkResult r = ek_test::RunEk(options);
    ASSERT_EQ(r.exitCode, 3) << r.out;

    r = run({"TOSS", "SCAN"});
    EXPECT_EQ(r.exitCode, 4) << r.out;
    EXPECT_EQ(dir.listNames("Inbound"), std::vector<std::string>{});
    EXPECT_EQ(dir.listNames("Dupes"), std::vector<std::string>{});
    EXPECT_EQ(subjects("Echo/Pass"), std::vector<std::string>{});
    EXPECT_EQ(sentToLink(), once);
    EXPECT_FALSE(dir.exists("EKTOSS.JNL"));
    EXPECT_FALSE(dir.exists("EKOUT.JNL"));
  }
};

// The stop comes at the store of "too large", after messages stored and
// forwarded since the journal's last checkpoint, whose duplicate keys the
// stop saves. Before, the next run took those messages for duplicates of
// themselves: the stored ones went to the duplicate directory, and neither
// they nor the passthrough ones reached the link; and the marks counted
// the stored messages (and the one not stored) twice.
TEST_F(TossScanResume, FullDiskStopThenEveryMessageOnceAndTheMarkAsAnUnbrokenRunLeavesIt) {
  stopOnAFullDiskThenTossAgain({Echo("NET_DEV", "one", "small"), Echo("PASS", "passed one", "small"),
                                Echo("NET_DEV", "two", "small"), Echo("SYSOPS", "three", "small"),
                                Echo("PASS", "passed two", "small"),
                                Echo("NET_DEV", "too large", std::string(12000, 'x')),
                                Echo("SYSOPS", "after", "small")});
  EXPECT_EQ(subjects("Echo/Net_Dev"), (std::vector<std::string>{"one", "two", "too large"}));
  EXPECT_EQ(subjects("Echo/Sysops"), (std::vector<std::string>{"three", "after"}));
  EXPECT_EQ(mark("Echo/Net_Dev"), 4);
  EXPECT_EQ(mark("Echo/Sysops"), 3);

  // A user's message after the run is above the mark: the scan sends it.
  dir.writeFile("Echo/Net_Dev/5.MSG",
                test::MessageFileBytes(test::MessageHeader({"Sysop", "All", "local", "01 Jan 26  10:00:00"}, kMsgLocal),
                                       "Written after the toss\r"));
  EkResult r = run({"SCAN"});
  EXPECT_EQ(r.exitCode, 4) << r.out;
  EXPECT_EQ(sentToLink()["local"], 1);
  EXPECT_EQ(mark("Echo/Net_Dev"), 5);
}

// Passthrough mail only, stopped when the link's packet cannot take a
// large message: the journal, which no store had made, is made for the
// keys the stop saves.
TEST_F(TossScanResume, FullDiskStopInPassthroughMailThenEveryMessageOnceToTheLink) {
  stopOnAFullDiskThenTossAgain({Echo("PASS", "passed one", "small"), Echo("PASS", "passed two", "small"),
                                Echo("PASS", "passed large", std::string(12000, 'x')),
                                Echo("PASS", "passed three", "small"), Echo("PASS", "passed four", "small")});
}

}  // namespace
}  // namespace ek
