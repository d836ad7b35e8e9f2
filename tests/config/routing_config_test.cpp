/*
 * Runs whole routing files through ReadRoutingFile and checks the tables, the status log and the
 * console afterwards. The fixture writes the text into a scratch directory that the host presents
 * as drive C, then reads it back under a fixed clock, so schedule choices are repeatable.
 * Substitution of defines, choice of schedule, storing of commands and the table limits are thus
 * tested together. Tables and log live as long as the fixture and collect the results of repeated
 * reads.
 */
#include "config/routing_config.h"

#include <gtest/gtest.h>

#include <string>

#include "config/node_pattern_text.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using test::Show;

class RoutingFileTest : public ::testing::Test {
 protected:
  RoutingFileTest() {
    host.mapDrive('C', dir.path());
    cfg.primaryZone = 1;
    cfg.mainAddress = NetAddress{1, 105, 6, 0};
    cfg.routingConfigFile = "C:\\Route.Cfg";
    // A Tuesday noon.
    opt.startTime.year = 2026;
    // Weekdays count from Sunday as 0. Noon lies inside the 08:00 to 17:00 window used below and
    // outside the night ones.
    opt.startTime.weekday = 2;
    opt.startTime.hour = 12;
    EXPECT_TRUE(OpenStatusLog(log, "C:\\Ek.Log"));
  }

  // The tables are not reset here; a test that reads twice must do so itself if it wants only the
  // second result.
  void Read(const std::string& body) {
    dir.writeFile("Route.Cfg", body);
    ReadRoutingFile(ConfigContext{host, log, cfg, opt}, tables);
  }
  std::string LogText() {
    // Without the flush, lines still buffered in the open log would be missing from the file read
    // next.
    log.file->flush();
    return dir.readFile("Ek.Log");
  }
  // Verb types of the stored commands, e.g. "2 3".
  std::string Types() {
    std::string out;
    for (const RouteSlot& s : tables.commands) {
      if (!out.empty()) out += ' ';
      out += std::to_string(s.type);
    }
    return out;
  }

  ScratchDir dir;
  // The host has to be declared before the log, because members are initialised in this order and
  // the log is built from the host.
  FaultHost host;
  Log log{host};
  Config cfg;
  RunOptions opt;
  RoutingTables tables;
};

// Tabs, repeated blanks, either line ending, both comment signs and a closing 0x1A byte leave just
// the three commands. The schedule warning appears even so, because the file has no sched line.
TEST_F(RoutingFileTest, WithoutSchedulesEveryCommandIsTaken) {
  Read("; a comment\n"
       "% another\n"
       "\tsend  crash 1:105/6 ; comment after a command\n"
       "route hold 1:105/0 1:105/all % and another\n"
       "\n"
       "   \r\n"
       "SEND NORMAL 2:all\r\n"
       "\x1a");
  EXPECT_EQ(Types(), "2 3 2");
  EXPECT_EQ(Show(tables.commands[1].command.patterns), "1:105/0 1:105/-99");
  EXPECT_EQ(LogText(), "!Warning: Unable to find a schedule.\r\n");
}

// Commands are read in any letter case; a dos command keeps the letter
// case it was written in, unless defines changed its line.
TEST_F(RoutingFileTest, DosCommandsKeepTheirLetterCase) {
  // The define's name matches in any letter case, so "out" becomes the path in the fourth line,
  // which is then stored in lower case throughout. The last line holds no defined word and keeps
  // its capitals although a define is in force.
  Read("DOS /Srv/Tools/Pack.sh 'Mail Out'  ; Comment\n"
       "SEND CRASH 1:105/6\n"
       "define Out /srv/Out\n"
       "dos cp /srv/In/A.Txt out\n"
       "dos Echo DONE\n");
  ASSERT_EQ(Types(), "7 2 7 7");
  EXPECT_EQ(tables.commands[0].text, "/Srv/Tools/Pack.sh 'Mail Out'  ");
  EXPECT_EQ(Show(tables.commands[1].command.patterns), "1:105/6");
  EXPECT_EQ(tables.commands[1].command.flavour, 'C');
  EXPECT_EQ(tables.commands[2].text, "cp /srv/in/a.txt /srv/out");  // as substituted
  EXPECT_EQ(tables.commands[3].text, "Echo DONE");
}

