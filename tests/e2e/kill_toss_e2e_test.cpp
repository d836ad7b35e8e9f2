// ek TOSS killed (SIGKILL) at a random moment over packets and a bundle,
// then run again: every message is stored exactly once, no message file is
// torn, nothing is left in the inbound. EK_KILLS sets the number of kills
// (default 30); the long form (docs/testing.md) is EK_KILLS=500.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "e2e/crash_node.h"
#include "e2e/toss_node.h"
#include "inbound/bundle_test_support.h"

namespace ek {
namespace {

using namespace e2e;

int Kills() {
  const char* text = std::getenv("EK_KILLS");
  const int kills = text ? std::atoi(text) : 0;
  return kills > 0 ? kills : 30;
}

// A whole toss of the round's mail, for the range of kill moments.
long FullTossMicroseconds() {
  ScratchDir dir;
  CrashNode node(dir);
  std::mt19937 random(1);
  node.dropMail(random, 3, 30);
  const auto start = std::chrono::steady_clock::now();
  EkResult r = ek_test::RunEk({"TOSS"}, dir.path());
  const long took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_TRUE(node.check().clean()) << node.check().notes;
  return took;
}

TEST(KillToss, EveryMessageOnceAfterAKillAtAnyMoment) {
  ASSERT_TRUE(test::ToolInstalled("zip"));
  ASSERT_TRUE(test::ToolInstalled("unzip"));
  const long full = FullTossMicroseconds();
  const int kills = Kills();
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  OnceTally total;
  int killedMidRun = 0;
  for (int round = 0; round < kills; ++round) {
    ScratchDir dir;
    CrashNode node(dir);
    node.dropMail(random, 3, 30);

    ek_test::EkOptions options;
    options.args = {"TOSS"};
    options.cwd = dir.path();
    ek_test::EkProcess ek(options);
    ASSERT_TRUE(ek.started());
    ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned long>(full + 1)));
    ek.sendSignal(SIGKILL);
    EkResult killed = ek.wait();
    if (killed.termSignal == SIGKILL) ++killedMidRun;

    EkResult again = ek_test::RunEk({"TOSS"}, dir.path());
    EXPECT_TRUE(again.exitCode == 0 || again.exitCode == 1 || again.exitCode == 6) << again.out;
    OnceTally tally = node.check();
    EXPECT_TRUE(tally.clean()) << "round " << round << ":\n" << tally.notes << dir.readFile("Ek.Log");
    total.add(tally);
  }
  std::cout << "kills: " << kills << " (" << killedMidRun << " before the run ended), messages: " << total.messages
            << ", lost: " << total.lost << ", doubled: " << total.doubled << ", torn: " << total.torn
            << ", left over: " << total.leftOver << "\n";
  EXPECT_GT(killedMidRun, kills / 3);  // the kills fell inside the runs
}

}  // namespace
}  // namespace ek
