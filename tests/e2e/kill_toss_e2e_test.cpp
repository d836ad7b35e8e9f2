// ek killed (SIGKILL) at a random moment, then run again: every message is
// where it belongs exactly once, no message file is torn, nothing is left
// in the inbound. TOSS over packets and a bundle; TOSS SCAN of the same
// mail forwarded to two links, each of whose .OUT packets must then hold
// every message once and whole; SCAN of local messages, with private
// replies among them; TOSS and TOSS SCAN of echomail in a message folder. EK_KILLS sets the
// number of kills of each (default 30); the long form (docs/testing.md) is
// EK_KILLS=500.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "e2e/crash_node.h"
#include "e2e/toss_node.h"
#include "inbound/bundle_test_support.h"

namespace ek {
namespace {

using namespace e2e;

// How a round lays out its node and what its second run must end with.
struct KillCase {
  Args args;
  std::function<void(CrashNode&, std::mt19937&)> layOut;
  std::vector<int> exitCodes;  // of the second run
  bool forwards = false;       // the outbound is checked too
};

OnceTally Check(const CrashNode& node, const KillCase& c) {
  OnceTally tally = node.check();
  if (c.forwards) tally.add(node.checkOutbound());
  return tally;
}

// A whole run of the round's mail, for the range of kill moments: the
// quickest of three, so that a slow first run does not put the kills after
// the ends of the runs.
long FullRunMicroseconds(const KillCase& c) {
  long quickest = 0;
  for (int i = 0; i < 3; ++i) {
    ScratchDir dir;
    CrashNode node(dir);
    std::mt19937 random(1);
    c.layOut(node, random);
    const auto start = std::chrono::steady_clock::now();
    EkResult r = ek_test::RunEk(c.args, dir.path());
    const long took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(std::find(c.exitCodes.begin(), c.exitCodes.end(), r.exitCode), c.exitCodes.end()) << r.out;
    const OnceTally tally = Check(node, c);
    EXPECT_TRUE(tally.clean()) << tally.notes;
    if (i == 0 || took < quickest) quickest = took;
  }
  return quickest;
}

void KillRounds(const KillCase& c) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  ASSERT_TRUE(test::ToolInstalled("unzip"));
  // The first whole run also loads the programs from the disk; a range
  // that wide would let most kills come late.
  const long full = FullRunMicroseconds(c);
  const int kills = KillCount();
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  OnceTally total;
  int killedMidRun = 0;
  for (int round = 0; round < kills; ++round) {
    ScratchDir dir;
    CrashNode node(dir);
    c.layOut(node, random);

    ek_test::EkOptions options;
    options.args = c.args;
    options.cwd = dir.path();
    ek_test::EkProcess ek(options);
    ASSERT_TRUE(ek.started());
    ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned long>(full + 1)));
    ek.sendSignal(SIGKILL);
    EkResult killed = ek.wait();
    if (killed.termSignal == SIGKILL) ++killedMidRun;

    EkResult again = ek_test::RunEk(c.args, dir.path());
    EXPECT_NE(std::find(c.exitCodes.begin(), c.exitCodes.end(), again.exitCode), c.exitCodes.end()) << again.out;
    OnceTally tally = Check(node, c);
    EXPECT_TRUE(tally.clean()) << "round " << round << ":\n" << tally.notes << dir.readFile("Ek.Log");
    total.add(tally);
  }
  ReportKills(kills, killedMidRun, total);
}

TEST(KillToss, EveryMessageOnceAfterAKillAtAnyMoment) {
  KillRounds({{"TOSS"}, [](CrashNode& node, std::mt19937& random) { node.dropMail(random, 3, 30); }, {0, 1, 6}});
}

TEST(KillToss, TossAndScanForwardsEveryMessageOnceToEachLink) {
  KillRounds({{"TOSS", "SCAN"},
              [](CrashNode& node, std::mt19937& random) {
                node.linkTwoNodes();
                node.dropMail(random, 3, 40);
              },
              {0, 1, 4, 6},
              true});
}

// Packets of many messages through the small store: several flushes to
// make room fall between two checkpoints of the toss, and a kill after any
// of them has the copies since the last confirmation made again.
TEST(KillToss, TossAndScanThroughASmallStoreForwardsEveryMessageOnceToEachLink) {
  KillRounds({{"TOSS", "SCAN"},
              [](CrashNode& node, std::mt19937& random) {
                node.linkTwoNodes();
                node.useSmallStore();
                node.dropMail(random, 2, 120);
              },
              {0, 1, 4, 6},
              true});
}

// The same, and PACK bundles the packets of two of the links.
TEST(KillToss, TossScanPackSendsEveryMessageOnceToEachLink) {
  KillRounds({{"TOSS", "SCAN", "PACK"},
              [](CrashNode& node, std::mt19937& random) {
                node.linkTwoNodes();
                node.bundleForLinks();
                node.dropMail(random, 3, 40);
              },
              {0, 1, 4, 6},
              true});
}

TEST(KillToss, ScanSendsEveryLocalMessageOnceToEachLink) {
  KillRounds({{"SCAN"},
              [](CrashNode& node, std::mt19937& random) {
                node.linkTwoNodes();
                node.writeLocalMessages(random, 120);
              },
              {0, 4},
              true});
}

// Private replies among the local messages: the netmail of each is there
// once, however the run ended.
TEST(KillToss, ScanSendsEveryPrivateReplyOnceAsNetmail) {
  KillRounds({{"SCAN"},
              [](CrashNode& node, std::mt19937& random) {
                node.linkTwoNodes();
                node.writeLocalMessages(random, 90);
                node.makePrivateReplies();
              },
              {0, 4},
              true});
}

// Echomail in the bad-message folder, tossed by TOSS alone and by TOSS SCAN.
TEST(KillToss, TossOfAFolderStoresEveryMessageOnce) {
  KillRounds({{"TOSS"}, [](CrashNode& node, std::mt19937& random) { node.dropFolderMail(random, 200); }, {0, 1}});
}

TEST(KillToss, TossAndScanOfAFolderForwardsEveryMessageOnceToEachLink) {
  KillRounds({{"TOSS", "SCAN"},
              [](CrashNode& node, std::mt19937& random) {
                node.linkTwoNodes();
                node.dropFolderMail(random, 200);
              },
              {0, 1, 4},
              true});
}

}  // namespace
}  // namespace ek
