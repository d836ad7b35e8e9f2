/*
 * Covers the reading of the program's arguments and the search for its configuration file.
 * ReadCommandLine returns an action, with a message and exit code for refusals, and writes the
 * settings into the RunOptions and Config it is handed. Arguments are taken from the last to the
 * first, which settles which of two conflicting ones counts. A routing verb in first place turns
 * the whole line into a routing command, which JoinRoutingCommand makes into one line of text.
 */
#include "driver/command_line.h"

#include <functional>

#include <gtest/gtest.h>

#include "support/fault_host.h"

namespace ek {
namespace {

using Args = std::vector<std::string>;

// The word is quoted without its leading "-" or "/", so "-xyz" is reported as 'xyz' and a lone "-"
// as an empty word.
std::string BadArgument(const std::string& word) {
  return "Bad command line argument '" + word + "', type \"EK ?\" for help.\n";
}

const std::string kHighWaterMark = "High water mark must be between either 1 or 2.\n";
const std::string kTwice = "Only state 'SCAN' & 'TOSS' once!\n";
const std::string kNothing = "Nothing to do.\n";

CommandLineResult Read(const Args& args, RunOptions& opt, Config& cfg) { return ReadCommandLine(args, opt, cfg); }

// The bare forms are tried here as the sole argument, the ones with a dash or slash also beside a
// job word. "--help" is found even with a bad "-x" after it, which would be read first otherwise.
TEST(ReadCommandLine, UsageForNoArgumentsQuestionMarkAndHelpAnywhere) {
  const Args cases[] = {
      {},          {"?"},          {"h"},           {"H"},           {"help"},
      {"HeLp"},    {"TOSS", "-?"}, {"-?", "TOSS"},  {"SCAN", "-help"}, {"TOSS", "/HELP"},
      {"-x", "-?"},  // read from the last: the -? comes first
      {"--help"},    {"TOSS", "--help", "-x"},  // the long option anywhere
  };
  for (const Args& args : cases) {
    // Reading writes into both objects, so fresh ones keep a case from inheriting settings.
    RunOptions opt;
    Config cfg;
    EXPECT_EQ(Read(args, opt, cfg).action, CommandLineAction::kUsage) << ::testing::PrintToString(args);
  }
}

TEST(ReadCommandLine, VersionAnywhere) {
  for (const Args& args : {Args{"--version"}, Args{"PACK", "--version", "-q"}}) {
    RunOptions opt;
    Config cfg;
    EXPECT_EQ(Read(args, opt, cfg).action, CommandLineAction::kVersion) << ::testing::PrintToString(args);
  }
}

// IMPORT is another word for TOSS and EXPORT for SCAN, so such a pair counts as the same job
// stated twice. The mark's number is read whole: -h12 is twelve and refused, not a 1 followed by
// something else. Options without any job word leave nothing to do, however many there are.
TEST(ReadCommandLine, RefusalsWithTheirTexts) {
  struct Case {
    Args args;
    std::string message;
  };
  const Case cases[] = {
      {{"SCAN", "-x"}, BadArgument("x")},
      {{"-?", "-x"}, BadArgument("x")},  // the -x is read before the -?
      {{"-xyz", "TOSS"}, BadArgument("xyz")},
      {{"JUNK"}, BadArgument("JUNK")},
      {{"TOSSER"}, BadArgument("TOSSER")},
      {{"/Linker"}, BadArgument("Linker")},
      {{"PACKIT"}, BadArgument("PACKIT")},
      {{"IMPORTS"}, BadArgument("IMPORTS")},
      {{"EXPORTS"}, BadArgument("EXPORTS")},
      {{"TOSS", "-e"}, BadArgument("e")},
      {{"TOSS", "-9"}, BadArgument("9")},
      {{"TOSS", "-"}, BadArgument("")},
      {{"TOSS", "-c"}, BadArgument("c")},
      {{"TOSS", "-a"}, BadArgument("a")},
      {{"SCAN", "-f"}, BadArgument("f")},
      {{"PACK", "-s"}, BadArgument("s")},
      {{"TOSS", "poll"}, BadArgument("poll")},  // a routing verb counts only first
      {{"-h"}, kHighWaterMark},
      {{"TOSS", "-h3"}, kHighWaterMark},
      {{"TOSS", "-hx"}, kHighWaterMark},
      {{"TOSS", "-h0"}, kHighWaterMark},
      {{"TOSS", "-h12"}, kHighWaterMark},
      {{"TOSS", "-h99999999999999999999"}, kHighWaterMark},
      {{"TOSS", "IMPORT"}, kTwice},
      {{"SCAN", "EXPORT"}, kTwice},
      {{"toss", "-TOSS"}, kTwice},
      {{"-q"}, kNothing},
      {{"-q", "-b", "-k", "-d", "-z", "-o", "-n", "-h2", "-cx.cfg"}, kNothing},
  };
  for (const Case& c : cases) {
    RunOptions opt;
    Config cfg;
    CommandLineResult result = Read(c.args, opt, cfg);
    EXPECT_EQ(result.action, CommandLineAction::kRefuse) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.message, c.message) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(c.args);
  }
}

// Where -h or -c is repeated, the one nearest the start wins, because it is read last: "-h2 -h1"
// gives 2. Letters after the number are ignored, as in -h1x. Options go by their first letter, so
// -debug counts as a second -d and raises the level to 2. File names are capitalised, while the
// schedule tag is put in lower case.
TEST(ReadCommandLine, JobWordsAndOptions) {
  struct Case {
    Args args;
    std::function<void(const RunOptions&, const Config&)> check;
  };
  const Case cases[] = {
      {{"TOSS"}, [](auto& o, auto&) { EXPECT_EQ(o.runMode, kModeToss); }},
      {{"-import"}, [](auto& o, auto&) { EXPECT_EQ(o.runMode, kModeToss); }},
      {{"scan"}, [](auto& o, auto&) { EXPECT_EQ(o.runMode, kModeScan); }},
      {{"/Export"}, [](auto& o, auto&) { EXPECT_EQ(o.runMode, kModeScan); }},
      {{"IMPORT", "EXPORT"}, [](auto& o, auto&) { EXPECT_EQ(o.runMode, kModeTossScan); }},
      {{"PACK", "LINK"},
       [](auto& o, auto&) {
         EXPECT_TRUE(o.pack);
         EXPECT_TRUE(o.link);
         EXPECT_EQ(o.runMode, kModeNone);
       }},
      {{"UNPACK"},
       [](auto& o, auto& c) {
         EXPECT_EQ(o.unpack, 1);
         EXPECT_TRUE(c.killCompressedBefore);
       }},
      {{"-u"}, [](auto& o, auto&) { EXPECT_EQ(o.unpack, 1); }},
      {{"Unwrap"}, [](auto& o, auto&) { EXPECT_EQ(o.unpack, 1); }},
      {{"TOSS", "-h2"}, [](auto& o, auto&) { EXPECT_EQ(o.highWaterMarkNumber, 2); }},
      {{"TOSS", "-h1x"}, [](auto& o, auto&) { EXPECT_EQ(o.highWaterMarkNumber, 1); }},
      {{"TOSS", "-h2", "-h1"}, [](auto& o, auto&) { EXPECT_EQ(o.highWaterMarkNumber, 2); }},
      {{"PACK", "-sNight"}, [](auto& o, auto&) { EXPECT_EQ(o.scheduleTag, "night"); }},
      {{"SCAN", "-fc:\\fido\\toss.log"}, [](auto& o, auto&) { EXPECT_EQ(o.tossLogFile, "C:\\Fido\\Toss.Log"); }},
      {{"TOSS", "-aD:\\FD\\AREAS.BBS"}, [](auto& o, auto&) { EXPECT_EQ(o.areasFileName, "D:\\Fd\\Areas.Bbs"); }},
      {{"-cc:\\one\\ek.cfg", "TOSS", "/cc:\\two\\ek.cfg"},
       [](auto& o, auto&) { EXPECT_EQ(o.configFileName, "C:\\One\\Ek.Cfg"); }},
      {{"TOSS", "-quiet", "/b", "-k", "-d", "-debug", "-z", "-o", "-n"},
       [](auto& o, auto& c) {
         EXPECT_FALSE(o.verbose);
         EXPECT_TRUE(o.noBundles);
         EXPECT_TRUE(o.deleteUnconfiguredRouted);
         EXPECT_EQ(o.debugLevel, 2);
         EXPECT_TRUE(c.scanNonPassthroughOnly);
         EXPECT_TRUE(c.secure);
         EXPECT_TRUE(c.noForward);
       }},
      {{"TOSS"},
       [](auto& o, auto& c) {
         EXPECT_TRUE(o.verbose);
         EXPECT_FALSE(o.noBundles);
         EXPECT_EQ(o.debugLevel, 0);
         EXPECT_FALSE(c.secure);
         EXPECT_FALSE(c.noForward);
         EXPECT_FALSE(c.killCompressedBefore);
         EXPECT_FALSE(o.scheduleTag.has_value());
       }},
  };
  for (const Case& c : cases) {
    RunOptions opt;
    Config cfg;
    CommandLineResult result = Read(c.args, opt, cfg);
    // The checks run inside lambdas shared by no other case, and their failures would not show the
    // arguments without this trace.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Stops here on a refusal, since the options would then not be worth checking.
    ASSERT_EQ(result.action, CommandLineAction::kRun) << result.message;
    c.check(opt, cfg);
  }
}

// The verb only has to begin the first argument, so "sender" is accepted as a routing command
// here, while a job word such as "TOSSER" must match exactly. The letter case does not matter.
TEST(ReadCommandLine, FirstArgumentWithARoutingVerbIsARoutingCommand) {
  const Args commands[] = {{"send", "crash", "1:2/3"}, {"SEND", "crash", "1:2/3"}, {"hostroute"},
                           {"Poll", "crash", "2:250/1"}, {"dos", "echo", "hi"},    {"netmail_scan", "c:\\x"},
                           {"sender"}};
  for (const Args& args : commands) {
    RunOptions opt;
    Config cfg;
    EXPECT_EQ(Read(args, opt, cfg).action, CommandLineAction::kRoutingCommand) << args.front();
  }
  // The words are joined by single blanks and closed with a line feed, the form in which lines of
  // a routing file reach the parser.
  EXPECT_EQ(JoinRoutingCommand({"send", "crash", "1:2/3"}), "send crash 1:2/3\n");
  EXPECT_EQ(JoinRoutingCommand({"hostroute"}), "hostroute\n");
}

// BBSCONFIG is asked first, then EKCFG, then EK. The first names a directory: trailing blanks go,
// a backslash is added only if none is there, and Ek.Cfg is appended, so both "C:\Fido" and
// "C:\Fido\" give "C:\Fido\Ek.Cfg". The other two hold a complete file name and are taken
// unchanged. With none set, the bare name remains.
TEST(ConfigFileFromEnvironment, FirstVariableThatIsSetDecides) {
  using Env = std::optional<std::string>;
  struct Case {
    Env bbsConfig, ekCfg, ek;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "Ek.Cfg"},
      {"C:\\Fido\\", "x.cfg", "y.cfg", "C:\\Fido\\Ek.Cfg"},
      {"C:\\Fido\\  ", std::nullopt, std::nullopt, "C:\\Fido\\Ek.Cfg"},
      {"C:\\Fido", std::nullopt, std::nullopt, "C:\\Fido\\Ek.Cfg"},
      {"C:\\Fido\\\\", std::nullopt, std::nullopt, "C:\\Fido\\\\Ek.Cfg"},
      {std::nullopt, "d:\\node\\my.cfg", "y.cfg", "d:\\node\\my.cfg"},
      {std::nullopt, std::nullopt, "/srv/node/ek.cfg", "/srv/node/ek.cfg"},
  };
  for (const Case& c : cases) {
    FaultHost host;
    host.setEnv("BBSCONFIG", c.bbsConfig);
    host.setEnv("EKCFG", c.ekCfg);
    host.setEnv("EK", c.ek);
    EXPECT_EQ(ConfigFileFromEnvironment(host), c.expected);
  }
}

}  // namespace
}  // namespace ek
