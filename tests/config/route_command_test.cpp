/*
 * Exercises the parser that turns one line of routing text into a stored command. Lines go through
 * the fixture's Parse into ParseRouteCommand, which returns whether it took the line and leaves
 * its results in the shared RoutingTables, the RunOptions and the host's console text. The tests
 * read those three, so one that parses several lines has to clear or count what earlier lines left
 * behind.
 */
#include "config/route_command.h"

#include <gtest/gtest.h>

#include <string>

#include "config/node_pattern_text.h"
#include "support/fault_host.h"

namespace ek {
namespace {

using test::Show;

class RouteCommandTest : public ::testing::Test {
 protected:
  // The home address fills in what a pattern leaves out: with zone 1 and net 105 here, "105/all"
  // at the start of a list is read in zone 1, and a lone 5 as 1:105/5.
  RouteCommandTest() {
    cfg.primaryZone = 1;
    cfg.mainAddress = NetAddress{1, 105, 6, 0};
  }
  // The fixed line number 7 is what the expected messages quote as "line #7".
  bool Parse(const std::string& line) {
    return ParseRouteCommand(host, cfg, opt, tables, line, 7);
  }

  FaultHost host;
  Config cfg;
  RunOptions opt;
  RoutingTables tables;
};

// A zero flavour means the line gave none; -99 in the pattern text is the stored form of "all".
struct CommandCase {
  const char* line;
  RouteVerb type;
  uint8_t options;
  char flavour;
  char flavour2;
  const char* fileText;
  const char* patterns;
};

// "all" in the net's place gives net -99 with node 0, in the node's place node -99. Later numbers
// take what they lack from the pattern before: after 1:105/6, the 7 becomes 1:105/7 and 106/1
// becomes 1:106/1.
TEST_F(RouteCommandTest, VerbsAndTheirArguments) {
  const CommandCase cases[] = {
      {"send crash 1:105/6 7 106/1 2:250/4\n", kVerbSend, 0, 'C', 0, "",
       "1:105/6 1:105/7 1:106/1 2:250/4"},
      {"send crash 1:all\n", kVerbSend, 0, 'C', 0, "", "1:-99/0"},
      {"send noarc msg hold 2:all\n", kVerbSend, kRouteMsg | kRouteNoArc, 'H', 0, "", "2:-99/0"},
      {"send msg noarc normal 105/all\n", kVerbSend, kRouteMsg | kRouteNoArc, 'F', 0, "", "1:105/-99"},
      {"route direct 1:105/0 1:105/all\n", kVerbRoute, 0, 'D', 0, "", "1:105/0 1:105/-99"},
      // A lone "all" after an address: every node of the current net.
      {"route crash 1:105/0 all\n", kVerbRoute, 0, 'C', 0, "", "1:105/0 1:105/-99"},
      {"change crash hold 1:105/all\n", kVerbChange, 0, 'C', 'H', "", "1:105/-99"},
      {"change normal express 5\n", kVerbChange, 0, 'F', 'C', "", "1:105/5"},
      {"poll express 1:105/6\n", kVerbPoll, 0, kExpressFlavour, 0, "", "1:105/6"},
      {"poll msg crash 106/1\n", kVerbPoll, kRouteMsg, 'C', 0, "", "1:106/1"},
      {"leave 1:105/all\n", kVerbLeave, 0, 0, 0, "", "1:105/-99"},
      {"unleave 2:all\n", kVerbUnleave, 0, 0, 0, "", "2:-99/0"},
      {"attach hold ^c:\\files\\a.zip+c:\\files\\b.* 1:105/6\n", kVerbAttach, 0, 'H', 0,
       "^c:\\Files\\A.Zip+c:\\Files\\B.*", "1:105/6"},
      {"update crash c:\\files\\*.zip 2:250/4\n", kVerbUpdate, 0, 'C', 0, "C:\\Files\\*.Zip", "2:250/4"},
      {"get normal a.zip+b.zip 1:105/6\n", kVerbGet, 0, 'F', 0, "A.Zip+b.Zip", "1:105/6"},
      // The verb may run straight into its arguments; capitals from the
      // command line are read as the file's lower case.
      {"sendcrash 1:105/6\n", kVerbSend, 0, 'C', 0, "", "1:105/6"},
      {"SEND CRASH 1:ALL\n", kVerbSend, 0, 'C', 0, "", "1:-99/0"},
  };
  for (const CommandCase& c : cases) {
    // Accepted commands are appended, so the table is emptied to keep the case's command at index
    // 0.
    tables.commands.clear();
    ASSERT_TRUE(Parse(c.line)) << c.line << host.console();
    ASSERT_EQ(tables.commands.size(), 1u);
    const RouteSlot& slot = tables.commands[0];
    EXPECT_EQ(slot.type, c.type) << c.line;
    EXPECT_EQ(slot.command.options, c.options) << c.line;
    EXPECT_EQ(slot.command.flavour, c.flavour) << c.line;
    EXPECT_EQ(slot.command.flavour2, c.flavour2) << c.line;
    EXPECT_EQ(slot.command.fileText, c.fileText) << c.line;
    EXPECT_EQ(Show(slot.command.patterns), c.patterns) << c.line;
  }
  EXPECT_EQ(host.console(), "");
}

struct RefusedCase {
  const char* line;
  const char* console;  // the parser's message, "" for none
};

// A refused line returns false, with or without a message. A typed -99 is refused as out of range,
// although the same value stands for "all" once stored.
TEST_F(RouteCommandTest, RefusedLinesStoreNothing) {
  const RefusedCase cases[] = {
      {"send crash all\n", ""},  // a pattern list begins with a digit
      {"send 1:105/6\n", "Entry missing 'verb' in line #7 of routing file\n"},
      {"change crash 1:105/6\n", "Entry missing 'verb' in line #7 of routing file\n"},
      {"poll crash 1:105/all\n",
       "'ALL' directive in line #7 of routing file not allowed in POLL, ATTACH or GET.\n"},
      {"attach crash a.zip 1:all\n",
       "'ALL' directive in line #7 of routing file not allowed in POLL, ATTACH or GET.\n"},
      {"send crash 1:105/abc\n", "Entry symbol not known in line #7 of routing file.\n"},
      {"send crash 1:70000/1\n", "Address out of range in line #7 of routing file.\n"},
      {"route crash 1:105/99999\n", "Address out of range in line #7 of routing file.\n"},
      {"poll crash 1:105/-5\n", "Address out of range in line #7 of routing file.\n"},
      {"poll crash 1:-99/3\n", "Address out of range in line #7 of routing file.\n"},  // no "all" by the back door
      {"send crash 1:105/6 -100\n", "Address out of range in line #7 of routing file.\n"},
      {"send crash\n", ""},
      {"dos   \n", ""},
      {"netmail_scan \n", ""},
      {"sned crash 1:105/6\n", ""},
      {"\n", ""},
  };
  for (const RefusedCase& c : cases) {
    host.clearConsole();
    EXPECT_FALSE(Parse(c.line)) << c.line;
    EXPECT_EQ(host.console(), c.console) << c.line;
  }
  // A command stored by any of the refused lines would still be here. The flag shows that
  // netmail_scan without a path leaves the implicit pass switched on.
  EXPECT_TRUE(tables.commands.empty());
  EXPECT_TRUE(opt.implicitNetmailPass);
}

// A dos command loses the blanks before its text and the line feed, but keeps inner and trailing
// blanks. A netmail_scan path is capitalised and loses its trailing blanks and backslash.
TEST_F(RouteCommandTest, TextVerbs) {
  ASSERT_TRUE(Parse("dos   copy  A.Txt b.txt  \n"));
  ASSERT_TRUE(Parse("netmail_scan c:\\fido\\extra\\  \n"));
  ASSERT_EQ(tables.commands.size(), 2u);
  EXPECT_EQ(tables.commands[0].type, kVerbDos);
  EXPECT_EQ(tables.commands[0].text, "copy  A.Txt b.txt  ");
  EXPECT_EQ(tables.commands[1].type, kVerbNetmailScan);
  EXPECT_EQ(tables.commands[1].text, "C:\\Fido\\Extra");
  EXPECT_FALSE(opt.implicitNetmailPass);
}

// The limit outlives a line without a number, and 99999999999, too large for 32 bits, counts as no
// limit. The four lines are stored as commands as well.
TEST_F(RouteCommandTest, HostrouteTakesTheLastLimit) {
  ASSERT_TRUE(Parse("hostroute\n"));
  EXPECT_EQ(tables.hostRouteSizeLimit, kNoHostRouteSizeLimit);
  ASSERT_TRUE(Parse("hostroute 50000 and the rest\n"));
  EXPECT_EQ(tables.hostRouteSizeLimit, 50000u);
  ASSERT_TRUE(Parse("hostroute\n"));  // no number keeps the limit
  EXPECT_EQ(tables.hostRouteSizeLimit, 50000u);
  ASSERT_TRUE(Parse("hostroute 99999999999\n"));
  EXPECT_EQ(tables.hostRouteSizeLimit, kNoHostRouteSizeLimit);
  ASSERT_EQ(tables.commands.size(), 4u);
  for (const RouteSlot& slot : tables.commands) EXPECT_EQ(slot.type, kVerbHostroute);
}

TEST_F(RouteCommandTest, FullTableRefuses) {
  for (size_t i = 0; i < kMaxRouteCommands; ++i) ASSERT_TRUE(Parse("hostroute\n"));
  EXPECT_FALSE(Parse("send crash 1:105/6\n"));
  EXPECT_EQ(tables.commands.size(), kMaxRouteCommands);
}

// Nodes 1 to 300 are offered and the line is still accepted; the surplus is dropped from the end,
// so the last one kept is node 255.
TEST_F(RouteCommandTest, PatternListKeepsItsFirst255) {
  std::string line = "send crash 1:105/1";
  for (int node = 2; node <= 300; ++node) line += " " + std::to_string(node);
  ASSERT_TRUE(Parse(line + "\n"));
  const auto& patterns = tables.commands[0].command.patterns;
  ASSERT_EQ(patterns.size(), kMaxRoutePatterns);
  EXPECT_EQ(patterns.back().node, 255);
}

}  // namespace
}  // namespace ek
