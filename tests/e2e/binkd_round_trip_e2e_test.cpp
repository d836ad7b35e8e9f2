// Two nodes over loopback with the binkd mailer between them: node A (ek)
// leaves a bundle and its flow file in its outbound, binkd A delivers them
// to binkd B, node B (ek again) unpacks and tosses what arrived. binkd
// opens the flow-file lines exactly as they are written, so mail arrives
// only when they name the bundle's real path.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/binkd_peer.h"
#include "support/ek_runner.h"
#include "support/outside_program.h"
#include "support/packet_builder.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using ek_test::BinkdNode;
using ek_test::BinkdServer;
using ek_test::EkResult;
using ek_test::PacketBuilder;
using ek_test::ProgramInstalled;

const NetAddress kNodeA{2, 250, 10, 0};
const NetAddress kNodeB{2, 250, 20, 0};
const NetAddress kNodeC{2, 250, 30, 0};  // a third node, linked to both

class BinkdRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgramInstalled("binkd", "binkd"));
    ASSERT_TRUE(ProgramInstalled("zip", "zip"));
    ASSERT_TRUE(ProgramInstalled("unzip", "unzip"));
    for (const char* node : {"A", "B"}) {
      for (const char* d : {"Outbound", "Inbound", "Mail/Netmail", "Mail/Bad", "Echo/Net_Dev", "Mail/Binkd"}) {
        dir.makeDir(std::string(node) + "/" + d);
      }
    }
    a = peer("A", kNodeA);
    b = peer("B", kNodeB);
    ASSERT_NE(a.port, 0);
    ASSERT_NE(b.port, 0);
    ASSERT_NE(a.port, b.port);
    configA = ek_test::WriteBinkdConfig(a, b, "loopback");
    configB = ek_test::WriteBinkdConfig(b, a, "loopback");
    ekConfig("B", "address 2:250/20\n", "Echo\\Net_Dev NET_DEV 2:250/10 2:250/30\r\n");
  }

  BinkdNode peer(const std::string& node, const NetAddress& address) {
    BinkdNode p;
    p.address = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                std::to_string(address.node);
    p.outbound = dir.path(node + "/Outbound");
    p.inbound = dir.path(node + "/Inbound");
    p.work = dir.path(node + "/Mail/Binkd");
    p.port = ek_test::FreeLoopbackPort();
    return p;
  }

  // Ek.Cfg and Areas.Bbs of a node; drive C: is the node's directory.
  void ekConfig(const std::string& node, const std::string& lines, const std::string& areas) {
    dir.writeFile(node + "/Ek.Cfg",
                  lines +
                      "primary_zone 2\n"
                      "netmail C:\\Mail\\Netmail\n"
                      "bad_msgs C:\\Mail\\Bad\n"
                      "netfile C:\\Inbound\n"
                      "outbound C:\\Outbound\n"
                      "areasfile C:\\Areas.Bbs\n"
                      "status_log C:\\Ek.Log\n"
                      "dupe_history_file C:\\Rivazid.Dat\n"
                      "define_packer zip zip -j -q\n"
                      "zip_unpack 0 unzip -o -j -qq %s\n");
    dir.writeFile(node + "/Areas.Bbs", "Test node " + node + " ! Sysop\r\n" + areas);
  }

  EkResult ek(const std::string& node, const std::vector<std::string>& args) {
    EkResult r = ek_test::RunEk(args, dir.path(node), {{"EK_DRIVE_C", dir.path(node)}});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, "") << node;
    return r;
  }

  // binkd B listens, binkd A calls it, delivers A's outbound and ends.
  void deliver() {
    BinkdServer server(b, configB);
    ASSERT_TRUE(server.waitListening(20)) << dir.readFile("B/Mail/Binkd/binkd.log");
    EXPECT_EQ(ek_test::RunBinkdPoll(configA, 60), 0) << dir.readFile("A/Mail/Binkd/binkd.log");
    server.stop();
  }

  // The stored messages of a directory (an area's 1.Msg is its high water
  // mark, not a message).
  std::vector<std::string> texts(const std::string& rel) const {
    std::vector<std::string> all;
    for (const std::string& name : dir.listNames(rel)) {
      if (rel.find("Echo/") != std::string::npos && name == "1.Msg") continue;
      all.push_back(dir.readFile(rel + "/" + name));
    }
    return all;
  }
  // How many messages of a directory hold `mark`.
  size_t count(const std::string& rel, const std::string& mark) const {
    const std::vector<std::string> all = texts(rel);
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& t) {
      return t.find(mark) != std::string::npos;
    }));
  }

  ScratchDir dir;
  BinkdNode a, b;
  std::string configA, configB;
};

// A packet for B that reaches A is forwarded (pkt_forward) into B's crash
// bundle; binkd carries it to B, where every message is tossed once.
TEST_F(BinkdRoundTrip, ForwardedPacketArrivesOnce) {
  ekConfig("A", "address 2:250/10\npkt_forward crash 2:250/20\n",
           "Echo\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n");
  PacketBuilder packet(kNodeC, kNodeB);
  for (int i = 1; i <= 3; ++i) {
    packet.netmail(250, 20, "netmail " + std::to_string(i), "forwarded netmail number " + std::to_string(i));
    packet.echomail("NET_DEV", "echo " + std::to_string(i), "forwarded echomail number " + std::to_string(i));
  }
  dir.writeFile("A/Inbound/00c0ffee.pkt", packet.bytes());

  EkResult tossA = ek("A", {"TOSS"});
  EXPECT_EQ(tossA.exitCode, 0) << tossA.out;
  EXPECT_EQ(dir.listNames("A/Inbound"), std::vector<std::string>{});
  std::vector<std::string> outbound = dir.listNames("A/Outbound");
  ASSERT_EQ(outbound.size(), 2u) << dir.readFile("A/Ek.Log");
  const std::string bundle = outbound[0];
  EXPECT_EQ(bundle.substr(0, 9), "0000fff6.");
  EXPECT_EQ(outbound[1], "00fa0014.CLO");
  EXPECT_EQ(dir.readFile("A/Outbound/00fa0014.CLO"), "#" + dir.path("A/Outbound/" + bundle) + "\r\n");

  deliver();
  // binkd truncates a sent "#" bundle and removes the flow file; the empty
  // bundle is deleted by the next bundling of the day.
  EXPECT_EQ(dir.listNames("A/Outbound"), std::vector<std::string>{bundle});
  EXPECT_EQ(dir.readFile("A/Outbound/" + bundle), "");
  EXPECT_EQ(dir.listNames("B/Inbound"), std::vector<std::string>{bundle});

  EkResult tossB = ek("B", {"TOSS"});
  EXPECT_EQ(tossB.exitCode, 1) << tossB.out;
  EXPECT_EQ(dir.listNames("B/Inbound"), std::vector<std::string>{});
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(count("B/Mail/Netmail", "forwarded netmail number " + std::to_string(i)), 1u) << i;
    EXPECT_EQ(count("B/Echo/Net_Dev", "forwarded echomail number " + std::to_string(i)), 1u) << i;
  }
  EXPECT_EQ(texts("B/Mail/Bad"), std::vector<std::string>{});
}

}  // namespace
}  // namespace ek
