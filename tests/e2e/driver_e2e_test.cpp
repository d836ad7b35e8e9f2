// The ek program end to end: banner, usage, refusals, the run report in the
// status log, exit codes, configuration end checks and Ctrl-Break.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// GCC 12 reports a false maybe-uninitialized inside <regex> under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include "support/ek_runner.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

using ek_test::EkOptions;
using ek_test::EkProcess;
using ek_test::EkResult;
using ek_test::RunEk;
using Args = std::vector<std::string>;

const std::string kBanner = "EK [lite]  v1.31   EchoMail Processor.\n\n";

// Compared whole with the program's output, so a change to the help text, spaces included, has to
// be made here as well.
const std::string kUsage =
    "Usage: EK <[TOSS] [SCAN] [PACK] [LINK] [UNPACK] [-c<CfgFile>]\n"
    "           [-a<AreasFile>] [-f<EchoTossLog>] [-h<#>] [-o] [-z] [-s<schedule>]\n"
    "           [-n] [-q] [-b]\n\n"
    "   TOSS .................... Toss mail (two pass mode).\n"
    "   SCAN .................... Scan mail (two pass mode).\n"
    "   PACK .................... Do routing and net mail packing.\n"
    "   LINK .................... Link reply chains.\n"
    "   UNPACK .................. Unarchive compressed mail and exit.\n"
    "   -c<ConfigFile> .......... Configuration file, default is 'EK.Cfg'.\n"
    "   -a<AreasFile> ........... EchoMail control file, default is 'Areas.Bbs'.\n"
    "   -f<TossLog> ............. In SCAN or LINK mode, only process these areas.\n"
    "   -b ...................... Only toss .PKT files, never ARCmail bundles.\n"
    "   -h<#> ................... Use high water mark '#', default is 1.\n"
    "   -k ...................... Delete non-configured routed echomail.\n"
    "   -n ...................... Message forwarding override.\n"
    "   -o ...................... Override secure mode.\n"
    "   -q ...................... Operate in \"Quiet\" mode (much faster).\n"
    "   -s<schedule_tag> ........ Schedule tag to execute (only when PACKing).\n"
    "   -z ...................... Only scan non-passthrough areas.\n";

// Sizes in bytes, line ends included. The tests cut the log at these offsets, so a new record
// layout needs new values here.
constexpr size_t kBeginSize = 84;
constexpr size_t kEndSize = 167;

std::string Describe(const Args& args) { return ::testing::PrintToString(args); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The END record: totals line, END line, exit code.
void ExpectEndRecord(const std::string& record, int code) {
  // Callers pass the END record alone, so anything extra in front of it fails here. The assertion
  // leaves only this helper; the calling test goes on, marked as failed.
  ASSERT_EQ(record.size(), kEndSize);
  EXPECT_EQ(record.substr(0, 25), "\r\n  * Totals for session ");
  EXPECT_TRUE(std::regex_search(record, std::regex("\r\n\r\nEND \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d \\(\\d+ sec\\), Exit \\(" +
                                                   std::to_string(code) + "\\) -+\r\n\r\n$")))
      << record;
}

// The log without the header lines of the message folder passes, which
// every toss and pack writes.
std::string WithoutFolderLines(const std::string& log) {
  // "Tossing" is tried first, but " from" must follow, so for "Tossing and packing" the match
  // falls back to the longer choice. Logs of runs that toss or pack need this before they are
  // measured, or the extra lines shift the offsets.
  return std::regex_replace(log, std::regex("  @ (Tossing|Packing|Tossing and packing) from '[^']*'; "
                                            "msgs=\\d{4}\r\n"),
                            "");
}

void ExpectRunTime(const std::string& out, int code) {
  // Tied to the end of the output, so nothing may follow the run time. Standard output has bare
  // line feeds where the log has CR LF.
  EXPECT_TRUE(std::regex_search(out, std::regex("\nRun time: \\d+ second \\(s\\), exit \\(" + std::to_string(code) +
                                                "\\)\n$")))
      << out;
}

// A small node in a scratch directory, with relative paths.
class Node : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Netmail", "Bad", "Outbound", "Echo/Net_Dev"}) dir.makeDir(d);
    dir.writeFile("Areas.Bbs", "Test node ! Sysop\r\nEcho\\Net_Dev NET_DEV 2:250/20 2:250/30\r\n");
    // status_log comes first so that the log is already known when a later line of the file is
    // refused.
    WriteConfig("Ek.Cfg", "status_log Ek.Log\n" + kNodeLines);
  }

  void WriteConfig(const std::string& name, const std::string& text) const { dir.writeFile(name, text); }

  EkResult Run(const Args& args, const ek_test::EnvList& env = {}) const {
    // ek starts in the scratch directory, which is what makes the relative paths of the
    // configuration work.
    EkResult result = RunEk(args, dir.path(), env);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.err, "");  // sanitizer reports land here
    return result;
  }

  std::string Log() const { return dir.readFile("Ek.Log"); }

  // Holds no status_log line, so that a test can put its own in front or run without a log.
  const std::string kNodeLines =
      "address 2:250/10\n"
      "netmail Netmail\n"
      "bad_msgs Bad\n"
      "outbound Outbound\n"
      "define_packer zip zip -j -q\n";

  ScratchDir dir;
};