// The blanks around zone2's value do not reach the pattern list. The hubby line stays
// unsubstituted and is refused, which is why only three commands are stored.
TEST_F(RoutingFileTest, DefinesAreSubstituted) {
  Read("define hub 1:105/0\n"
       "define   zone2   2:all   \n"
       "define self x self\n"
       "define a b\n"
       "define b a\n"
       "route hold hub 1:105/all\n"
       "send crash (zone2)\n"
       "send crash hubby\n"  // only whole words
       "dos echo self a\n");
  ASSERT_EQ(Types(), "3 2 7");
  EXPECT_EQ(Show(tables.commands[0].command.patterns), "1:105/0 1:105/-99");
  EXPECT_EQ(Show(tables.commands[1].command.patterns), "2:-99/0");
  // "self" grew until the length test stopped it; "a" went to "b" and back.
  const std::string& text = tables.commands[2].text;
  EXPECT_EQ(text.substr(0, 12), "echo x x x x");
  EXPECT_LE(text.size(), 509u);
  EXPECT_EQ(LogText(),
            "!Warning: Unknown routing command 'send crash hubby'\r\n"
            "!Warning: Unable to find a schedule.\r\n");
}

// At noon on Tuesday the night section's send is skipped, but its define of late still serves the
// day section: "send crash late" is stored as 1:105/9. The log stays empty because a schedule was
// found.
TEST_F(RoutingFileTest, FirstMatchingScheduleIsTakenAndEndsTheFile) {
  Read("send crash 1:105/1\n"          // before any sched line: always
       "sched night all 22:00 06:00\n"
       "send crash 1:105/2\n"
       "define late 1:105/9\n"         // defines are read in every schedule
       "sched day tue 08:00 17:00\n"
       "send crash late\n"
       "sched also all\n"              // matches too, but reading stops here
       "define never 1:1/1\n"
       "send crash 1:105/4\n");
  ASSERT_EQ(Types(), "2 2");
  EXPECT_EQ(Show(tables.commands[0].command.patterns), "1:105/1");
  EXPECT_EQ(Show(tables.commands[1].command.patterns), "1:105/9");
  EXPECT_EQ(LogText(), "");
}

// With a tag set, the section's name decides: night is taken at Tuesday noon despite its weekend
// days and early hours, and day is passed over although "all" would fit.
TEST_F(RoutingFileTest, ScheduleByTag) {
  opt.scheduleTag = "night";
  Read("sched day all\nsend crash 1:105/1\nsched night wkend 01:00 02:00\nsend crash 1:105/2\n");
  ASSERT_EQ(Types(), "2");
  EXPECT_EQ(Show(tables.commands[0].command.patterns), "1:105/2");

  // The command from the first read would otherwise still be in the table and spoil the empty
  // result expected below.
  tables = RoutingTables{};
  opt.scheduleTag = "weekly";
  Read("sched day all\nsend crash 1:105/1\n");
  EXPECT_EQ(Types(), "");
  EXPECT_NE(LogText().find("!Warning: Unable to find schedule 'weekly'.\r\n"), std::string::npos);
}

TEST_F(RoutingFileTest, NoMatchingScheduleTakesOnlyTheCommonLines) {
  Read("poll crash 1:105/1\nsched night all 22:00 06:00\nsend crash 1:105/2\nsched x wkend\n"
       "send crash 1:105/3\n");
  EXPECT_EQ(Types(), "4");
  EXPECT_EQ(LogText(), "!Warning: Unable to find a schedule.\r\n");
}

// Only the send line ends up among the commands; the other verbs fill tables of their own. In the
// second exclusion line "3:" lacks a net and does not change the zone, so 107 is stored as 1:107.
TEST_F(RoutingFileTest, RoutingTables) {
  Read("forward-from 1:105/all 2:all\n"
       "forward-to file 1:106/1\n"
       "forward-from 1:105/abc\n"  // refused
       "gateroute crash 2:2/0 2:all 3:all\n"
       "gateroute hold 1:106/0 1:106/all\n"
       "hostrouteexclude 1:105 106 2:250\n"
       "hostrouteexclude x :5 3: 107\n"
       "send crash 1:105/6\n");
  ASSERT_EQ(tables.forwardFrom.size(), 1u);
  EXPECT_FALSE(tables.forwardFrom[0].file);
  EXPECT_EQ(Show(tables.forwardFrom[0].patterns), "1:105/-99 2:-99/0");
  ASSERT_EQ(tables.forwardTo.size(), 1u);
  EXPECT_TRUE(tables.forwardTo[0].file);
  EXPECT_EQ(Show(tables.forwardTo[0].patterns), "1:106/1");
  ASSERT_EQ(tables.gateRoutes.size(), 2u);

  std::string pairs;
  for (const HostRouteExclusion& e : tables.hostRouteExclusions) {
    pairs += std::to_string(e.zone) + ":" + std::to_string(e.net) + " ";
  }
  // Words without a number are passed over; the zone starts again at the
  // primary zone on each line.
  EXPECT_EQ(pairs, "1:105 1:106 2:250 1:107 ");
  EXPECT_TRUE(IsHostRouteExcluded(tables, 2, 250));
  // Net 105 is excluded in zone 1 only; the zone has to match as well as the net.
  EXPECT_FALSE(IsHostRouteExcluded(tables, 2, 105));

  NetAddress to{3, 50, 7, 0};
  char flavour = 'F';
  // The address is replaced by the first one on the matching gateroute line, and the flavour by
  // that line's: 3:50/7 is covered by 3:all and becomes 2:2/0 with 'C'.
  FindGateRoute(tables, to, flavour);
  EXPECT_EQ(to, (NetAddress{2, 2, 0, 0}));
  EXPECT_EQ(flavour, 'C');
  to = NetAddress{1, 106, 9, 0};
  FindGateRoute(tables, to, flavour);
  EXPECT_EQ(to, (NetAddress{1, 106, 0, 0}));
  EXPECT_EQ(flavour, 'H');
  to = NetAddress{1, 105, 9, 0};  // covered by no gateroute line
  FindGateRoute(tables, to, flavour);
  EXPECT_EQ(to, (NetAddress{1, 105, 9, 0}));
  // Without a match neither argument is touched, so this 'H' is left from the call before.
  EXPECT_EQ(flavour, 'H');
  EXPECT_EQ(Types(), "2");
}

