/*
 * Checks how mail that has been through this node before is recognised by its path, and how paths
 * are written to the CPD log and the path trace. CheckCircularPath takes a path already split into
 * net and node pairs and judges it by the main address and the links of the current area. The two
 * log writers take the raw trailer of a message instead and pick out its PATH lines. Settings,
 * current area and open logs are in one run state, which the tests change between calls.
 */
#include "echo/circular_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

class CircularPathTest : public ::testing::Test {
 protected:
  CircularPathTest() {
    host.mapDrive('C', dir.path());
    run.cfg.cpd = true;
    run.cfg.mainAddress = {2, 200, 5, 0};
    // The second address is there to show that just the main address counts as this node.
    run.cfg.akas = {run.cfg.mainAddress, {2, 300, 7, 0}};
    run.areas.current.tag = "FIDO.TEST";
    run.areas.current.links = {{2, 3, 4, 0}, {2, 1, 1, 0}};
    OpenStatusLog(run.log, "C:\\Ek.Log");
  }

  // Path entries have net and node but no zone, so zones cannot take part in the comparison.
  static std::vector<NetNode> Path(std::vector<std::pair<int, int>> entries) {
    std::vector<NetNode> path;
    for (auto [net, node] : entries) {
      path.push_back({static_cast<int16_t>(net), static_cast<int16_t>(node)});
    }
    return path;
  }

  std::string logText() const { return dir.readFile("Ek.Log"); }

  ScratchDir dir;
  FaultHost host;
  RunState run{host};
};

TEST_F(CircularPathTest, Levels) {
  struct Case {
    const char* name;
    std::vector<NetNode> path;
    bool areaLinksOneOne;
    // A message is a duplicate when this node stands before the last entry and the node ahead of
    // it is a link. In 1/1 200/5 2/3 that is 1/1, a link in the first case but not in the second.
    // In 200/5 1/1 the link comes after this node, so the message passes.
    bool duplicate;
    const char* debugLog;  // the log with -d
  };
  const char* alert3 =
      "!CPD PATH ALERT [FIDO.TEST]\r\n!CPD PATH ALERT: 1/1\r\n!CPD PATH ALERT: 200/5\r\n"
      "!CPD PATH ALERT: 2/3\r\n";
  const std::string levelOneAndTwo = std::string(alert3) +
                                     "!CPD LEVEL ONE MATCH [FIDO.TEST]\r\n"
                                     "!CPD LEVEL TWO MATCH [FIDO.TEST]\r\n";
  const std::vector<Case> cases = {
      {"came back through a link", Path({{1, 1}, {200, 5}, {2, 3}}), true, true,
       levelOneAndTwo.c_str()},
      {"came back through a node that is no link", Path({{1, 1}, {200, 5}, {2, 3}}), false,
       false, alert3},
      {"this node first", Path({{200, 5}, {1, 1}}), true, false,
       "!CPD PATH ALERT [FIDO.TEST]\r\n!CPD PATH ALERT: 200/5\r\n!CPD PATH ALERT: 1/1\r\n"
       "!CPD LEVEL ONE MATCH [FIDO.TEST]\r\n"},
      {"this node last", Path({{1, 1}, {200, 5}}), true, false, ""},
      {"this node only", Path({{200, 5}}), true, false, ""},
      {"empty path", Path({}), true, false, ""},
      {"an aka is not this node", Path({{1, 1}, {300, 7}, {2, 3}}), true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t debug : {0, 1}) {
      dir.writeFile("Ek.Log", "");
      OpenStatusLog(run.log, "C:\\Ek.Log");
      run.opt.debugLevel = debug;
      // The link 3:1/1 is in another zone than this node and still matches path entry 1/1.
      run.areas.current.links = c.areaLinksOneOne ? NodeList{{2, 3, 4, 0}, {3, 1, 1, 0}}
                                                  : NodeList{{2, 3, 4, 0}, {2, 1, 2, 0}};
      // The verdict must be the same at both debug levels, which change just the log.
      EXPECT_EQ(CheckCircularPath(run, c.path), c.duplicate);
      EXPECT_EQ(logText(), debug ? c.debugLog : "");
    }
  }
}

TEST_F(CircularPathTest, NeverWithoutCpd) {
  run.cfg.cpd = false;
  run.opt.debugLevel = 1;
  EXPECT_FALSE(CheckCircularPath(run, Path({{1, 1}, {200, 5}, {2, 3}})));
  EXPECT_EQ(logText(), "");
}

TEST_F(CircularPathTest, FullPathOfThisNode) {
  // Level one at the first entry, never level two: handled as usual.
  std::vector<NetNode> path(100, NetNode{200, 5});
  run.opt.debugLevel = 1;
  EXPECT_FALSE(CheckCircularPath(run, path));
  std::string log = logText();
  // The level one line is 34 characters long with its line end, so a last match at size minus 34
  // means that nothing follows it.
  EXPECT_EQ(log.rfind("!CPD LEVEL ONE MATCH [FIDO.TEST]\r\n"), log.size() - 34);
  EXPECT_EQ(log.find("LEVEL TWO"), std::string::npos);
}