TEST_F(Node, UsageTextEndsWithCodeZeroAndNothingOpened) {
  // Help wins over jobs and even over a bad option: -x with --help shows the usage, while SCAN
  // with -x alone is refused with code 2. No arguments at all also give the usage.
  const Args cases[] = {{},       {"?"},      {"h"},           {"HELP"},
                        {"TOSS", "-?"}, {"SCAN", "-help"}, {"--help"}, {"TOSS", "-x", "--help"}};
  for (const Args& args : cases) {
    EkResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << Describe(args);
    EXPECT_EQ(r.out, kBanner + kUsage) << Describe(args);
  }
  EXPECT_FALSE(dir.exists("Ek.Log"));
}

TEST_F(Node, VersionIsTheBannerAndCodeZero) {
  for (const Args& args : {Args{"--version"}, Args{"TOSS", "--version"}}) {
    EkResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << Describe(args);
    EXPECT_EQ(r.out, kBanner) << Describe(args);
  }
  EXPECT_FALSE(dir.exists("Ek.Log"));
}

TEST_F(Node, RefusedCommandLinesEndWithCodeTwoBeforeTheConfigurationIsRead) {
  struct Case {
    Args args;
    std::string text;
  };
  // Only one dash is taken off before the argument is quoted back, hence '-helpme' for --helpme.
  // IMPORT is another word for TOSS, so that pair names one job twice.
  const Case cases[] = {
      {{"SCAN", "-x"}, "Bad command line argument 'x', type \"EK ?\" for help.\n"},
      // Only the whole words are the long options.
      {{"--helpme"}, "Bad command line argument '-helpme', type \"EK ?\" for help.\n"},
      {{"-h"}, "High water mark must be between either 1 or 2.\n"},
      {{"-q"}, "Nothing to do.\n"},
      {{"TOSS", "IMPORT"}, "Only state 'SCAN' & 'TOSS' once!\n"},
  };
  for (const Case& c : cases) {
    EkResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << Describe(c.args);
    // Compared whole, so these refusals print no run time line, unlike errors found later in a
    // run.
    EXPECT_EQ(r.out, kBanner + c.text) << Describe(c.args);
  }
  EXPECT_FALSE(dir.exists("Ek.Log"));
}

TEST_F(Node, EveryJobRunsBetweenTheBeginAndEndRecords) {
  const Args cases[] = {{"TOSS"}, {"SCAN"}, {"TOSS", "SCAN"}, {"PACK"}, {"LINK"}, {"UNPACK"},
                        {"IMPORT", "EXPORT", "PACK", "LINK", "-q"}};
  for (const Args& args : cases) {
    dir.writeFile("Ek.Log", "");
    EkResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << Describe(args) << r.out;
    ExpectRunTime(r.out, 0);
    std::string log = WithoutFolderLines(Log());
    // 84 + 167 = 251 bytes leaves no room for anything between BEGIN and END, and makes the cuts
    // below fit.
    ASSERT_EQ(log.size(), kBeginSize + kEndSize) << Describe(args) << log;
    EXPECT_TRUE(std::regex_match(log.substr(0, kBeginSize),
                                 std::regex("BEGIN \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d  Disk=\\d+b  "
                                            "Memory=\\d+k/\\d+k -*\r\n\r\n")))
        << log;
    ExpectEndRecord(log.substr(kBeginSize), 0);
  }
}

