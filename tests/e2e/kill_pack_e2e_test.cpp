// ek PACK killed (SIGKILL) at a random moment over an outbound with packets
// for several links (zip and arj bundles, a route through a hub, a flavour
// change, a packet put onto another, a flow file reflavoured onto another,
// hostroute; and, with TOSS, packets forwarded by pkt_forward), then run
// again: every message is once where it is to be sent, each bundle listed
// once, no packet torn, nothing of the work left.
// EK_KILLS sets the number of kills (default 30), as for the toss.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "e2e/pack_crash_node.h"
#include "support/ek_runner.h"
#include "support/outside_program.h"

namespace ek {
namespace {

using namespace e2e;

using Args = std::vector<std::string>;

ek_test::EkResult Run(const PackCrashNode& node, const ScratchDir& dir, const Args& args) {
  ek_test::EkOptions options;
  options.args = args;
  options.cwd = dir.path();
  options.env = node.environment();
  return ek_test::RunEk(options);
}

// Exit codes of a run that worked (nothing, echomail, mail sent, netmail).
bool Worked(int code) { return code == 0 || code == 1 || code == 4 || code == 6; }

// A whole run of the round's node, for the range of kill moments.
long FullRunMicroseconds(const Args& args, bool forwarded) {
  ScratchDir dir;
  std::mt19937 random(1);
  PackCrashNode node(dir, random, forwarded);
  const auto start = std::chrono::steady_clock::now();
  ek_test::EkResult r = Run(node, dir, args);
  const long took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(Worked(r.exitCode)) << r.out;
  const OnceTally tally = node.check();
  EXPECT_TRUE(tally.clean()) << tally.notes << dir.readFile("Ek.Log");
  return took;
}

// Kills `ek <args>` at random moments of the run and runs it again; every
// message once where it is to be sent.
void KillAndRunAgain(const Args& args, bool forwarded) {
  for (const auto& [program, package] : {std::pair{"zip", "zip"}, {"unzip", "unzip"}, {"arj", "arj"}}) {
    ASSERT_TRUE(ek_test::ProgramInstalled(program, package));
  }
  // The shortest of three whole runs: the first one also loads the
  // archivers from the disk.
  long full = FullRunMicroseconds(args, forwarded);
  for (int i = 0; i < 2; ++i) full = std::min(full, FullRunMicroseconds(args, forwarded));
  const int kills = KillCount();
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  OnceTally total;
  int killedMidRun = 0;
  for (int round = 0; round < kills; ++round) {
    ScratchDir dir;
    PackCrashNode node(dir, random, forwarded);
    ek_test::EkOptions options;
    options.args = args;
    options.cwd = dir.path();
    options.env = node.environment();
    ek_test::EkProcess ek(options);
    ASSERT_TRUE(ek.started());
    ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned long>(full + 1)));
    ek.sendSignal(SIGKILL);
    if (ek.wait().termSignal == SIGKILL) ++killedMidRun;

    ek_test::EkResult again = Run(node, dir, args);
    EXPECT_TRUE(Worked(again.exitCode)) << again.out;
    const OnceTally tally = node.check();
    EXPECT_TRUE(tally.clean()) << "round " << round << ":\n" << tally.notes << dir.readFile("Ek.Log");
    total.add(tally);
  }
  ReportKills(kills, killedMidRun, total);
}

TEST(KillPack, EveryMessageOnceInTheOutboundAfterAKillAtAnyMoment) { KillAndRunAgain({"PACK"}, false); }

// The toss forwards the inbound packets for 2:250/90 into its bundle
// (pkt_forward), then PACK works on the outbound.
TEST(KillPack, TossAndPackForwardAndSendEachMessageOnce) { KillAndRunAgain({"TOSS", "PACK"}, true); }

}  // namespace
}  // namespace ek
