/*
 * Pins down how a run ends: which exit code the totals lead to, and what reaches the console and
 * the status log on the way out. ChooseExitCode is checked as a plain function; ExitRun,
 * BreakHandler and CheckBreak end the process, so they run in death-test children. A child starts
 * with the totals, log and pending break set up in the parent, and what it writes to Ek.Log is
 * read back once it has died. Changes it makes to `run` in memory never reach the parent.
 */
#include "driver/exit_run.h"

#include "driver/break_handler.h"

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "run/report_records.h"
#include "run/run_state.h"
#include "support/console_on_exit_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

// The table fixes an order of precedence. Maximum reached (5) beats sent (4), which beats mail,
// unknown area or security (1), then netmail seen (6), then an unpack value of 2 (7). Incoming
// codes 2, 3 and 5 come back unchanged, so 2 stays 2 although mail and sent are set, while an
// incoming 4 with mail counted becomes 1.
TEST(ChooseExitCode, FirstThatAppliesOrTheFatalCodeAsGiven) {
  struct Case {
    const char* name;
    std::function<void(RunTotals&)> set;
    uint16_t unpack;
    int code;
    int expected;
  };
  const Case cases[] = {
      {"nothing", [](RunTotals&) {}, 0, 0, 0},
      {"unpack requested only", [](RunTotals&) {}, 1, 0, 0},
      {"one bundle unpacked", [](RunTotals&) {}, 2, 0, 7},
      {"netmail seen", [](RunTotals& t) { t.netmailSeen = true; }, 2, 0, 6},
      {"tossed", [](RunTotals& t) { t.mail = 1; t.netmailSeen = true; }, 2, 0, 1},
      {"unknown area", [](RunTotals& t) { t.areaNotFound = 1; }, 0, 0, 1},
      {"security", [](RunTotals& t) { t.security = 1; }, 0, 0, 1},
      {"sent", [](RunTotals& t) { t.sent = 1; t.mail = 1; }, 0, 0, 4},
      {"maximum", [](RunTotals& t) { t.maximumReached = true; t.sent = 1; }, 0, 0, 5},
      {"other codes are chosen too", [](RunTotals& t) { t.mail = 1; }, 0, 4, 1},
      {"error kept", [](RunTotals& t) { t.mail = 1; t.sent = 1; }, 0, 2, 2},
      {"disk full kept", [](RunTotals& t) { t.mail = 1; }, 0, 3, 3},
      {"max_msgs kept", [](RunTotals&) {}, 0, 5, 5},
  };
  for (const Case& c : cases) {
    RunTotals totals;
    c.set(totals);
    EXPECT_EQ(ChooseExitCode(totals, c.unpack, c.code), c.expected) << c.name;
  }
}

class ExitRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fast (fork) style: the dying child writes into this fixture's
    // scratch directory, which the test reads afterwards.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 7;
    host.setNow(t);
    // Puts the start seven seconds before the host's set clock, which is where the 7 in the
    // expected run times comes from.
    run.opt.startSeconds = host.secondsSince1970() - 7;
    ASSERT_TRUE(OpenStatusLog(run.log, dir.path("Ek.Log")));
  }

  std::string Log() const { return dir.readFile("Ek.Log"); }

  ScratchDir dir;
  ConsoleOnExitHost host;
  // Built from `host`, so it must stay declared after it: members are constructed in declaration
  // order.
  RunState run{host};
};

// Code 2 is kept although the totals alone would give 1. The log must hold the security counter
// line first and the end record after it.
TEST_F(ExitRunTest, FatalCodeRunsTheAreaReportAndWritesTheEndRecord) {
  run.totals.security = 1;
  run.totals.mail = 4;
  EXPECT_EXIT(ExitRun(run, 2), ::testing::ExitedWithCode(2), "\nRun time: 7 second \\(s\\), exit \\(2\\)\n");
  const std::string counter = "    # Security ............................ 0001\r\n";
  std::string log = Log();
  // The exact length proves that nothing else was logged, for instance no lines for counters that
  // are zero.
  ASSERT_EQ(log.size(), counter.size() + kEndRecordSize) << log;
  EXPECT_EQ(log.substr(0, counter.size()), counter);
  EXPECT_NE(log.find("(EMail=0004)"), std::string::npos);
  EXPECT_NE(log.find("Exit (2) "), std::string::npos);
}

TEST_F(ExitRunTest, OrderlyEndTakesTheCodeTheTotalsCallFor) {
  run.totals.security = 1;  // counted since the last area report
  EXPECT_EXIT(ExitRun(run, 0), ::testing::ExitedWithCode(1), "exit \\(1\\)");
  std::string log = Log();
  ASSERT_EQ(log.size(), kEndRecordSize) << log;  // no area report for code 0
  EXPECT_NE(log.find("(7 sec), Exit (1) "), std::string::npos);
}

TEST_F(ExitRunTest, WithoutALogTheCodeIsStillChosenAndRunTimePrinted) {
  // SetUp has already created Ek.Log, so the file exists but must stay empty once the log is
  // dropped.
  run.log.file.reset();
  run.totals.sent = 1;
  EXPECT_EXIT(ExitRun(run, 0), ::testing::ExitedWithCode(4), "Run time: 7 second \\(s\\), exit \\(4\\)");
  EXPECT_EQ(Log(), "");
}

TEST_F(ExitRunTest, ReentryEndsAtOnceWithoutAnotherReport) {
  // Stands for a call that arrives while ExitRun is already closing the run. The code passes
  // straight through, and `^$` demands an empty console.
  run.closing = RunState::Closing::kExitRun;
  EXPECT_EXIT(ExitRun(run, 2), ::testing::ExitedWithCode(2), "^$");
  EXPECT_EQ(Log(), "");
}

TEST_F(ExitRunTest, BreakHandlerAbortsWithCodeTwoAfterTheEndRecord) {
  EXPECT_EXIT(BreakHandler(run), ::testing::ExitedWithCode(2),
              "^\n\nUser aborted program...\n\n\nRun time: 7 second \\(s\\), exit \\(2\\)\n$");
  EXPECT_NE(Log().find("Exit (2) "), std::string::npos);
}

TEST_F(ExitRunTest, CheckBreakActsOnlyOnAPendingBreak) {
  CheckBreak(run);  // nothing pending: returns
  EXPECT_TRUE(run.log.isOpen());
  // Raised in the parent before the death test forks, so the child finds the break pending.
  host.raiseBreak();
  EXPECT_EXIT(CheckBreak(run), ::testing::ExitedWithCode(2), "User aborted program...");
}

}  // namespace
}  // namespace ek