// The control character before PATH becomes '@', further PATH lines are joined by a line feed and
// a space, and the last line end is dropped. A trailer without a PATH line gives the same bare
// text as an empty one.
TEST(PathText, OnlyThePathLines) {
  EXPECT_EQ(PathText("\r\nSEEN-BY: 1/1 2/3\r\n\x01PATH: 1/1 200/5\r\n\x01PATH: 3/4\r\n\r\n"),
            "@PATH: 1/1 200/5\n @PATH: 3/4");
  EXPECT_EQ(PathText("\r\nSEEN-BY: 1/1\r\n\x01PATH:\r\n\r\n"), "@PATH:");
  EXPECT_EQ(PathText("\r\nSEEN-BY: 1/1\r\n\r\n"), "@PATH:");
  EXPECT_EQ(PathText(""), "@PATH:");
}

TEST_F(CircularPathTest, CpdLogEntriesAppendUnderTheSysopsName) {
  run.cfg.cpdLog = "Logs\\Cpd.Log";          // as texts show it
  run.cfg.spelling.cpdLog = "logs/Cpd.LOG";  // as the sysop wrote it
  dir.makeDir("Logs");
  const char* trailer = "\r\nSEEN-BY: 1/1\r\n\x01PATH: 1/1 200/5 2/3\r\n\r\n";
  WriteCpdLogEntry(run, "FIDO.TEST", trailer);
  WriteCpdLogEntry(run, "OTHER", "\r\nSEEN-BY: 1/1\r\n\x01PATH: 9/9\r\n\r\n");
  ASSERT_EQ(dir.listNames("Logs"), std::vector<std::string>{"Cpd.LOG"});
  // An entry starts with an empty line, and the second call adds to the file instead of replacing
  // it.
  EXPECT_EQ(dir.readFile("Logs/Cpd.LOG"),
            "\nAREA:FIDO.TEST\n@PATH: 1/1 200/5 2/3\n\nAREA:OTHER\n@PATH: 9/9\n");
  EXPECT_EQ(host.console(), "");
}

TEST_F(CircularPathTest, CpdLogThatCannotBeOpened) {
  run.cfg.cpdLog = "cpd.log";
  host.failCreate("cpd.log");
  WriteCpdLogEntry(run, "FIDO.TEST", "\r\nSEEN-BY: 1/1\r\n\x01PATH: 1/1\r\n\r\n");
  // The failure is reported on the console and the call returns, so the run goes on without the
  // entry.
  EXPECT_EQ(host.console(), "Can't open CPD log file 'cpd.log'\n");
  EXPECT_FALSE(dir.exists("cpd.log"));
}

TEST_F(CircularPathTest, PathTraceFromTheCountOn) {
  run.cfg.pathTraceFile = "C:\\Trace.Log";
  run.cfg.spelling.pathTraceFile = "C:\\TRACE.log";
  // The count is a lower limit that includes itself: 2 is refused and 3 is wanted.
  run.cfg.logPaths = 3;
  EXPECT_FALSE(PathTraceWanted(run, 2));
  // Opened at the first message, under the sysop's spelling.
  EXPECT_EQ(dir.listNames(), (std::vector<std::string>{"Ek.Log", "TRACE.log"}));
  EXPECT_TRUE(PathTraceWanted(run, 3));
  WritePathTraceEntry(run, "FIDO.TEST", "\r\nSEEN-BY: 1/1\r\n\x01PATH: 1/1 2/3 200/5\r\n\r\n");
  EXPECT_EQ(dir.readFile("TRACE.log"), "\nAREA:FIDO.TEST\n@PATH: 1/1 2/3 200/5\n");
}

TEST_F(CircularPathTest, PathTraceRetriedAfterAFailedOpen) {
  run.cfg.pathTraceFile = "Trace.Log";
  run.cfg.logPaths = 1;
  host.failCreate("Trace.Log");
  // 5 is above the limit of 1, so false can come just from the failed open. The failure is not
  // remembered: the second call tries and reports again, and the call after clearFaults succeeds.
  EXPECT_FALSE(PathTraceWanted(run, 5));
  EXPECT_FALSE(PathTraceWanted(run, 5));
  EXPECT_EQ(host.console(),
            "Can't open path trace file 'Trace.Log'\nCan't open path trace file 'Trace.Log'\n");
  host.clearFaults();
  EXPECT_TRUE(PathTraceWanted(run, 5));
}

TEST_F(CircularPathTest, NoPathTraceWithoutLogPaths) {
  // With logPaths and the file name left as they are, no open is tried, since a failed one would
  // show on the console.
  EXPECT_FALSE(PathTraceWanted(run, 50));
  EXPECT_EQ(host.console(), "");
}

}  // namespace
}  // namespace ek