// Each table is offered more than it holds. Surplus forward and gateroute lines are dropped with a
// warning and reading goes on, surplus exclusions are dropped without one, and the 256th command
// ends the reading.
TEST_F(RoutingFileTest, FullTablesWarn) {
  std::string body;
  for (int i = 0; i < 21; ++i) body += "forward-to 1:105/" + std::to_string(i) + "\n";
  for (int i = 0; i < 31; ++i) body += "gateroute crash 1:1/0 " + std::to_string(i + 2) + ":all\n";
  body += "hostrouteexclude";
  for (int i = 0; i < 130; ++i) body += " " + std::to_string(200 + i);
  body += "\nhostrouteexclude 999\n";
  for (int i = 0; i < 256; ++i) body += "poll crash 1:105/" + std::to_string(i) + "\n";
  body += "forward-from 1:1/1\n";  // after the stop: never read
  Read(body);
  EXPECT_EQ(tables.forwardTo.size(), 20u);
  EXPECT_EQ(tables.gateRoutes.size(), 30u);
  EXPECT_EQ(tables.hostRouteExclusions.size(), 128u);
  EXPECT_FALSE(IsHostRouteExcluded(tables, 1, 999));
  EXPECT_EQ(tables.commands.size(), 255u);
  EXPECT_TRUE(tables.forwardFrom.empty());
  EXPECT_EQ(LogText(),
            "!Warning: Max 'Forward-To' reached\r\n"
            "!Warning: Maximum 'GateRoute' reached\r\n"
            "!Warning: Maximum routing config file entries reached\r\n"
            "!Warning: Unable to find a schedule.\r\n");
}

TEST_F(RoutingFileTest, BadLinesArePassedOver) {
  // The line is 1122 characters long. It must be dropped whole: no dos command may come from its
  // beginning or its tail, so the expected types hold only the send.
  std::string longLine = "dos echo " + std::string(1100, 'x') + " dos rm -rf /\n";
  Read("frobnicate 1:105/6\n"
       "send crash all\n"
       "poll crash 1:105/all\n" +
       longLine + "send crash 1:105/6\n");
  EXPECT_EQ(Types(), "2");
  EXPECT_NE(host.console().find(
                "'ALL' directive in line #3 of routing file not allowed in POLL, ATTACH or GET.\n"),
            std::string::npos);
  EXPECT_EQ(LogText(),
            "!Warning: Unknown routing command 'frobnicate 1:105/6'\r\n"
            "!Warning: Unknown routing command 'send crash all'\r\n"
            "!Warning: Unknown routing command 'poll crash 1:105/all'\r\n"
            "!Warning: Line 4 of 'C:\\Route.Cfg' is longer than 1022 characters; it is ignored\r\n"
            "!Warning: Unable to find a schedule.\r\n");
}

// A configured file that cannot be found is reported on the console; having none configured is no
// error. Neither case logs the schedule warning.
TEST_F(RoutingFileTest, MissingFileOrNoneConfigured) {
  cfg.routingConfigFile = "C:\\Nowhere.Cfg";
  ReadRoutingFile(ConfigContext{host, log, cfg, opt}, tables);
  EXPECT_EQ(host.console(), "Can't find the routing config file 'C:\\Nowhere.Cfg'\n");
  cfg.routingConfigFile.reset();
  ReadRoutingFile(ConfigContext{host, log, cfg, opt}, tables);
  EXPECT_TRUE(tables.commands.empty());
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace ek