TEST_F(Node, LogRecordsAreAppendedRunAfterRun) {
  ASSERT_EQ(Run({"TOSS"}).exitCode, 0);
  ASSERT_EQ(Run({"SCAN"}).exitCode, 0);
  std::string log = WithoutFolderLines(Log());
  // Two runs make 502 bytes, so the second BEGIN must start at offset 251.
  ASSERT_EQ(log.size(), 2 * (kBeginSize + kEndSize));
  EXPECT_EQ(log.substr(kBeginSize + kEndSize, 6), "BEGIN ");
}

TEST_F(Node, RunWithoutStatusLogStillPrintsRunTimeAndItsCode) {
  WriteConfig("Ek.Cfg", kNodeLines);
  EkResult r = Run({"TOSS", "SCAN", "PACK"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
  ExpectRunTime(r.out, 0);
  EXPECT_FALSE(dir.exists("Ek.Log"));
}

TEST_F(Node, OnlyTheJobsThatNeedTheAreasFileReadIt) {
  // Missing.Bbs is not created, so a job can end with 0 only if it does without the areas file.
  WriteConfig("Ek.Cfg", "status_log Ek.Log\nareasfile Missing.Bbs\n" + kNodeLines);
  struct Case {
    Args args;
    int code;
  };
  const Case cases[] = {{{"TOSS"}, 2}, {{"SCAN"}, 2}, {{"LINK"}, 2}, {{"PACK"}, 0}, {{"UNPACK"}, 0}};
  for (const Case& c : cases) {
    dir.writeFile("Ek.Log", "");
    EkResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << Describe(c.args) << r.out;
    ExpectRunTime(r.out, c.code);
    std::string log = Log();
    // Guards the subtraction below: with a shorter log the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(log.size(), kEndSize) << Describe(c.args);
    ExpectEndRecord(log.substr(log.size() - kEndSize), c.code);
    // A failure while loading comes before the BEGIN record.
    EXPECT_EQ(log.rfind("BEGIN ", 0) == 0, c.code == 0) << Describe(c.args) << log;
  }
}

TEST_F(Node, ConfigurationEndChecksRefuseAnIncompleteNode) {
  struct Case {
    std::string config;
    std::string message;
  };
  // NETMAIL and Netmail count as the same directory, so that comparison ignores case. The last two
  // cases give no address either, yet the error expected is the one listed.
  const Case cases[] = {
      {"address 2:250/10\nnetmail Netmail\noutbound Outbound\n",
       "Error: You MUST specify an outbound packing program.\n"},
      {"address 2:250/10\noutbound Outbound\ndefine_packer zip zip\n", "Error: You MUST specify Net Mail directory.\n"},
      {"netmail Netmail\nbad_msgs NETMAIL\noutbound Outbound\ndefine_packer zip zip\n",
       "Error: Your Net Mail directory MUST be different than your Bad_Msgs directory.\n"},
      {"netmail Netmail\ndefine_packer zip zip\n", "Error: You must specify an outbound path\n"},
  };
  for (const Case& c : cases) {
    dir.writeFile("Ek.Log", "");
    WriteConfig("Ek.Cfg", "status_log Ek.Log\n" + c.config);
    EkResult r = Run({"TOSS"});
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_TRUE(Contains(r.out, c.message)) << r.out;
    ExpectRunTime(r.out, 2);
    // The whole log is passed, so it must be the 167 bytes of END: no BEGIN, and the error text on
    // standard output only.
    ExpectEndRecord(Log(), 2);
  }
}

TEST_F(Node, UnknownKeywordIsFatalWithItsLineNumber) {
  WriteConfig("Ek.Cfg", "status_log Ek.Log\n; a comment line counts too\nfrobnicate yes\n" + kNodeLines);
  EkResult r = Run({"TOSS"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(Contains(r.out, "\nBad command in line 3 of 'Ek.Cfg'\n")) << r.out;
  std::string log = Log();
  // This error does reach the log, with '!' in front and CR LF behind.
  const std::string line = "!Bad command in line 3 of 'Ek.Cfg'\r\n";
  ASSERT_EQ(log.size(), line.size() + kEndSize) << log;
  EXPECT_EQ(log.substr(0, line.size()), line);
  ExpectEndRecord(log.substr(line.size()), 2);
}

TEST_F(Node, ConfigurationFileFromBbsConfigUnlessDashC) {
  WriteConfig("Cfg/Ek.Cfg", "status_log Bbs.Log\n" + kNodeLines);
  WriteConfig("First.Cfg", "status_log First.Log\n" + kNodeLines);
  WriteConfig("Second.Cfg", "status_log Second.Log\n" + kNodeLines);
  // The value ends in a backslash and two blanks, and ek must still find Ek.Cfg in that directory.
  const ek_test::EnvList bbsConfig = {{"BBSCONFIG", dir.path("Cfg") + "\\  "}};

  EXPECT_EQ(Run({"TOSS"}, bbsConfig).exitCode, 0);
  EXPECT_TRUE(dir.exists("Bbs.Log"));

  // The first -c wins over the second and over BBSCONFIG, and first.cfg finds First.Cfg whatever
  // the case of its letters.
  EXPECT_EQ(Run({"-cfirst.cfg", "TOSS", "-cSecond.Cfg"}, bbsConfig).exitCode, 0);
  EXPECT_TRUE(dir.exists("First.Log"));
  EXPECT_FALSE(dir.exists("Second.Log"));
  // Still the 251 bytes of one run, so the second run left this log alone.
  EXPECT_EQ(WithoutFolderLines(dir.readFile("Bbs.Log")).size(), kBeginSize + kEndSize);

  // EKCFG goes before EK. First.Log is left from the run above, so only the new Second.Log tells
  // which file was read; the check that it is absent must stay ahead of this run.
  EXPECT_EQ(Run({"TOSS"}, {{"EKCFG", "Second.Cfg"}, {"EK", "First.Cfg"}}).exitCode, 0);
  EXPECT_TRUE(dir.exists("Second.Log"));
}

TEST_F(Node, RefusedRoutingCommandEndsThroughExitRunWithoutBeginRecord) {
  EkResult r = Run({"send", "bogus"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(Contains(r.out, "Bad routing command 'send bogus'\n")) << r.out;
  ExpectRunTime(r.out, 2);
  // END alone: the configuration was read, since it names the log, but the run stopped before
  // BEGIN.
  ExpectEndRecord(Log(), 2);
}

// Opens the write end of a FIFO once ek has opened it for reading. The
// polling only waits for that event; no timing is assumed.
int OpenFifoWhenReaderIsThere(const std::string& path, const EkProcess& ek) {
  // 6000 tries with pauses of 10 ms limit the wait to about a minute.
  for (int tries = 0; tries < 6000; ++tries) {
    // Without a reader this open fails at once with ENXIO; a blocking open would hang if ek ended
    // before it reached the FIFO.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The flags are cleared so that later writes block as usual instead of failing on a full pipe.
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, 0);
      return fd;
    }
    // Signal 0 sends nothing and only asks whether the process exists. Any error other than ENXIO
    // ends the wait as well.
    if (errno != ENXIO || ::kill(ek.pid(), 0) != 0) return -1;
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  return -1;
}

TEST_F(Node, BreakSignalEndsTheRunWithCodeTwoAfterTheEndRecord) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    dir.writeFile("Ek.Log", "");
    // The FIFO of the first round is still there in the second, and mkfifo fails on an existing
    // name, so it is removed first.
    std::string fifo = dir.path("Break.Cfg");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // ek blocks reading its configuration from the FIFO; the break arrives
    // while it waits there, and the rest of the file follows afterwards.
    EkOptions options;
    options.args = {"TOSS", "SCAN", "-cBreak.Cfg"};
    options.cwd = dir.path();
    // Run would return only after ek had ended; the signal needs a process that is still running.
    EkProcess ek(options);
    ASSERT_TRUE(ek.started());
    int fd = OpenFifoWhenReaderIsThere(fifo, ek);
    ASSERT_GE(fd, 0);
    ek.sendSignal(signal);
    // status_log still has to arrive after the break, or the END record would have no log to go
    // to.
    std::string config = "status_log Ek.Log\n" + kNodeLines;
    // The short text fits into the pipe in one write. Closing the descriptor afterwards gives ek
    // the end of its file.
    EXPECT_EQ(::write(fd, config.data(), config.size()), static_cast<ssize_t>(config.size()));
    ::close(fd);
    EkResult r = ek.wait();
    // ek must catch the signal and exit by itself; a signal that killed it would show up here.
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n\nUser aborted program...\n\n")) << r.out;
    ExpectRunTime(r.out, 2);
    // END alone again, so the break takes effect before BEGIN and before either job.
    ExpectEndRecord(Log(), 2);
  }
}

}  // namespace
}  // namespace ek
